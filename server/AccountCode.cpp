/*
 * Makes and checks account codes that carry their own proof, so a check needs the secret key and
 * no stored list of codes. Making a code and verifying one both go through Tag, so the two agree
 * on which bytes are authenticated. The key comes from a small file that is created on first use.
 * A code made under one key does not verify under another, so losing that file voids the codes
 * already handed out.
 */
#include "server/AccountCode.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "server/ServerLog.h"

namespace server {
namespace {

constexpr std::string_view kPrefix = "MS1.";
constexpr std::size_t kTagBytes = 16;
// 16 bytes are 128 bits, and at 6 bits a character that takes 22 characters.
constexpr std::size_t kTagChars = 22;  // base64url of 16 bytes, no padding

void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::array<std::uint8_t, kTagBytes> Tag(const AccountKey& key, std::string_view device) {
    // The prefix is authenticated along with the device, so a tag is bound to this code format as
    // well as to the account.
    std::string message = std::string(kPrefix) + std::string(device);
    std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    // The state is derived from the key, so it is wiped before the stack memory is reused.
    sodium_memzero(&state, sizeof state);
    std::array<std::uint8_t, kTagBytes> tag{};
    std::memcpy(tag.data(), mac.data(), kTagBytes);
    return tag;
}

}  // namespace

bool IsValidDeviceId(std::string_view device) {
    if (device.size() != 16) return false;
    for (char c : device) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!hex) return false;
    }
    return true;
}

std::string MakeAccountCode(const AccountKey& key, std::string_view device) {
    EnsureSodium();
    auto tag = Tag(key, device);
    // The macro's length includes the terminating zero, which lets the array be appended as a C
    // string below.
    char encoded[sodium_base64_ENCODED_LEN(kTagBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(encoded, sizeof encoded, tag.data(), tag.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(kPrefix) + std::string(device) + "." + encoded;
}

std::variant<std::string, CodeRefusal> VerifyAccountCode(const AccountKey& key,
                                                         std::string_view code) {
    EnsureSodium();
    const CodeRefusal malformed{"账号信息无效，请重新登录"};
    const CodeRefusal forged{"账号验证失败，请重新登录"};
    // 4 + 16 + 1 + 22 = 43 characters. With the exact length settled here, the fixed offsets below
    // stay inside the code.
    if (code.size() != kPrefix.size() + 16 + 1 + kTagChars) return malformed;
    if (code.substr(0, kPrefix.size()) != kPrefix) return malformed;
    std::string_view device = code.substr(kPrefix.size(), 16);
    if (!IsValidDeviceId(device) || code[kPrefix.size() + 16] != '.') return malformed;
    std::string_view tagText = code.substr(kPrefix.size() + 17);

    std::array<std::uint8_t, kTagBytes> given{};
    std::size_t length = 0;
    const char* end = nullptr;
    // Because an end pointer is passed, the decoder can stop early at a foreign character and
    // still report success. The length and end tests turn such a partial decode into a refusal.
    if (sodium_base642bin(given.data(), given.size(), tagText.data(), tagText.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        length != kTagBytes || end != tagText.data() + tagText.size()) {
        return malformed;
    }
    auto expected = Tag(key, device);
    if (sodium_memcmp(given.data(), expected.data(), kTagBytes) != 0) return forged;
    return std::string(device);
}

std::optional<AccountKey> LoadOrCreateAccountKey(const std::filesystem::path& path,
                                                 std::string& error) {
    EnsureSodium();
    AccountKey key{};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes the creation fail if another process has made the file since the first
        // open, so an existing secret is not overwritten.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = "cannot create " + path.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        randombytes_buf(key.data(), key.size());
        bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
        bool synced = ::fsync(fd) == 0;
        ::close(fd);
        // A partly written file would be refused for its size on later starts, so it is removed
        // and the next start can create a new one.
        if (!written || !synced) {
            ::unlink(path.c_str());
            error = "cannot write " + path.string();
            return std::nullopt;
        }
        ServerLog("created a new account secret in " + path.string());
        return key;
    }
    if (fd < 0) {
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    // The checks use the open descriptor rather than the path, so they describe the very file that
    // is read below. A directory can be opened for reading too and is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size != static_cast<off_t>(key.size())) {
        ::close(fd);
        error = path.string() + " is not a 32-byte secret; move it away to create a new one";
        return std::nullopt;
    }
    // Mode 0640 leaves 040 under this mask and is narrowed, while 0400 leaves 0 and stays as it
    // is.
    if ((info.st_mode & 077) != 0) {
        ::fchmod(fd, 0600);
        ServerLog("narrowed the permissions of " + path.string() + " to 0600");
    }
    bool read = ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    if (!read) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    return key;
}

}  // namespace server
