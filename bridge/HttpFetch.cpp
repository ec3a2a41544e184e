/*
 * Fetches one URL over HTTP or HTTPS and follows redirects itself, hop by hop. HttpFetch fixes one
 * deadline for all hops, then loops: SplitUrl checks and splits the URL, RunExchange sends the
 * request and streams the body to the caller's sink, and ResolveLocation turns a redirect's
 * Location into the next URL, which goes through SplitUrl again. During each send a Watchdog
 * thread shares the client and the stop flag, so a blocked read can be ended from outside.
 * Failures travel back as text in the error field.
 */
#include "bridge/HttpFetch.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Ends the client's request from a second thread when `stop` is set or the deadline passes:
// a blocked read returns as soon as the socket is shut.
class Watchdog {
public:
    Watchdog(httplib::Client& client, const std::atomic<bool>& stop,
             std::optional<Clock::time_point> deadline)
        : thread_([this, &client, &stop, deadline] {
              std::unique_lock lock(mutex_);
              // The wait below releases the mutex, so stopped() and timedOut() can get in between
              // rounds. A late round is recorded as timed out even if stop is set too.
              while (!done_) {
                  const bool late = deadline && Clock::now() >= *deadline;
                  if (stop.load() || late) {
                      (late ? timedOut_ : stopped_) = true;
                      // Again on every round: a socket still being opened is closed too.
                      client.stop();
                  }
                  wake_.wait_for(lock, std::chrono::milliseconds(10));
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        // The thread uses references to the client and the stop flag, so it must be finished
        // before either goes away.
        thread_.join();
    }
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    bool timedOut() {
        std::lock_guard lock(mutex_);
        return timedOut_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool stopped_ = false;
    bool timedOut_ = false;
    // Declared last: members are built in this order, and the thread uses the mutex, the condition
    // and the flags as soon as it starts.
    std::thread thread_;
};

// What one exchange (no redirect followed) came to.
struct Exchange {
    int status = 0;
    std::string location;  // set when the answer is a redirect to follow
    std::string error;
};

Exchange RunExchange(const httpfetch::UrlParts& url, const HttpFetchRequest& request,
                     bool mayRedirect, const std::atomic<bool>& stop,
                     std::optional<Clock::time_point> deadline) {
    using std::chrono::milliseconds;
    Exchange result;
    httplib::Client client(url.origin);
    if (!client.is_valid()) {
        result.error = "cannot reach " + url.origin;
        return result;
    }
    // The watchdog ends a wait for bytes at the deadline; an opening connection it cannot end,
    // so the connection's own timeout keeps to the deadline.
    milliseconds connect = request.connectTimeout;
    if (deadline) {
        // With 4000 ms left and a 15000 ms connect timeout the connection gets 4000 ms; with the
        // deadline already past it gets 1 ms, not a negative value.
        const auto left = std::chrono::duration_cast<milliseconds>(*deadline - Clock::now());
        connect = std::clamp(left, milliseconds(1), connect);
    }
    client.set_connection_timeout(connect);
    client.set_read_timeout(request.stallTimeout);
    client.set_write_timeout(request.stallTimeout);
    client.set_keep_alive(false);
    client.set_follow_location(false);
    // The target goes out as the caller wrote it; the body as the host sent it.
    client.set_url_encode(false);
    client.set_decompress(false);
    if (url.scheme == "https") client.enable_server_certificate_verification(true);

    httplib::Request req;
    req.method = request.formBody ? "POST" : "GET";
    req.path = url.target;
    req.set_header("Accept-Encoding", "identity");
    if (request.formBody) {
        req.body = *request.formBody;
        req.set_header("Content-Type", "application/x-www-form-urlencoded");
    }
    bool discard = false;   // a redirect's body
    bool tooLarge = false;  // over maxBytes
    bool sinkStopped = false;
    std::uint64_t received = 0, total = 0;
    // Runs once the headers are in and before the body; returning false ends the send. The status
    // is stored first, so it reaches the caller even when the answer is then refused.
    req.response_handler = [&](const httplib::Response& response) {
        result.status = response.status;
        if (mayRedirect && IsRedirect(response.status) && response.has_header("Location")) {
            result.location = response.get_header_value("Location");
            discard = true;
            return true;
        }
        if (request.failOnHttpError && response.status >= 400) return false;
        // A missing Content-Length leaves total at 0, which passes this check; the receiver below
        // still counts the real bytes.
        total = response.get_header_value<std::uint64_t>("Content-Length");
        if (request.maxBytes > 0 && total > request.maxBytes) {
            tooLarge = true;
            return false;
        }
        return true;
    };
    req.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
        if (discard) return true;
        if (stop.load() || (deadline && Clock::now() >= *deadline)) return false;
        // Tested before the sink sees the piece: with maxBytes 1000 and 900 received, a piece of
        // 200 is refused whole, while one of 100 still fits.
        if (request.maxBytes > 0 && received + size > request.maxBytes) {
            tooLarge = true;
            return false;
        }
        received += size;
        if (request.sink && !request.sink(data, size)) {
            sinkStopped = true;
            return false;
        }
        if (request.progress) request.progress(received, total);
        return true;
    };

    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    bool ok = false;
    {
        Watchdog watchdog(client, stop, deadline);
        ok = client.send(req, response, error);
        // The second test covers a send that failed at the deadline before the watchdog's next
        // round noticed, such as a connect timeout cut to the time left. It does not discard an
        // answer that completed.
        if (watchdog.timedOut() || (deadline && Clock::now() >= *deadline && !ok)) {
            result.error = "the time limit was reached";
        } else if (watchdog.stopped() || stop.load()) {
            result.error = "cancelled";
        }
    }
    if (!result.error.empty()) return result;
    // These refusals also make send fail, so they are named before the library's general error is
    // used.
    if (tooLarge) {
        result.error = "the answer is larger than " + std::to_string(request.maxBytes) + " bytes";
    } else if (sinkStopped) {
        result.error = "the body could not be taken";
    } else if (request.failOnHttpError && result.status >= 400) {
        result.error = "the host answered " + std::to_string(result.status);
    } else if (!ok) {
        result.error = httplib::to_string(error);
    }
    return result;
}

}  // namespace

namespace httpfetch {

std::optional<UrlParts> SplitUrl(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    UrlParts parts;
    parts.scheme = Lower(url.substr(0, colon));
    if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
    // The target is sent without encoding, so a space or line break here would alter the request
    // line itself.
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 3);
    // For the rest "host:8080?x=1#top" the fragment goes first, as it is not part of a request;
    // the authority is then "host:8080" and the target "?x=1", which becomes "/?x=1".
    rest = rest.substr(0, rest.find('#'));
    const std::size_t authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    parts.origin = parts.scheme + "://" + std::string(authority);
    parts.target =
        authorityEnd == std::string_view::npos ? "/" : std::string(rest.substr(authorityEnd));
    if (parts.target.front() == '?') parts.target.insert(0, "/");
    return parts;
}

std::string ResolveLocation(const UrlParts& from, std::string_view location) {
    const std::size_t scheme = location.find("://");
    // A slash, ? or # ahead of the "://" means that it sits inside a path or query, as in
    // "/go?to=" followed by a full URL, and the Location is still relative.
    if (scheme != std::string_view::npos && location.find_first_of("/?#") > scheme) {
        return std::string(location);
    }
    if (location.starts_with("//")) return from.scheme + ":" + std::string(location);
    if (location.starts_with("/")) return from.origin + std::string(location);
    // Relative to the folder of the answering target.
    const std::string_view path = std::string_view(from.target).substr(0, from.target.find('?'));
    // Cut after the query is gone, because a query may hold slashes: from "/a/b?c=d/e" the path is
    // "/a/b", the folder "/a/", and "x" resolves to "/a/x" on the same origin.
    const std::string_view folder = path.substr(0, path.rfind('/') + 1);
    return from.origin + std::string(folder) + std::string(location);
}

}  // namespace httpfetch

HttpFetchResult HttpFetch(const HttpFetchRequest& request, const std::atomic<bool>& stop) {
    std::optional<Clock::time_point> deadline;
    if (request.timeLimit.count() > 0) deadline = Clock::now() + request.timeLimit;
    HttpFetchResult result;
    std::string url = request.url;
    int redirects = 0;
    for (;; ++redirects) {
        const std::optional<httpfetch::UrlParts> parts = httpfetch::SplitUrl(url);
        if (!parts) {
            result.error = "not an http or https URL: " + url;
            return result;
        }
        const bool mayRedirect = redirects < request.maxRedirects;
        Exchange exchange = RunExchange(*parts, request, mayRedirect, stop, deadline);
        result.status = exchange.status;
        if (!exchange.error.empty()) {
            result.error = std::move(exchange.error);
            return result;
        }
        if (exchange.location.empty()) break;
        url = httpfetch::ResolveLocation(*parts, exchange.location);
    }
    // A redirect left unfollowed is no answer to a request that follows them.
    if (request.maxRedirects > 0 && IsRedirect(result.status)) {
        // With maxRedirects 3, the exchanges numbered 0 to 2 may redirect; a redirect from
        // exchange 3 ends here as too many. With maxRedirects 0 a redirect is returned as an
        // ordinary answer, without an error.
        result.error = redirects >= request.maxRedirects
                           ? "more than " + std::to_string(request.maxRedirects) + " redirects"
                           : "a redirect without a Location";
    }
    return result;
}
