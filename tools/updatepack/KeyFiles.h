#pragma once
// The update signing key pair on disk: an Ed25519 key pair (libsodium) kept as two hex text
// files, the secret key readable by its owner only. Header-only so that the build can compile
// it into its configure-time key maker as well as into the packaging tool.

#include <sodium.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace updatepack {

inline constexpr const char* kSecretKeyFile = "update_sign.key";
inline constexpr const char* kPublicKeyFile = "update_sign.pub";

using SecretKey = std::array<unsigned char, crypto_sign_SECRETKEYBYTES>;
using PublicKey = std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>;

template <std::size_t N>
std::string ToHex(const std::array<unsigned char, N>& bytes) {
    std::string hex(N * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), N);
    hex.pop_back();
    return hex;
}

template <std::size_t N>
std::optional<std::array<unsigned char, N>> FromHex(const std::string& text) {
    std::array<unsigned char, N> bytes{};
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(bytes.data(), N, text.data(), text.size(), nullptr, &length, &end) != 0 ||
        length != N || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return bytes;
}

inline std::optional<std::string> ReadFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

inline std::optional<SecretKey> LoadSecretKey(const std::filesystem::path& path) {
    auto line = ReadFirstLine(path);
    if (!line) return std::nullopt;
    return FromHex<crypto_sign_SECRETKEYBYTES>(*line);
}

inline std::optional<PublicKey> LoadPublicKey(const std::filesystem::path& path) {
    auto line = ReadFirstLine(path);
    if (!line) return std::nullopt;
    return FromHex<crypto_sign_PUBLICKEYBYTES>(*line);
}

// The public half of a secret key (libsodium keeps it in the secret key's second half).
inline PublicKey PublicKeyOf(const SecretKey& secret) {
    PublicKey pub{};
    crypto_sign_ed25519_sk_to_pk(pub.data(), secret.data());
    return pub;
}

// Writes text to path, creating the file with the given mode (the mode is applied before any
// byte is written, so a secret never sits in a world-readable file).
inline bool WriteTextFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    std::filesystem::remove(path);
    FILE* file = std::fopen(path.c_str(), "wx");
    if (!file) return false;
    bool ok = ::chmod(path.c_str(), mode) == 0;
    ok = ok && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

// Makes a new key pair in dir (created when missing). Returns the public key, or nothing when
// the files cannot be written.
inline std::optional<PublicKey> CreateKeyPair(const std::filesystem::path& dir) {
    if (sodium_init() < 0) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    SecretKey secret{};
    PublicKey pub{};
    crypto_sign_keypair(pub.data(), secret.data());
    std::string secretHex = ToHex(secret) + "\n";
    bool ok = WriteTextFile(dir / kSecretKeyFile, secretHex, 0600) &&
              WriteTextFile(dir / kPublicKeyFile, ToHex(pub) + "\n", 0644);
    sodium_memzero(secret.data(), secret.size());
    sodium_memzero(secretHex.data(), secretHex.size());
    if (!ok) return std::nullopt;
    return pub;
}

// The key pair in dir, made when none exists yet. Returns the public key.
inline std::optional<PublicKey> EnsureKeyPair(const std::filesystem::path& dir) {
    if (sodium_init() < 0) return std::nullopt;
    if (auto secret = LoadSecretKey(dir / kSecretKeyFile)) {
        PublicKey pub = PublicKeyOf(*secret);
        sodium_memzero(secret->data(), secret->size());
        auto stored = LoadPublicKey(dir / kPublicKeyFile);
        if (!stored || *stored != pub) {
            if (!WriteTextFile(dir / kPublicKeyFile, ToHex(pub) + "\n", 0644)) return std::nullopt;
        }
        return pub;
    }
    return CreateKeyPair(dir);
}

}  // namespace updatepack
