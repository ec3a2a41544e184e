/*
 * Checks that EncodeScript, despite its name, returns the decoded text of an encoded script file,
 * and nothing when the file can't be used. The fixture's tests point the lookup at two temporary
 * roots, while the last test removes that override and goes through the engine's writable
 * directory and shipped files. Both settings outlive a test, so each test puts them back before
 * deleting its files.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bridge/EncodeScript.h"
#include "engine/FileUtils.h"
#include "game/ScriptCodec.h"

namespace {

// Multi-byte characters and CR LF line ends must come back byte for byte.
const std::string kPlain = "ID,名称\r\nid,name\r\n1,岳山之魂,2+7+100\r\n";

class EncodeScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process ID plus counter give each test its own directory, also when several test
        // processes run at once.
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("moonstar-codec-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root_ / "scripts");
        // Lies inside root_, so removing root_ in TearDown removes both.
        second_ = root_ / "second";
        std::filesystem::create_directories(second_ / "scripts");
        // The order given is the order of the search.
        SetScriptSearchRoots({root_, second_});
    }
    void TearDown() override {
        ResetScriptSearchRoots();
        std::filesystem::remove_all(root_);
    }
    // Binary mode keeps the encoded bytes unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete before it is read.
    static void Write(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::filesystem::path root_;
    std::filesystem::path second_;
};

TEST_F(EncodeScriptTest, ReturnsThePlainTextOfTheFirstRootHoldingTheFile) {
    Write(second_ / "scripts/Goods.script", scriptcodec::Encode(kPlain));
    EXPECT_EQ(EncodeScript("scripts/Goods.script"), kPlain);
    // The same path now exists in both roots and the first wins, so the earlier result must not be
    // reused.
    Write(root_ / "scripts/Goods.script", scriptcodec::Encode("first"));
    EXPECT_EQ(EncodeScript("scripts/Goods.script"), "first");
}

TEST_F(EncodeScriptTest, MissingOrDamagedFilesGiveNothing) {
    EXPECT_FALSE(EncodeScript("scripts/Goods.script").has_value());
    std::string damaged = scriptcodec::Encode(kPlain);
    // One flipped bit in the last byte is enough for the whole file to be refused.
    damaged[damaged.size() - 1] ^= 0x20;
    Write(root_ / "scripts/Goods.script", damaged);
    EXPECT_FALSE(EncodeScript("scripts/Goods.script").has_value());
    // A directory where a file is expected is not a file.
    std::filesystem::create_directories(root_ / "scripts/Skill.script");
    EXPECT_FALSE(EncodeScript("scripts/Skill.script").has_value());
}

}  // namespace

namespace {

// Without an override EncodeScript follows the engine's search paths: a file in the writable
// directory (an update) comes before the shipped one.
TEST(EncodeScriptSearchPaths, WritableDirectoryComesFirst) {
    ResetScriptSearchRoots();
    // Kept for the comparison at the end, when the shipped file must be found again.
    const auto shipped = EncodeScript("scripts/Vip.script");
    ASSERT_TRUE(shipped.has_value()) << "the build encodes the shipped tables";

    const std::filesystem::path writable =
        std::filesystem::temp_directory_path() / ("moonstar-writable-" + std::to_string(getpid()));
    std::filesystem::create_directories(writable / "scripts");
    engine::FileUtils::instance().setWritablePath(writable);
    std::ofstream(writable / "scripts/Vip.script", std::ios::binary) << scriptcodec::Encode("new");
    EXPECT_EQ(EncodeScript("scripts/Vip.script"), "new");
    // A path that climbs out of the search directories gives nothing.
    EXPECT_FALSE(EncodeScript("../scripts/Vip.script").has_value());

    engine::FileUtils::instance().reset();
    std::filesystem::remove_all(writable);
    EXPECT_EQ(EncodeScript("scripts/Vip.script"), shipped);
}

}  // namespace
