#include "bridge/HttpFetch.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A local host whose routes each test sets; a route can hold its answer until released.
class Host {
public:
    Host() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~Host() {
        release();
        server_.stop();
        thread_.join();
    }
    httplib::Server& routes() { return server_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // A route that says nothing until release(): a silent host.
    void holdAt(const std::string& path) {
        server_.Get(path, [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            res.set_content("late", "text/plain");
        });
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, released_ = false;
};

HttpFetchRequest Get(const std::string& url, std::string& body) {
    HttpFetchRequest request;
    request.url = url;
    request.sink = [&body](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
    };
    return request;
}

TEST(HttpFetchUrl, SplitsAndResolves) {
    struct Case {
        const char* url;
        bool valid;
        const char* origin;
        const char* target;
    };
    const Case cases[] = {
        {"http://127.0.0.1:28080/ver.txt", true, "http://127.0.0.1:28080", "/ver.txt"},
        {"HTTPS://update.example/a/b?x=1#top", true, "https://update.example", "/a/b?x=1"},
        {"http://host", true, "http://host", "/"},
        {"http://host?q", true, "http://host", "/?q"},
        {"http://[::1]:8080/f", true, "http://[::1]:8080", "/f"},
        {"ftp://host/file", false, "", ""},
        {"file:///etc/passwd", false, "", ""},
        {"http:///nohost", false, "", ""},
        {"http://user:secret@host/", false, "", ""},
        {"http://host/a b", false, "", ""},
        {"host/ver.txt", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = httpfetch::SplitUrl(c.url);
        ASSERT_EQ(parts.has_value(), c.valid);
        if (!parts) continue;
        EXPECT_EQ(parts->origin, c.origin);
        EXPECT_EQ(parts->target, c.target);
    }

    const auto from = *httpfetch::SplitUrl("https://host:81/dir/file.txt?v=2");
    EXPECT_EQ(httpfetch::ResolveLocation(from, "http://other/x"), "http://other/x");
    EXPECT_EQ(httpfetch::ResolveLocation(from, "//cdn/x"), "https://cdn/x");
    EXPECT_EQ(httpfetch::ResolveLocation(from, "/top"), "https://host:81/top");
    EXPECT_EQ(httpfetch::ResolveLocation(from, "next.txt"), "https://host:81/dir/next.txt");
    EXPECT_EQ(httpfetch::ResolveLocation(from, "a?b=c://d"), "https://host:81/dir/a?b=c://d");
}

TEST(HttpFetch, FollowsRedirectsUpToTheLimitAndOnlyToHttp) {
    Host host;
    host.routes().Get("/file", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("the file", "text/plain");
    });
    // /hop/N redirects to /hop/N-1, relative to itself; /hop/0 to the file.
    host.routes().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int n = std::stoi(req.matches[1]);
        res.set_redirect(n == 0 ? "/file" : std::to_string(n - 1), 302);
        res.set_content("redirect body", "text/plain");
    });
    host.routes().Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("ftp://127.0.0.1/file");
    });
    const std::atomic<bool> stop{false};

    struct Case {
        const char* path;
        int maxRedirects;
        bool ok;
    };
    for (const Case c : {Case{"/file", 0, true}, Case{"/hop/2", 3, true}, Case{"/hop/3", 3, false},
                         Case{"/hop/0", 0, true}, Case{"/to-ftp", 3, false}}) {
        SCOPED_TRACE(c.path);
        std::string body;
        HttpFetchRequest request = Get(host.url(c.path), body);
        request.maxRedirects = c.maxRedirects;
        const HttpFetchResult result = HttpFetch(request, stop);
        EXPECT_EQ(result.error.empty(), c.ok) << result.error;
        // Without redirects a redirect is an answer like any other: the caller sees it.
        if (c.maxRedirects == 0 && c.ok) {
            EXPECT_EQ(body, std::string(c.path) == "/file" ? "the file" : "redirect body");
        } else if (c.ok) {
            EXPECT_EQ(result.status, 200);
            EXPECT_EQ(body, "the file");
        }
    }
}

TEST(HttpFetch, PostsTheFormAndHandsBackStatusAndBody) {
    Host host;
    host.routes().Post("/store/login", [](const httplib::Request& req, httplib::Response& res) {
        res.status =
            req.get_header_value("Content-Type") == "application/x-www-form-urlencoded" ? 403 : 400;
        res.set_content("refused " + req.body, "text/plain");
    });
    std::string body;
    HttpFetchRequest request = Get(host.url("/store/login"), body);
    request.formBody = "device=ab%20c";
    const HttpFetchResult result = HttpFetch(request, std::atomic<bool>{false});
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.status, 403);
    EXPECT_EQ(body, "refused device=ab%20c");
}

TEST(HttpFetch, ErrorsAndOversizedAnswersFail) {
    Host host;
    host.routes().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(1000, 'x'), "text/plain");
    });
    host.routes().Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            sink.write(std::string(1000, 'x').data(), 1000);
            sink.done();
            return true;
        });
    });
    const std::atomic<bool> stop{false};

    std::string body;
    HttpFetchRequest missing = Get(host.url("/missing"), body);
    missing.failOnHttpError = true;
    EXPECT_NE(HttpFetch(missing, stop).error, "");
    EXPECT_EQ(body, "");

    for (const char* path : {"/big", "/big-chunked"}) {
        SCOPED_TRACE(path);
        HttpFetchRequest big = Get(host.url(path), body);
        big.maxBytes = 999;
        EXPECT_NE(HttpFetch(big, stop).error, "");
        big.maxBytes = 1000;
        body.clear();
        EXPECT_EQ(HttpFetch(big, stop).error, "");
        EXPECT_EQ(body.size(), 1000u);
    }

    HttpFetchRequest refused = Get("http://127.0.0.1:1/", body);
    EXPECT_NE(HttpFetch(refused, stop).error, "");
}

// A silent host holds the worker neither past a cancellation nor past the time limit, although
// the stall timeout is far longer.
TEST(HttpFetch, CancellingOrTheTimeLimitEndsAWaitForASilentHost) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "time limit");
        Host host;
        host.holdAt("/silent");
        std::atomic<bool> stop{false};
        std::string body;
        HttpFetchRequest request = Get(host.url("/silent"), body);
        request.stallTimeout = std::chrono::seconds(600);
        if (!cancel) request.timeLimit = std::chrono::milliseconds(200);
        HttpFetchResult result;
        std::thread worker([&] { result = HttpFetch(request, stop); });
        host.waitUntilHeld();
        if (cancel) stop = true;
        worker.join();
        EXPECT_EQ(result.error, cancel ? "cancelled" : "the time limit was reached");
        EXPECT_EQ(body, "");
    }
}

}  // namespace
