/*
 * Checks the key-value store and the file lookup against real files on disk. Both are process-wide
 * singletons, so the fixture points them at a fresh directory before a test and resets them
 * afterwards. The store keeps values in memory and in UserDefault.json under the writable path;
 * purge() drops the copy in memory, so the next access reads the file, which is how the tests
 * imitate a restart. Several tests plant or damage files by hand around that step, and LogCapture
 * then shows whether the problem was reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/UserDefault.h"

using engine::FileUtils;
using engine::UserDefault;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary that closes at the end of its statement, so the content is complete
// once this returns. Parent folders come first because ofstream creates files but not directories.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

// Each test gets its own empty writable directory.
class Storage : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("moonstar-storage-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The name is the same on every run, so a run that ended before TearDown could have left
        // files here.
        fs::remove_all(dir);
        FileUtils::instance().reset();
        FileUtils::instance().setWritablePath(dir);
        UserDefault::instance().purge();
        engine::SetLogToStderr(false);
    }
    void TearDown() override {
        UserDefault::instance().purge();
        FileUtils::instance().reset();
        fs::remove_all(dir);
        engine::SetLogToStderr(true);
    }
    UserDefault& store() { return UserDefault::instance(); }
    fs::path dir;
};

TEST_F(Storage, ValuesSurviveAReloadAndTextsAndNumbersShareKeys) {
    store().setStringForKey("LastSelServer", "7");
    store().setIntegerForKey("ExConfig", 2);
    store().setStringForKey("name", "moon \"star\"\n");
    store().purge();  // as after a restart
    EXPECT_EQ(store().getStringForKey("name"), "moon \"star\"\n");
    EXPECT_EQ(store().getIntegerForKey("LastSelServer"), 7);
    EXPECT_EQ(store().getStringForKey("ExConfig"), "2");
    EXPECT_EQ(store().getIntegerForKey("name", -1), -1);  // not a number
    EXPECT_EQ(store().getStringForKey("missing", "dflt"), "dflt");
    EXPECT_EQ(store().getIntegerForKey("missing", 11), 11);
    store().deleteValueForKey("name");
    store().purge();
    // No flush() is called after the delete: the removal has to be in the file by the time the
    // store loads again.
    EXPECT_FALSE(store().hasKey("name"));
}

TEST_F(Storage, TextsThatAreOnlyPartlyNumbersReadAsTheDefault) {
    // In turn: empty, trailing letter, leading space, beyond the 32-bit maximum of 2147483647, and
    // a fraction. The default -7 differs from what a lenient parser would return, such as 12 for
    // "12a" or 1 for "1.5".
    for (const std::string text : {"", "12a", " 12", "99999999999", "1.5"}) {
        store().setStringForKey("k", text);
        EXPECT_EQ(store().getIntegerForKey("k", -7), -7) << '"' << text << '"';
    }
    store().setStringForKey("k", "-12");
    EXPECT_EQ(store().getIntegerForKey("k"), -12);
}

TEST_F(Storage, CorruptOrUnreadableFileIsLoggedAndTreatedAsEmpty) {
    for (const std::string content : {"{\"a\": \"1\"", "[1, 2]", "\x01\x02garbage"}) {
        store().purge();
        // Also clears the .corrupt file of the previous round, so the check below proves that this
        // round made its own.
        fs::remove_all(dir);
        writeFile(dir / "UserDefault.json", content);
        engine::LogCapture capture;
        // The file is loaded by this first access, not by purge(), so the capture must already be
        // in place.
        EXPECT_EQ(store().getStringForKey("a", "none"), "none");
        EXPECT_TRUE(capture.contains("UserDefault, unreadable or corrupt"));
        EXPECT_TRUE(fs::exists(dir / "UserDefault.json.corrupt"));  // kept aside, not lost
        store().setStringForKey("a", "fresh");
        store().purge();
        EXPECT_EQ(store().getStringForKey("a"), "fresh");
    }
}

TEST_F(Storage, AWriteInterruptedBeforeTheRenameLeavesTheOldContent) {
    store().setStringForKey("current-version-code", "12");
    // A crash half-way through the next write leaves only a partial temporary file.
    writeFile(dir / "UserDefault.json.tmp", "{\"current-version-co");
    store().purge();
    EXPECT_EQ(store().getStringForKey("current-version-code"), "12");
    store().setStringForKey("current-version-code", "13");
    store().purge();
    EXPECT_EQ(store().getStringForKey("current-version-code"), "13");
    // The next successful write leaves no temporary file behind, not even the stale one planted
    // above.
    EXPECT_FALSE(fs::exists(dir / "UserDefault.json.tmp"));
}

TEST_F(Storage, WriteFailureIsReportedNotHidden) {
    store().setStringForKey("k", "v");
    // The file's place is taken by a directory: rename cannot replace it.
    fs::remove(dir / "UserDefault.json");
    // The child keeps the directory from being empty. The old file had to go first, since a
    // directory cannot be created where a regular file stands.
    fs::create_directories(dir / "UserDefault.json" / "blocker");
    engine::LogCapture capture;
    EXPECT_FALSE(store().flush());
    EXPECT_TRUE(capture.contains("UserDefault, cannot write"));
    EXPECT_EQ(store().getStringForKey("k"), "v");  // still in memory
}

TEST_F(Storage, WritableDirectoryIsCreatedOnDemandAndEndsWithASlash) {
    // SetUp only recorded the path; the directory appears when getWritablePath() is called.
    EXPECT_FALSE(fs::exists(dir));
    const std::string path = FileUtils::instance().getWritablePath();
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(path, dir.string() + "/");
}

TEST_F(Storage, EnvironmentChoosesTheWritableDirectoryWhenNoneIsSet) {
    FileUtils::instance().reset();
    const fs::path fromEnv = dir / "env";
    ::setenv("MOONSTAR_WRITABLE_DIR", fromEnv.c_str(), 1);
    EXPECT_EQ(FileUtils::instance().getWritablePath(), fromEnv.string() + "/");
    ::unsetenv("MOONSTAR_WRITABLE_DIR");
    FileUtils::instance().reset();
    const std::string fallback = FileUtils::instance().getWritablePath();
    EXPECT_NE(fallback.find("moonstar/"), std::string::npos);
    FileUtils::instance().setWritablePath(dir);
}

TEST_F(Storage, UpdatedFilesInTheWritableDirectoryComeBeforeTheShippedOnes) {
    FileUtils& files = FileUtils::instance();
    const fs::path shipped = dir / "shipped";
    writeFile(shipped / "scripts" / "Goods.script", "old");
    writeFile(shipped / "only-shipped.txt", "shipped");
    files.setWritablePath(dir / "writable");
    files.addSearchPath(shipped);
    // This read comes before the newer copy exists; the same call below must then find "new", so
    // an earlier result may not be reused.
    EXPECT_EQ(files.getStringFromFile("scripts/Goods.script"), "old");
    writeFile(dir / "writable" / "scripts" / "Goods.script", "new");
    EXPECT_EQ(files.getStringFromFile("scripts/Goods.script"), "new");
    EXPECT_EQ(files.getStringFromFile("only-shipped.txt"), "shipped");
    const auto data = files.getDataFromFile("only-shipped.txt");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->size(), 7u);
    EXPECT_FALSE(files.isFileExist("absent.png"));
    EXPECT_FALSE(files.getStringFromFile("scripts").has_value());  // a folder is not a file
}

TEST_F(Storage, NamesThatCouldLeaveTheSearchPathsAreRefused) {
    // The file really exists, one level above the writable directory, so an empty result below
    // cannot be put down to a missing file.
    writeFile(dir / "secret.txt", "secret");
    writeFile(dir / "w" / "inside.txt", "ok");
    FileUtils::instance().setWritablePath(dir / "w");
    engine::LogCapture capture;
    for (const std::string& name :
         std::vector<std::string>{"../secret.txt", "a/../../secret.txt", "", "/etc/passwd",
                                  (dir / "secret.txt").string()}) {
        EXPECT_FALSE(FileUtils::instance().getStringFromFile(name).has_value()) << name;
    }
    EXPECT_TRUE(capture.contains("FileUtils, refused file name ../secret.txt"));
    EXPECT_EQ(FileUtils::instance().getStringFromFile("./inside.txt"), "ok");
    // readWholeFile() takes a path as given, without the name check or the search paths.
    EXPECT_EQ(FileUtils::readWholeFile(dir / "secret.txt"), "secret");
}
