#pragma once
// The signed account code that the store stand-in hands out and the login checks:
// "MS1.<device>.<tag>", where <device> is 16 lowercase hex characters and <tag> the base64url
// (no padding) of the first 16 bytes of HMAC-SHA256(secret, "MS1." + device).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace server {

inline constexpr std::size_t kAccountKeySize = 32;
using AccountKey = std::array<std::uint8_t, kAccountKeySize>;

// True for exactly 16 lowercase hex characters.
bool IsValidDeviceId(std::string_view device);

// The code for a device account (which must be valid).
std::string MakeAccountCode(const AccountKey& key, std::string_view device);

struct CodeRefusal {
    std::string reason;  // shown to the player
};

// The device account named by a well-formed code whose tag matches; a refusal otherwise. The tag
// is compared in constant time.
std::variant<std::string, CodeRefusal> VerifyAccountCode(const AccountKey& key,
                                                         std::string_view code);

// Reads the secret from path, or creates it (32 random bytes, file mode 0600) when the file
// does not exist. A file of the wrong size is an error, never silently replaced; a file that
// others may read is narrowed to 0600. Returns nothing and sets error on failure.
std::optional<AccountKey> LoadOrCreateAccountKey(const std::filesystem::path& path,
                                                 std::string& error);

}  // namespace server
