#pragma once
// Signed downloads other than the update package (the server list): the file travels as it is,
// and beside it "<file>.sig" holds the base64 (standard alphabet, padded) Ed25519 detached
// signature of "moonstar-file-v1\n" followed by the file's bytes, made with the update key.
// The prefix keeps these signatures apart from the version file's. Header-only so that the
// client's downloader, the reference server and the packaging tool share one definition.

#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace filesig {

inline constexpr std::string_view kPrefix = "moonstar-file-v1\n";
inline constexpr const char* kSuffix = ".sig";
// Longest signature file a downloader accepts.
inline constexpr std::size_t kMaxSignatureFileBytes = 1024;

inline std::string SignedBytes(std::string_view content) {
    std::string message(kPrefix);
    message += content;
    return message;
}

// The text of "<file>.sig" for content, signed with the 64-byte libsodium secret key.
inline std::string Sign(std::string_view content, const std::array<unsigned char, 64>& secretKey) {
    if (sodium_init() < 0) return {};
    const std::string message = SignedBytes(content);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secretKey.data());
    char base64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, signature, sizeof signature,
                      sodium_base64_VARIANT_ORIGINAL);
    return std::string(base64) + "\n";
}

// True when signatureText (the whole "<file>.sig", surrounding white space allowed) is a valid
// signature of content for the public key.
inline bool Verify(std::string_view content, std::string_view signatureText,
                   const std::array<unsigned char, 32>& publicKey) {
    if (sodium_init() < 0) return false;
    while (!signatureText.empty() &&
           std::string_view(" \t\r\n").find(signatureText.back()) != std::string_view::npos) {
        signatureText.remove_suffix(1);
    }
    while (!signatureText.empty() &&
           std::string_view(" \t\r\n").find(signatureText.front()) != std::string_view::npos) {
        signatureText.remove_prefix(1);
    }
    unsigned char signature[crypto_sign_BYTES];
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(signature, sizeof signature, signatureText.data(), signatureText.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != sizeof signature || end != signatureText.data() + signatureText.size()) {
        return false;
    }
    const std::string message = SignedBytes(content);
    return crypto_sign_verify_detached(signature,
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), publicKey.data()) == 0;
}

// The secret key of a key file as `updatepack keygen` writes it (128 hex digits on the first
// line); nothing when the file is missing or malformed.
inline std::optional<std::array<unsigned char, 64>> ReadSecretKeyFile(
    const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line) || sodium_init() < 0) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    std::array<unsigned char, 64> key{};
    std::size_t length = 0;
    const char* end = nullptr;
    const bool ok = sodium_hex2bin(key.data(), key.size(), line.data(), line.size(), nullptr,
                                   &length, &end) == 0 &&
                    length == key.size() && end == line.data() + line.size();
    sodium_memzero(line.data(), line.size());
    if (!ok) return std::nullopt;
    return key;
}

}  // namespace filesig
