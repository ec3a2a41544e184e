#pragma once
// Test helpers for the update manager and the store stand-in: a local HTTP server on
// 127.0.0.1 (port chosen free at run time), an update package maker and a scratch directory.

#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bridge/UpdateManager.h"
#include "game/FileSignature.h"

namespace testhttp {

// Serves fixed files by path and lets a test answer POSTs; counts the requests per path.
class LocalHttpServer {
public:
    using PostHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LocalHttpServer() {
        server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++hits_[req.path];
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        server_.Post(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            PostHandler handler;
            {
                std::lock_guard lock(mutex_);
                ++hits_[req.path];
                auto it = posts_.find(req.path);
                if (it != posts_.end()) handler = it->second;
            }
            if (handler) {
                handler(req, res);
            } else {
                res.status = 404;
            }
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        WaitUntilRunning();
    }
    void WaitUntilRunning() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }
    ~LocalHttpServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // "http://127.0.0.1:<port>/"
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void SetFile(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    // The file and, beside it, its signature "<path>.sig" made with the secret key.
    void SetSignedFile(const std::string& path, const std::string& body,
                       const std::array<unsigned char, 64>& secretKey) {
        SetFile(path + filesig::kSuffix, filesig::Sign(body, secretKey));
        SetFile(path, body);
    }
    void RemoveFile(const std::string& path) {
        std::lock_guard lock(mutex_);
        files_.erase(path);
    }
    void SetPost(const std::string& path, PostHandler handler) {
        std::lock_guard lock(mutex_);
        posts_[path] = std::move(handler);
    }
    int Hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, PostHandler> posts_;
    std::map<std::string, int> hits_;
};

// A fresh, empty directory, removed again at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("moonstar-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& body) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
}

// Every file under dir, as paths relative to it.
inline std::vector<std::string> ListFiles(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_directory()) {
            out.push_back(std::filesystem::relative(entry.path(), dir).generic_string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One zip entry as a test wants it.
struct ZipEntry {
    std::string name;
    std::string content;
    enum class Kind { File, Directory, Symlink } kind = Kind::File;
};

// The bytes of a zip holding the entries, made with libzip.
inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const ZipEntry& entry : entries) {
        if (entry.kind == ZipEntry::Kind::Directory) {
            zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip frees the copy when it is done with it.
        void* copy = std::malloc(entry.content.size() + 1);
        std::memcpy(copy, entry.content.data(), entry.content.size());
        zip_source_t* src = zip_source_buffer(archive, copy, entry.content.size(), 1);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), src, ZIP_FL_ENC_RAW);
        const zip_uint32_t mode = entry.kind == ZipEntry::Kind::Symlink ? 0120777u : 0100644u;
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, mode << 16);
    }
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

inline std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// An Ed25519 key pair for signing test packages.
struct SigningKey {
    std::array<unsigned char, 32> pub{};
    std::array<unsigned char, 64> secret{};
    SigningKey() {
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(pub.data(), secret.data());
    }
    // The secret key as `updatepack keygen` writes it, for a server that signs with it.
    void WriteSecretKeyFile(const std::filesystem::path& path) const {
        char hex[sizeof secret * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, secret.data(), secret.size());
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::trunc) << hex << "\n";
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
};

// ver.txt for the zip bytes, signed with key.
inline std::string VersionFileFor(const std::string& zipBytes, int version, const SigningKey& key,
                                  std::optional<int> minClient = std::nullopt) {
    return update::WriteVersionFile(version, Sha256Hex(zipBytes), minClient, key.secret);
}

// Waits, without sleeping, until pred holds or a generous real-time bound passes (a broken
// build then fails instead of hanging). Background downloads run on real threads.
inline bool WaitFor(const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace testhttp
