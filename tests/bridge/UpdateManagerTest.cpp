/*
 * Drives the update manager end to end against a local HTTP server and a scratch directory, then
 * compares the status, the error code, the stored version and the files on disk. The fixture plugs
 * an in-memory map in as the key store, publishes a zip with its signed version file, and runs one
 * update at a time. Updates and accepted downloads run in the background, so a test waits until
 * the manager is no longer busy before it reads results. The last tests bypass the manager and
 * call the package and version file functions directly on local data.
 */
#include "bridge/UpdateManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "engine/Log.h"
#include "tests/bridge/UpdateTestHttp.h"
#include "tools/updatepack/KeyFiles.h"

namespace {

using testhttp::ZipEntry;

// Tests compare this byte for byte after the zip round trip, so a changed line ending would show
// up.
const std::string kTable = "id,name\r\n1,sword\r\n";
// The hex escape stops at P, which is no hex digit, so the string starts with the single byte
// 0x89. Nothing here decodes the image; only its bytes and its file name matter.
const std::string kImage = "\x89PNG fake image";

// Holds everything one test shares with the manager. TearDown runs before the members are
// destroyed, so the manager is reset while the store and directory its settings refer to still
// exist. The map has no lock, so tests touch it only before an update starts or after it has
// ended.
class UpdateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        UpdateManagerSettings settings;
        settings.writableDir = dir_.path();
        settings.publicKey = key_.pub;
        // A missing key reads as an empty string, the same answer Stored gives, so a test need not
        // seed the store first.
        settings.readKey = [this](std::string_view key) {
            auto it = store_.find(std::string(key));
            return it == store_.end() ? std::string() : it->second;
        };
        settings.writeKey = [this](std::string_view key, std::string_view value) {
            // The explicit conversion is needed because the map is keyed by std::string and a
            // string_view does not convert to one implicitly.
            store_[std::string(key)] = std::string(value);
        };
        ConfigureUpdateManager(settings);
    }
    void TearDown() override {
        // Pairs with ConfigureUpdateManager in SetUp. The callbacks capture this fixture, so the
        // reset has to come before the fixture goes away.
        ResetUpdateManager();
        engine::SetLogToStderr(true);
    }

    // Publishes a package and its version file signed with the trusted key.
    void Publish(const std::vector<ZipEntry>& entries, int version,
                 std::optional<int> minClient = std::nullopt) {
        // The checksum is taken from the very bytes that are served, so this pair always matches.
        // Tests that need a mismatch set the two files by hand instead.
        const std::string zip = testhttp::MakeZip(entries);
        http_.SetFile("/update.zip", zip);
        http_.SetFile("/ver.txt", testhttp::VersionFileFor(zip, version, key_, minClient));
    }

    // Runs one update to its end and returns the final status.
    int RunUpdate() {
        // BaseUrl already ends in a slash, so the file names are appended without one.
        InitAssetsManager(http_.BaseUrl() + "update.zip", http_.BaseUrl() + "ver.txt");
        DoUpdate();
        // This has to be EXPECT, because the ASSERT macros return without a value and do not
        // compile in a function returning int.
        EXPECT_TRUE(testhttp::WaitFor([] { return !UpdateManagerBusy(); }));
        return GetUpdateStatus();
    }

    // Uses find because operator[] would insert an empty entry, and could not be called from a
    // const method.
    std::string Stored(const std::string& key) const {
        auto it = store_.find(key);
        return it == store_.end() ? std::string() : it->second;
    }

    testhttp::ScratchDir dir_;
    testhttp::LocalHttpServer http_;
    testhttp::SigningKey key_;
    std::map<std::string, std::string> store_;
};

TEST_F(UpdateManagerTest, AppliesASignedNewerPackageThenRaisesTheVersion) {
    engine::LogCapture log;
    // One below the published 12, so the package counts as newer.
    store_["current-version-code"] = "11";
    testhttp::WriteFile(dir_.path() / "scripts/Goods.script", "old");
    Publish({{"scripts/Goods.script", kTable}, {"heroes/1.png", kImage}}, 12);

    // Read before the first DoUpdate: configuring the manager alone starts nothing.
    EXPECT_EQ(GetUpdateStatus(), UPDATE_STATUS_IDLE);
    EXPECT_EQ(RunUpdate(), UPDATE_STATUS_DONE);

    EXPECT_EQ(GetUpdateError(), UPDATE_ERROR_NONE);
    EXPECT_EQ(GetUpdatePercent(), 100);
    // Success raises both keys. The second one is written as well as the version that decides
    // whether a package is newer.
    EXPECT_EQ(Stored("current-version-code"), "12");
    EXPECT_EQ(Stored("downloaded-version-code"), "12");
    EXPECT_EQ(testhttp::ReadFile(dir_.path() / "scripts/Goods.script"), kTable);
    EXPECT_EQ(testhttp::ReadFile(dir_.path() / "heroes/1.png"), kImage);
    // No temporary file is left behind.
    EXPECT_EQ(testhttp::ListFiles(dir_.path()),
              (std::vector<std::string>{"heroes/1.png", "scripts/Goods.script"}));
    EXPECT_TRUE(log.contains("UpdateManager, applied version 12"));
}

// Covers both sides of the comparison with 12: an equal version and a higher one. Both end as
// DONE, since having nothing to do is a success.
TEST_F(UpdateManagerTest, AnUpToDateClientDownloadsNoPackage) {
    for (const char* stored : {"12", "13"}) {
        store_["current-version-code"] = stored;
        Publish({{"scripts/Goods.script", kTable}}, 12);
        EXPECT_EQ(RunUpdate(), UPDATE_STATUS_DONE) << stored;
        EXPECT_EQ(Stored("current-version-code"), stored);
    }
    // Hits add up over both rounds, so one check after the loop covers them. The server counts a
    // request even when it answers 404, so zero means none was made.
    EXPECT_EQ(http_.Hits("/update.zip"), 0);
    EXPECT_TRUE(testhttp::ListFiles(dir_.path()).empty());
}

// Every way a package can be unverifiable or unsafe: the update fails, no file changes and the
// version stays.
TEST_F(UpdateManagerTest, RefusesUnverifiableOrUnsafePackages) {
    // An acceptable package, so the cases built on it fail only for the one thing they alter.
    const std::vector<ZipEntry> good{{"scripts/Goods.script", kTable}};
    // A second freshly generated pair; the settings hold the public half of key_, which does not
    // match it.
    testhttp::SigningKey otherKey;
    struct Case {
        const char* what;
        std::function<void()> publish;
        int error;
    };
    // The lambdas capture locals by reference and run inside this test, while those locals are
    // alive. Each one puts the server into the state its expected error code belongs to.
    const std::vector<Case> cases{
        {"signed with another key",
         [&] {
             const std::string zip = testhttp::MakeZip(good);
             http_.SetFile("/update.zip", zip);
             http_.SetFile("/ver.txt", testhttp::VersionFileFor(zip, 12, otherKey));
         },
         UPDATE_ERROR_SIGNATURE},
        {"version raised after signing",
         [&] {
             const std::string zip = testhttp::MakeZip(good);
             http_.SetFile("/update.zip", zip);
             std::string ver = testhttp::VersionFileFor(zip, 12, key_);
             // "version=12" is 10 characters long and is replaced by text of the same length. The
             // file still parses, so the result is a signature error and not a format error.
             ver.replace(ver.find("version=12"), 10, "version=13");
             http_.SetFile("/ver.txt", ver);
         },
         UPDATE_ERROR_SIGNATURE},
        {"min_client removed after signing",
         [&] {
             const std::string zip = testhttp::MakeZip(good);
             http_.SetFile("/update.zip", zip);
             std::string ver = testhttp::VersionFileFor(zip, 12, key_, 30);
             // "min_client=30" plus its line feed makes 14 characters, so the whole line goes and
             // the remaining lines stay well formed.
             ver.erase(ver.find("min_client=30\n"), 14);
             http_.SetFile("/ver.txt", ver);
         },
         UPDATE_ERROR_SIGNATURE},
        {"package changed after signing",
         [&] {
             const std::string zip = testhttp::MakeZip(good);
             // The signature is valid here, and it vouches for the first zip. The different zip
             // served below can therefore only fail the later checksum comparison.
             http_.SetFile("/ver.txt", testhttp::VersionFileFor(zip, 12, key_));
             http_.SetFile("/update.zip",
                           testhttp::MakeZip({{"scripts/Goods.script", "id,name\r\n1,axe\r\n"}}));
         },
         UPDATE_ERROR_CHECKSUM},
        {"parent directory entry",
         [&] {
             // From the writable directory this name goes into scripts and up twice, which lands
             // beside the directory; the loop looks for evil.png there. The good entry comes
             // first, so the case also shows that it is not applied alone.
             Publish({{"scripts/Goods.script", kTable}, {"scripts/../../evil.png", "x"}}, 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"leading parent entry",
         [&] {
             Publish({{"../evil.png", "x"}}, 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"absolute entry",
         [&] {
             Publish({{"/tmp/evil.png", "x"}}, 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"backslash entry",
         [&] {
             // Each doubled backslash is one character in the name, so the entry is
             // scripts\..\evil.script and holds no forward slash.
             Publish({{"scripts\\..\\evil.script", "x"}}, 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"drive letter entry",
         [&] {
             Publish({{"C:/evil.png", "x"}}, 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"code entry",
         [&] {
             // The path stays inside the directory; it is the .so entry that gets the whole
             // package refused, including the good table before it.
             Publish({{"scripts/Goods.script", kTable}, {"lib/game.so", "x"}}, 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"symbolic link",
         [&] {
             // For a symbolic link the content is the target path, and MakeZip marks the entry
             // through its Unix mode bits. The same name is accepted as a plain file in the first
             // test, so the kind alone causes the refusal.
             Publish({{"heroes/1.png", "/etc/passwd", ZipEntry::Kind::Symlink}}, 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"directory entry",
         [&] {
             Publish(
                 {{"scripts/", "", ZipEntry::Kind::Directory}, {"scripts/Goods.script", kTable}},
                 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"two entries of one name",
         [&] {
             // libzip will not write a duplicate, so the second name is patched in afterwards.
             std::string zip =
                 testhttp::MakeZip({{"scripts/Goods.script", kTable},
                                    {"scripts/Goods.scripX", "id,name\r\n2,axe\r\n"}});
             // A zip stores each name in the entry's local header and again in the central
             // directory, hence the loop. Both names have equal length, so no offset moves, and
             // index 11 is the X. Each patch removes one match, which ends the loop.
             for (auto at = zip.find("Goods.scripX"); at != std::string::npos;
                  at = zip.find("Goods.scripX", at))
                 zip[at + 11] = 't';
             http_.SetFile("/update.zip", zip);
             // Made after the patching, so checksum and signature fit the altered bytes and only
             // the duplicate name is left to object to.
             http_.SetFile("/ver.txt", testhttp::VersionFileFor(zip, 12, key_));
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"two entries whose names differ in case only",
         [&] {
             // Such names are distinct in the zip but would be one file on a file system that
             // ignores case.
             Publish({{"scripts/Goods.script", kTable}, {"scripts/GOODS.script", "x"}}, 12);
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"not a zip",
         [&] {
             // Signed correctly with a matching checksum, so the failure comes from reading the
             // archive and not from the checks before it.
             const std::string junk = "this is not a zip archive";
             http_.SetFile("/update.zip", junk);
             http_.SetFile("/ver.txt", testhttp::VersionFileFor(junk, 12, key_));
         },
         UPDATE_ERROR_PACKAGE_CONTENT},
        {"malformed version file",
         [&] { http_.SetFile("/ver.txt", "version=12\nsha256=abc\nsignature=xyz\n"); },
         UPDATE_ERROR_VERSION_FORMAT},
        {"missing version file", [&] { http_.RemoveFile("/ver.txt"); },
         UPDATE_ERROR_VERSION_DOWNLOAD},
        {"missing package",
         [&] {
             Publish(good, 12);
             // The version file stays and verifies, so the update gets as far as the package
             // request and receives a 404.
             http_.RemoveFile("/update.zip");
         },
         UPDATE_ERROR_PACKAGE_DOWNLOAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning the whole map also drops keys that an earlier case may have written.
        store_ = {{"current-version-code", "11"}};
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        testhttp::WriteFile(dir_.path() / "scripts/Goods.script", "old");
        // Both files go first, so a case that sets only one of them, or none, cannot be served
        // leftovers of the case before.
        http_.RemoveFile("/ver.txt");
        http_.RemoveFile("/update.zip");
        c.publish();

        EXPECT_EQ(RunUpdate(), UPDATE_STATUS_FAILED);
        EXPECT_EQ(GetUpdateError(), c.error);
        EXPECT_EQ(Stored("current-version-code"), "11");
        EXPECT_EQ(testhttp::ListFiles(dir_.path()),
                  (std::vector<std::string>{"scripts/Goods.script"}));
        EXPECT_EQ(testhttp::ReadFile(dir_.path() / "scripts/Goods.script"), "old");
        // The parent of the scratch directory is the system's temporary directory, where the
        // climbing names would have put the file.
        EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "evil.png"));
    }
}

TEST_F(UpdateManagerTest, WithoutAPublicKeyNothingVerifies) {
    // Replaces the settings from SetUp with ones that have no public key and no store callbacks.
    UpdateManagerSettings settings;
    settings.writableDir = dir_.path();
    ConfigureUpdateManager(settings);
    Publish({{"scripts/Goods.script", kTable}}, 12);
    EXPECT_EQ(RunUpdate(), UPDATE_STATUS_FAILED);
    EXPECT_EQ(GetUpdateError(), UPDATE_ERROR_SIGNATURE);
    // The signature of the version file is decided before the package is requested, so a failure
    // there costs no package download.
    EXPECT_EQ(http_.Hits("/update.zip"), 0);
}

TEST_F(UpdateManagerTest, ATooOldClientIsMarkedAndRecoversWhenTheMarkIsLifted) {
    store_["current-version-code"] = "11";
    // One above the built-in version code is too old, while exactly that code is accepted below,
    // so min_client is an inclusive lower bound.
    Publish({{"scripts/Goods.script", kTable}}, 12, UPDATE_BUILTIN_VERSION_CODE + 1);
    EXPECT_EQ(RunUpdate(), UPDATE_STATUS_TOO_OLD);
    // The mark is written into the version key itself. Although 999999 is larger than 12 as a
    // number, it must not count as an up-to-date version in the next run.
    EXPECT_EQ(Stored("current-version-code"), "999999");
    EXPECT_EQ(http_.Hits("/update.zip"), 0);

    // The host lifts the limit: the marked client takes the package as if it had its own files.
    Publish({{"scripts/Goods.script", kTable}}, 12, UPDATE_BUILTIN_VERSION_CODE);
    EXPECT_EQ(RunUpdate(), UPDATE_STATUS_DONE);
    EXPECT_EQ(Stored("current-version-code"), "12");
}

// A replayed "too old" version file and then a replayed older package must not take the client
// back: 13 installed, the mark, the mark lifted by an old signed file for 12.
TEST_F(UpdateManagerTest, AReplayedTooOldMarkNeverLowersTheInstalledVersion) {
    store_["current-version-code"] = "11";
    Publish({{"scripts/Goods.script", "thirteen"}}, 13);
    // ASSERT, because the rest of the test makes sense only with 13 installed.
    ASSERT_EQ(RunUpdate(), UPDATE_STATUS_DONE);
    ASSERT_EQ(Stored("current-version-code"), "13");

    Publish({{"scripts/Goods.script", kTable}}, 12, UPDATE_BUILTIN_VERSION_CODE + 1);
    EXPECT_EQ(RunUpdate(), UPDATE_STATUS_TOO_OLD);
    EXPECT_EQ(Stored("current-version-code"), "999999");

    // The mark has overwritten the 13 in current-version-code, so that key alone no longer tells
    // what is installed. The run still has to treat 12 as older, fetch nothing and put 13 back.
    Publish({{"scripts/Goods.script", "twelve"}}, 12);
    EXPECT_EQ(RunUpdate(), UPDATE_STATUS_DONE);
    EXPECT_EQ(http_.Hits("/update.zip"), 1);  // only the package of 13 was ever fetched
    EXPECT_EQ(testhttp::ReadFile(dir_.path() / "scripts/Goods.script"), "thirteen");
    EXPECT_EQ(Stored("current-version-code"), "13");

    // Equal to the installed version is no update either, whatever the marks say.
    store_["current-version-code"] = "999999";
    Publish({{"scripts/Goods.script", "again"}}, 13);
    EXPECT_EQ(RunUpdate(), UPDATE_STATUS_DONE);
    EXPECT_EQ(http_.Hits("/update.zip"), 1);
    EXPECT_EQ(Stored("current-version-code"), "13");
}

// A host that trickles bytes, fast enough never to count as stalled, is cut off by the total
// time limit and the download fails like any other.
TEST_F(UpdateManagerTest, EveryDownloadEndsWithinTheTotalTimeLimit) {
    UpdateManagerSettings settings;
    settings.writableDir = dir_.path();
    settings.publicKey = key_.pub;
    // At one byte every 20 milliseconds a response has delivered about 15 bytes when this limit is
    // reached, and it has no end of its own.
    settings.downloadTimeLimit = std::chrono::milliseconds(300);
    ConfigureUpdateManager(settings);
    std::atomic<bool> stop{false};
    httplib::Server trickle;
    // Matches any path, so the version file and the later single file download both get the
    // endless response.
    trickle.Get(R"(/(.*))", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
            // Returning false ends the response. It happens once the test is over or the client
            // has gone; otherwise the handler would go on and the join at the end would wait for
            // it.
            if (stop || !sink.is_writable()) return false;
            sink.write("x", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        });
    });
    // Bound before the thread starts, so the port is known when the base address is built.
    const int port = trickle.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { trickle.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";

    InitAssetsManager(base + "update.zip", base + "ver.txt");
    DoUpdate();
    // EXPECT and not ASSERT: an early return would destroy the serving thread while it is still
    // joinable, and that terminates the process.
    EXPECT_TRUE(testhttp::WaitFor([] { return !UpdateManagerBusy(); }));
    EXPECT_EQ(GetUpdateStatus(), UPDATE_STATUS_FAILED);
    // The version file is the first thing an update fetches, so the time limit already strikes
    // there.
    EXPECT_EQ(GetUpdateError(), UPDATE_ERROR_VERSION_DOWNLOAD);

    // The same limit has to cover a download outside the update path, which reports through its
    // own status.
    CurlDownFile(base + "server.txt", "server.list");
    EXPECT_TRUE(testhttp::WaitFor([] { return !UpdateManagerBusy(); }));
    EXPECT_EQ(GetDownFileStatus(), DOWNFILE_STATUS_FAILED);
    EXPECT_TRUE(testhttp::ListFiles(dir_.path()).empty());

    // Set before stopping the server, so that a content provider still running returns false and
    // its connection can finish before the join.
    stop = true;
    trickle.stop();
    serving.join();
}

TEST_F(UpdateManagerTest, DoUpdateWithoutEndpointsFails) {
    // SetUp has configured the manager, but InitAssetsManager was not called. The status is read
    // without waiting, so the failure has to be set before DoUpdate returns.
    DoUpdate();
    EXPECT_EQ(GetUpdateStatus(), UPDATE_STATUS_FAILED);
    EXPECT_EQ(GetUpdateError(), UPDATE_ERROR_NOT_INITIALISED);
}

TEST_F(UpdateManagerTest, CurlDownFileWritesTheFileOnlyWhenCompleteAndSigned) {
    EXPECT_EQ(GetDownFileStatus(), DOWNFILE_STATUS_NONE);
    // Also publishes the signature under the same path plus its suffix.
    http_.SetSignedFile("/server.txt", "# list\r\nnotice\r\n#\r\n1,one,1,127.0.0.1,9000\r\n",
                        key_.secret);
    CurlDownFile(http_.BaseUrl() + "server.txt", "server.list");
    ASSERT_TRUE(testhttp::WaitFor([] { return !UpdateManagerBusy(); }));
    EXPECT_EQ(GetDownFileStatus(), DOWNFILE_STATUS_DONE);
    EXPECT_EQ(GetDownFileProgress(), 100);
    EXPECT_EQ(testhttp::ReadFile(dir_.path() / "server.list"),
              "# list\r\nnotice\r\n#\r\n1,one,1,127.0.0.1,9000\r\n");

    // A failed download leaves neither a half file nor the old one replaced.
    CurlDownFile(http_.BaseUrl() + "missing.txt", "server.list");
    ASSERT_TRUE(testhttp::WaitFor([] { return !UpdateManagerBusy(); }));
    EXPECT_EQ(GetDownFileStatus(), DOWNFILE_STATUS_FAILED);
    EXPECT_EQ(testhttp::ListFiles(dir_.path()), std::vector<std::string>{"server.list"});

    // So does a complete file whose signature does not verify.
    http_.SetFile("/forged.txt", "# list\r\nnotice\r\n#\r\n1,one,1,203.0.113.9,9000\r\n");
    // The signature is genuine but made over a text with another server address, so the download
    // completes and only the verification can fail.
    http_.SetFile(
        "/forged.txt.sig",
        filesig::Sign("# list\r\nnotice\r\n#\r\n1,one,1,127.0.0.1,9000\r\n", key_.secret));
    CurlDownFile(http_.BaseUrl() + "forged.txt", "server.list");
    ASSERT_TRUE(testhttp::WaitFor([] { return !UpdateManagerBusy(); }));
    EXPECT_EQ(GetDownFileStatus(), DOWNFILE_STATUS_FAILED);
    EXPECT_EQ(testhttp::ListFiles(dir_.path()), std::vector<std::string>{"server.list"});
    EXPECT_EQ(testhttp::ReadFile(dir_.path() / "server.list"),
              "# list\r\nnotice\r\n#\r\n1,one,1,127.0.0.1,9000\r\n");
}

TEST_F(UpdateManagerTest, CurlDownFileRefusesLocalNamesOutsideTheWritableDirectory) {
    // The names cover a direct climb, an absolute path, a climb hidden behind a subdirectory, and
    // no name at all. The status is read straight after the call, so the refusal happens before
    // any request.
    for (const char* name : {"../server.list", "/tmp/server.list", "a/../../b", ""}) {
        CurlDownFile(http_.BaseUrl() + "server.txt", name);
        EXPECT_EQ(GetDownFileStatus(), DOWNFILE_STATUS_FAILED) << name;
    }
    EXPECT_EQ(http_.Hits("/server.txt"), 0);
}

TEST_F(UpdateManagerTest, SetStringForKeyStores) {
    // Checks that the call reaches the writeKey callback from SetUp.
    SetStringForKey("LastSelServer", "3");
    EXPECT_EQ(Stored("LastSelServer"), "3");
}

TEST(UpdatePackage, ApplyIsWholeOrNothingWhenAFileCannotBePlaced) {
    testhttp::ScratchDir dir;
    testhttp::WriteFile(dir.path() / "scripts/Goods.script", "old");
    // A directory where the second file should go makes the last step fail.
    std::filesystem::create_directories(dir.path() / "heroes/1.png");
    // The package lies in the target directory itself, so it appears in the listing below. The
    // blocking directory does not, because ListFiles skips directories.
    const std::filesystem::path zip = dir.path() / "pkg.zip";
    testhttp::WriteFile(
        zip, testhttp::MakeZip({{"scripts/Goods.script", kTable}, {"heroes/1.png", kImage}}));

    update::ApplyOutcome outcome = update::ApplyPackage(zip, dir.path());
    EXPECT_EQ(outcome.error, UPDATE_ERROR_WRITE);
    // The table could have been placed, yet it must hold its old content again or still, because
    // the other file of the package failed.
    EXPECT_EQ(testhttp::ReadFile(dir.path() / "scripts/Goods.script"), "old");
    EXPECT_EQ(testhttp::ListFiles(dir.path()),
              (std::vector<std::string>{"pkg.zip", "scripts/Goods.script"}));
}

// A failed package takes away the directories it made, so a later package whose file stands
// where such a directory was applies.
TEST(UpdatePackage, AFailedApplyRemovesTheDirectoriesItMade) {
    testhttp::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "blocker.png");  // makes the last step fail
    const std::filesystem::path zip = dir.path() / "pkg.zip";
    // Placing the first entry needs art.png and art.png/deep as directories; blocker.png then
    // fails because a directory stands in its place.
    testhttp::WriteFile(
        zip, testhttp::MakeZip({{"art.png/deep/1.png", kImage}, {"blocker.png", kImage}}));
    EXPECT_EQ(update::ApplyPackage(zip, dir.path()).error, UPDATE_ERROR_WRITE);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "art.png"));

    // Overwrites the package with one where art.png is a file. A directory left over from the
    // first attempt would block it.
    testhttp::WriteFile(zip, testhttp::MakeZip({{"art.png", kImage}}));
    update::ApplyOutcome later = update::ApplyPackage(zip, dir.path());
    EXPECT_EQ(later.error, UPDATE_ERROR_NONE) << later.message;
    EXPECT_EQ(testhttp::ReadFile(dir.path() / "art.png"), kImage);
}

// Checks the form only: AAAA passes as a signature here, so verifying it is a separate step.
TEST(UpdatePackage, VersionFileParsing) {
    struct Case {
        std::string text;
        bool ok;
    };
    // 64 hex digits, the length of a SHA-256 in hex. The cases with 63 digits and with the letter
    // g, which is no hex digit, must fail.
    const std::string sum(64, 'a');
    // CRLF line ends and an unknown extra key are accepted. Minus zero is refused despite its
    // value, and so is 999999, the number stored as the too-old mark.
    const std::vector<Case> cases{
        {"version=12\nsha256=" + sum + "\nsignature=AAAA\n", true},
        {"version=12\r\nsha256=" + sum + "\r\nsignature=AAAA\r\nextra=1\r\n", true},
        {"sha256=" + sum + "\nsignature=AAAA\n", false},
        {"version=x\nsha256=" + sum + "\nsignature=AAAA\n", false},
        {"version=-1\nsha256=" + sum + "\nsignature=AAAA\n", false},
        {"version=-0\nsha256=" + sum + "\nsignature=AAAA\n", false},
        {"version=999999\nsha256=" + sum + "\nsignature=AAAA\n", false},
        {"version=12\nsha256=" + std::string(63, 'a') + "\nsignature=AAAA\n", false},
        {"version=12\nsha256=" + std::string(64, 'g') + "\nsignature=AAAA\n", false},
        {"version=12\nsha256=" + sum + "\n", false},
        {"version=12\nsha256=" + sum + "\nsignature=AAAA\nmin_client=x\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(update::ParseVersionFile(c.text).has_value(), c.ok) << c.text;
    }
}

// The build's own key pair (made at configure time when no public key is given) is the one the
// client trusts.
TEST(UpdatePackage, BuiltInKeyIsTheBuildsPublicKey) {
    const std::filesystem::path pubFile =
        std::filesystem::path(MOONSTAR_BINARY_DIR) / "keys" / updatepack::kPublicKeyFile;
    // No such file exists when the build got its public key from outside, and then there is
    // nothing to compare with.
    if (!std::filesystem::exists(pubFile)) GTEST_SKIP() << "the build was given its public key";
    auto expected = updatepack::LoadPublicKey(pubFile);
    // Loading can fail, so a missing key stops the test here instead of being compared below.
    ASSERT_TRUE(expected);
    EXPECT_EQ(BuiltInUpdatePublicKey(), expected);
}

}  // namespace
