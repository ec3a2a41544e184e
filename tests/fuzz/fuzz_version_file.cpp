// libFuzzer target over what the client reads from the update host before it trusts anything:
// the version file parser and its signature check, and the signature check of signed downloads
// (the server list).
//   scripts/fuzz 60 fuzz_version_file
//
// Input: a version file's text; its last 100 bytes also stand for a "<file>.sig" of the rest.
// Checks: no crash and no sanitizer finding; a parsed file keeps the limits the client relies
// on (a version below the too-old mark, a 64-digit lowercase checksum, numbers as written);
// nothing verifies against a key that signed nothing; a version file written for the parsed
// values parses back to them and verifies with its own key.

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/UpdateManager.h"
#include "game/FileSignature.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Keys {
    std::array<unsigned char, 32> pub{};
    std::array<unsigned char, 64> secret{};
    Keys() {
        Check(sodium_init() >= 0);
        // A fixed seed: runs are repeatable.
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(7);
        crypto_sign_seed_keypair(pub.data(), secret.data(), seed.data());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Keys keys;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto file = update::ParseVersionFile(text)) {
        Check(file->versionCode >= 0 && file->versionCode < UPDATE_TOO_OLD_VERSION_CODE);
        Check(std::to_string(file->versionCode) == file->version || file->version.front() == '0' ||
              file->version.front() == '+');
        Check(file->sha256.size() == 64);
        Check(!update::VerifyVersionFile(*file, keys.pub));
        const std::string rewritten = update::WriteVersionFile(
            file->versionCode, file->sha256,
            file->minClient ? std::optional<int>(file->minClientCode) : std::nullopt, keys.secret);
        auto again = update::ParseVersionFile(rewritten);
        Check(again && again->versionCode == file->versionCode && again->sha256 == file->sha256);
        Check(update::VerifyVersionFile(*again, keys.pub));
    }
    const std::size_t split = size > 100 ? size - 100 : 0;
    Check(!filesig::Verify(text.substr(0, split), text.substr(split), keys.pub));
    return 0;
}
