#pragma once
// One HTTP or HTTPS request of the native layer's workers (the update files, the store
// service), with cpp-httplib. It runs on the calling thread; another thread ends it early by
// setting `stop`, and the total time limit ends it whatever the host does: both close the
// connection at once, even while it waits for a silent host.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct HttpFetchRequest {
    std::string url;                      // http:// or https:// only
    std::optional<std::string> formBody;  // POSTed as a form when set, otherwise a GET
    int maxRedirects = 0;                 // redirects followed, to http or https only
    bool failOnHttpError = false;         // a status of 400 or above fails, its body unread
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds stallTimeout{30000};  // longest wait for the next bytes
    std::chrono::milliseconds timeLimit{0};         // the whole request, 0 for none
    std::uint64_t maxBytes = 0;                     // longest body taken, 0 for any
    // Takes the final answer's body piece by piece; false stops the transfer.
    std::function<bool(const char* data, std::size_t size)> sink;
    // Bytes of the body so far and in all (0 when the host did not say).
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

struct HttpFetchResult {
    int status = 0;     // the final answer's status; 0 when none came
    std::string error;  // empty when an answer came and its body was taken whole
};

HttpFetchResult HttpFetch(const HttpFetchRequest& request, const std::atomic<bool>& stop);

namespace httpfetch {

// A URL split for the client: "https://host:port" and the request target "/path?query".
struct UrlParts {
    std::string scheme;  // "http" or "https", lowercase
    std::string origin;
    std::string target;
};
// Nothing for anything but an http or https URL with a host (user names are refused).
std::optional<UrlParts> SplitUrl(std::string_view url);
// The URL a redirect's Location names, seen from the URL that answered with it.
std::string ResolveLocation(const UrlParts& from, std::string_view location);

}  // namespace httpfetch
