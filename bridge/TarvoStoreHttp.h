#pragma once
// What the store stand-in's account and payment services share: a form POST to the store
// service (bridge/HttpFetch), run on a worker thread: 10 s to connect, 30 s in all.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

struct StoreReply {
    long status = 0;    // HTTP status; 0 when no answer came
    std::string body;   // without trailing line breaks
    std::string error;  // why no answer came (for the debug log)
};

// POSTs the form body to url; stops early when stop becomes true. A reply longer than
// maxReplyBytes fails.
StoreReply PostStoreForm(const std::string& url, const std::string& body,
                         const std::atomic<bool>& stop, std::size_t maxReplyBytes);

// value percent-encoded for a form body.
std::string FormValue(std::string_view value);

// Forgets the payment callback and any running payment (ResetTarvoSdk calls it).
void ResetTarvoPay();
