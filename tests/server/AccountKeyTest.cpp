// The account secret file and the code format, without a running server.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "server/AccountCode.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// Exercises the account secret and the codes made from it by calling the server functions
// directly. The file tests call LoadOrCreateAccountKey on a path in a fresh TempDir, then look at
// the file it left behind. ModeOf masks off the file type bits that stat also returns, so its
// result can be compared with a plain 0600.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(AccountKeyTest, CreatedOnceWithOwnerOnlyPermissionsThenReused) {
    TempDir dir;
    auto path = dir.path() / "account.key";
    std::string error;
    auto created = server::LoadOrCreateAccountKey(path, error);
    ASSERT_TRUE(created) << error;
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(std::filesystem::file_size(path), server::kAccountKeySize);
    auto loaded = server::LoadOrCreateAccountKey(path, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, *created);

    TempDir other;
    auto fresh = server::LoadOrCreateAccountKey(other.path() / "account.key", error);
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, *created) << "every server makes its own secret";
}

TEST(AccountKeyTest, ReadableByOthersIsNarrowed) {
    TempDir dir;
    auto path = dir.path() / "account.key";
    std::string error;
    ASSERT_TRUE(server::LoadOrCreateAccountKey(path, error));
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(server::LoadOrCreateAccountKey(path, error));
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(AccountKeyTest, DamagedSecretIsAnErrorAndIsNotReplaced) {
    TempDir dir;
    auto path = dir.path() / "account.key";
    // The temporary stream closes at the end of this statement, so the five bytes are on disk
    // before the load.
    std::ofstream(path) << "short";
    std::string error;
    EXPECT_FALSE(server::LoadOrCreateAccountKey(path, error));
    EXPECT_NE(error.find("account.key"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(path), 5u);
}

TEST(AccountKeyTest, CodeHasTheAgreedShapeAndNamesItsDevice) {
    server::AccountKey key{};
    key.fill(42);
    std::string code = server::MakeAccountCode(key, "00ff00ff00ff00ff");
    // The prefix takes 4 + 16 + 1 = 21 characters, which leaves 22, the length of 16 bytes in
    // base64 without padding.
    ASSERT_EQ(code.size(), 43u);
    EXPECT_EQ(code.substr(0, 21), "MS1.00ff00ff00ff00ff.");
    EXPECT_EQ(code.find_first_of("+/="), std::string::npos) << "base64url without padding";
    auto verified = server::VerifyAccountCode(key, code);
    // Fatal on purpose: std::get would throw if the variant held the other alternative.
    ASSERT_TRUE(std::holds_alternative<std::string>(verified));
    EXPECT_EQ(std::get<std::string>(verified), "00ff00ff00ff00ff");
}

}  // namespace
}  // namespace servertest
