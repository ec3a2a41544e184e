// The HTTP routes: server list, store login, update files.

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "game/FileSignature.h"
#include "server/HttpService.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

class HttpTest : public ::testing::Test {
protected:
    TempDir dir;
    // Members are initialised in the order they are declared, so this lambda may read dir, and
    // server below may read the finished config.
    server::ServerConfig config = [this] {
        auto c = TestConfig(dir.path());
        c.notice = "[color=255,0,0]hello[/color]";
        c.serverName = "测试服";
        c.serverIndex = 7;
        return c;
    }();
    RunningServer server{config};
    httplib::Client http{"127.0.0.1", server.httpPort()};
};

TEST_F(HttpTest, ServerListNamesThisServerAndItsGamePort) {
    auto res = http.Get("/server.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The comparison is exact: line ends are CR LF, the row's fields follow the header line, and
    // nothing comes after the port, not even a line break.
    EXPECT_EQ(res->body,
              "# moonstar server list\r\n[color=255,0,0]hello[/color]\r\n"
              "# index,name,status,ip,port\r\n7,测试服,1,127.0.0.1," +
                  std::to_string(server.gamePort()));
}

// The list is signed with the update key the server was given, as clients require; without a
// key there is no signature to serve.
TEST(HttpSignedList, TheServerListIsSignedWithTheUpdateKey) {
    TempDir dir;
    ASSERT_GE(sodium_init(), 0);
    std::array<unsigned char, 32> pub{};
    std::array<unsigned char, 64> secret{};
    crypto_sign_keypair(pub.data(), secret.data());
    // Two hex digits for each byte and one terminating zero: 64 * 2 + 1 = 129 characters.
    char hex[sizeof secret * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, secret.data(), secret.size());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // key file before the server below starts.
    std::ofstream(dir.path() / "update_sign.key") << hex << "\n";
    {
        // The inner scope ends this server before the key is removed, so the second one starts on
        // the same folder without a key.
        RunningServer server(TestConfig(dir.path()));
        httplib::Client http("127.0.0.1", server.httpPort());
        auto list = http.Get("/server.txt");
        auto signature = http.Get("/server.txt.sig");
        ASSERT_TRUE(list && signature);
        EXPECT_EQ(signature->status, 200);
        // The signature has to match the list byte for byte as it was sent, checked with the
        // public half of the pair whose secret half is in the key file.
        EXPECT_TRUE(filesig::Verify(list->body, signature->body, pub));
    }
    std::filesystem::remove(dir.path() / "update_sign.key");
    RunningServer unsigned_(TestConfig(dir.path()));
    httplib::Client http("127.0.0.1", unsigned_.httpPort());
    auto signature = http.Get("/server.txt.sig");
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->status, 404);
}

TEST_F(HttpTest, StoreLoginHandsOutACodeTheGameServerAccepts) {
    auto res = http.Post("/store/login", "device=0123456789abcdef&fresh=1",
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->body.size(), 43u);
    // The route and the harness must give the same code for one device, so other tests can log in
    // with codeFor and skip HTTP.
    EXPECT_EQ(res->body, server.codeFor("0123456789abcdef"));

    TestClient client(server.gamePort());
    EXPECT_NE(Find(client.login(res->body), "MSG_SC_HEROINFO"), nullptr);
}

TEST_F(HttpTest, StoreLoginRefusesMalformedDevices) {
    // In order: capital hex digits, 15 digits, 17 digits, a letter that is no hex digit, no device
    // at all, and 15 digits plus an encoded zero byte, which has the right length of 16 but a
    // wrong character.
    for (const std::string body :
         {"device=0123456789ABCDEF", "device=0123456789abcde", "device=0123456789abcdef0",
          "device=0123456789abcdeg", "fresh=1", "device=0123456789abcde%00"}) {
        auto res = http.Post("/store/login", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << body;
        EXPECT_EQ(res->status, 400) << body;
    }
}

TEST_F(HttpTest, UpdateFilesAreServedFromTheUpdateFolderAnd404WhenAbsent) {
    // Nothing has been put in the update folder yet, so the first two are simply absent. The other
    // two must look just as absent; players.db is the database in the data folder.
    for (const char* path : {"/ver.txt", "/update.zip", "/../account.key", "/players.db"}) {
        auto res = http.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
    auto updates = config.effectiveUpdateDir();
    std::filesystem::create_directories(updates);
    // The length is given because the text holds a zero byte, which would otherwise end it. Six
    // bytes and " binary" make 13; the 14th is the literal's own terminating zero.
    std::string zip("PK\x03\x04\x00\xff binary", 14);
    // The files appear while the server is running, so it has to look in the folder when asked and
    // not rely on what was there at its start.
    std::ofstream(updates / "ver.txt") << "version=12\n";
    std::ofstream(updates / "update.zip", std::ios::binary) << zip;

    auto ver = http.Get("/ver.txt");
    ASSERT_TRUE(ver);
    EXPECT_EQ(ver->status, 200);
    EXPECT_EQ(ver->body, "version=12\n");
    auto pack = http.Get("/update.zip");
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->status, 200);
    EXPECT_EQ(pack->body, zip);
}

TEST_F(HttpTest, AnUpdateLargerThanOneChunkArrivesWhole) {
    auto updates = config.effectiveUpdateDir();
    std::filesystem::create_directories(updates);
    // 3,145,745 bytes: the odd 17 leave a short last piece after any chunk size that is a power of
    // two.
    std::string zip(3 * 1024 * 1024 + 17, '\0');
    // The content varies so that a lost or repeated byte shows: index 1 gives 7919 >> 5 = 247,
    // index 2 gives 494, cut to the byte 238.
    for (std::size_t i = 0; i < zip.size(); ++i)
        zip[i] = static_cast<char>((i * 7919) >> 5);
    std::ofstream(updates / "update.zip", std::ios::binary) << zip;
    auto pack = http.Get("/update.zip");
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->status, 200);
    EXPECT_EQ(pack->body.size(), zip.size());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(pack->body == zip);
}

TEST(HttpLimitTest, TheStoreRouteIsLimitedPerAddress) {
    TempDir dir;
    auto config = TestConfig(dir.path());
    config.storeLoginsPerMinute = 3;
    RunningServer server(config);
    httplib::Client http("127.0.0.1", server.httpPort());
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) {
        auto res = http.Post("/store/login", "device=0123456789abcdef&fresh=1",
                             "application/x-www-form-urlencoded");
        // A request without any response is recorded as -1, so the comparison below shows which of
        // the four failed.
        statuses.push_back(res ? res->status : -1);
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429}));
    // The other routes are not counted.
    auto list = http.Get("/server.txt");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
}

// A connection to the HTTP port that sends nothing.
class SilentConnection {
public:
    // The eight bytes sent hold no line end, so the server is left waiting for the rest of the
    // request line. MSG_NOSIGNAL turns a connection already closed by the server into an error
    // return instead of a signal that ends the test.
    explicit SilentConnection(unsigned short port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::send(fd_, "GET /ver", 8, MSG_NOSIGNAL);  // half a request line, then silence
    }
    ~SilentConnection() { ::close(fd_); }

private:
    int fd_;
};

TEST(HttpLimitTest, SilentClientsDoNotHoldTheWorkers) {
    TempDir dir;
    auto config = TestConfig(dir.path());
    // Six silent connections against two workers: if each held its worker for good, the request
    // below would never be served. With 0.3 seconds each, three rounds of two take about a second,
    // far below the client's 20.
    config.httpWorkers = 2;
    config.httpTimeoutSeconds = 0.3;
    RunningServer server(config);
    // Held through pointers because the destructor closes the socket: a growing vector of plain
    // objects would copy them and close descriptors still in use.
    std::vector<std::unique_ptr<SilentConnection>> silent;
    for (int i = 0; i < 6; ++i)
        silent.push_back(std::make_unique<SilentConnection>(server.httpPort()));
    httplib::Client http("127.0.0.1", server.httpPort());
    http.set_read_timeout(std::chrono::seconds(20));
    auto res = http.Post("/store/login", "device=0123456789abcdef&fresh=1",
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace servertest
