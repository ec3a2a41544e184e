/*
 * Runs the script table loaders, first on the shipped data and then on hand-made files in a
 * temporary directory, and checks the global tables and the log lines they leave behind. The
 * tables are globals, so the fixture empties them with InitScriptsUnit before and after each test;
 * otherwise rows from one test would satisfy or break the next. A test with its own files has to
 * call UseEmptyRoot first, then Write, then InitScripts, because Write places files below the root
 * that UseEmptyRoot chose.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/EncodeScript.h"
#include "client/scripts.h"
#include "engine/Log.h"
#include "game/ScriptCodec.h"

namespace {

// One line for each of nine loaders. The shipped data must produce none of them, the damaged
// directory must produce all but the hero line.
const char* const kFailLines[] = {
    "LoadGoodsInfo failed",   "LoadSkillInfo failed", "LoadHeroInfo failed",
    "LoadMonsterInfo failed", "LoadMapInfo failed",   "LoadJinJieInfo failed",
    "LoadEnchantInfo failed", "LoadVIPInfo failed",   "LoadRandNameInfo failed",
};

class ScriptsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogToStderr(false);
        InitScriptsUnit();
    }
    void TearDown() override {
        ResetScriptSearchRoots();
        InitScriptsUnit();
        // root_ stays empty in a test that kept the default search roots, and then there is no
        // directory to remove.
        if (!root_.empty()) std::filesystem::remove_all(root_);
        engine::SetLogToStderr(true);
    }
    // Searches only a fresh, empty directory from now on.
    void UseEmptyRoot() {
        // The process id and the test name keep runs that go on side by side out of each other's
        // directory.
        root_ = std::filesystem::temp_directory_path() /
                ("moonstar-scripts-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "scripts");
        SetScriptSearchRoots({root_});
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / "scripts" / name, std::ios::binary) << bytes;
    }
    std::filesystem::path root_;
};

TEST_F(ScriptsLoaderTest, ShippedDataFillsEveryTable) {
    engine::LogCapture log;
    InitScripts();
    for (const char* line : kFailLines)
        EXPECT_FALSE(log.contains(line)) << line;
    EXPECT_FALSE(g_goodsInfo.empty());
    EXPECT_GT(g_enchantGoodsInfo.goodsList.size(), 10u);
    EXPECT_FALSE(g_enchantGoodsInfo.enchantValue.empty());
    EXPECT_FALSE(g_skillInfo.empty());
    EXPECT_EQ(g_heroInfo.size(), 25u);
    EXPECT_FALSE(g_monsterInfo.empty());
    EXPECT_GE(g_mapInfo.size(), 30u);
    EXPECT_EQ(g_bossInfo.size(), g_mapInfo.size());
    EXPECT_FALSE(g_jinjieInfo.empty());
    EXPECT_FALSE(g_enchantExpInfo.empty());
    EXPECT_EQ(g_VIPInfo.size(), 12u);
    for (const auto& list : g_RandNameInfo)
        EXPECT_FALSE(list.empty());
}

TEST_F(ScriptsLoaderTest, UnreadableFilesAreLoggedAndLeaveOnlyTheirTableEmpty) {
    UseEmptyRoot();
    std::string damaged = scriptcodec::Encode("h\r\nh\r\n1,x,d,1\r\n");
    // Flips one bit of the first byte behind the header, so the header itself stays intact and
    // only the content is damaged.
    damaged[scriptcodec::kHeaderSize] ^= 0x01;
    Write("Goods.script", damaged);
    // Keeps at most 20 bytes, a file cut short as opposed to one with a wrong byte.
    Write("Skill.script", scriptcodec::Encode("h\r\nh\r\n1,x,d,1\r\n").substr(0, 20));
    Write("Hero.script",
          scriptcodec::Encode("h\r\nh\r\n1,甲,d,1,1,1,,,,100,100,100,1,2,3,1,1\r\n"));

    engine::LogCapture log;
    InitScripts();

    for (const char* line : kFailLines) {
        // Only Hero.script is whole. Goods and Skill are damaged and the other files were never
        // written, and both kinds must log their failure.
        const bool heroLine = std::string_view(line) == "LoadHeroInfo failed";
        EXPECT_EQ(log.contains(line), !heroLine) << line;
    }
    EXPECT_TRUE(g_goodsInfo.empty());
    EXPECT_TRUE(g_enchantGoodsInfo.goodsList.empty());  // 908..917 come only with the text
    EXPECT_TRUE(g_skillInfo.empty());
    ASSERT_EQ(g_heroInfo.size(), 1u);
    EXPECT_EQ(g_heroInfo.at(1).name, "甲");
    EXPECT_TRUE(g_bossInfo.empty());
}

TEST_F(ScriptsLoaderTest, UnitResetEmptiesEveryTable) {
    InitScripts();
    InitScriptsUnit();
    EXPECT_TRUE(g_goodsInfo.empty());
    EXPECT_TRUE(g_enchantGoodsInfo.goodsList.empty());
    EXPECT_TRUE(g_enchantGoodsInfo.enchantValue.empty());
    EXPECT_TRUE(g_heroInfo.empty());
    EXPECT_TRUE(g_bossInfo.empty());
    EXPECT_TRUE(g_VIPInfo.empty());
    for (const auto& list : g_RandNameInfo)
        EXPECT_TRUE(list.empty());
}

TEST_F(ScriptsLoaderTest, EnchantRankUsesTheLoadedThresholds) {
    // With thresholds 10 and 20, 15 points pass the first by 5 and fall short of the second,
    // giving {1, 5, 20}. Key 2 has no thresholds, so it stays at level 0 without a need.
    g_enchantExpInfo[3] = {10, 20};
    EXPECT_EQ(GetEnchantRankByExp(3, 15), (game::EnchantRank{1, 5, 20}));
    EXPECT_EQ(GetEnchantRankByExp(2, 15).level, 0);
    EXPECT_FALSE(GetEnchantRankByExp(2, 15).need.has_value());
}

}  // namespace
