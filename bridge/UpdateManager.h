#pragma once
// The update manager of the native layer: checks the version file, downloads, verifies and
// applies the update package, and downloads single files (the server list) into the writable
// directory. Downloads run over HTTP or HTTPS (bridge/HttpFetch) on a worker thread; their progress
// and results wait in a queue that the status calls below drain on the main thread, so no game
// state is touched off that thread.
//
// Update files (ours):
//   ver.txt     text, one key=value per line, unknown keys ignored:
//                 version=<integer>          version code of the package
//                 sha256=<64 hex>            SHA-256 of update.zip
//                 signature=<base64>         Ed25519 detached signature of
//                     "moonstar-update-v1\n" + version + "\n" + sha256
//                     (+ "\nmin_client=" + min_client when that key is present)
//                 min_client=<integer>       optional: lowest built-in version code that may
//                                            take the package; an older client is too old
//   update.zip  data tables under "scripts/" and art (images and atlases) only, regular files.
//
// An update is applied only when the signature (public key: the build setting
// MOONSTAR_UPDATE_PUBKEY), the checksum and every entry check out; entries are extracted into
// the writable directory under temporary names and renamed once all are complete, and only then
// is "current-version-code" raised. Anything else is a failed update and changes no file.
//
// The version of the files in use never goes down: it is also kept under
// "installed-version-code", apart from the too-old mark (999999) that "current-version-code"
// carries for the server selection screen, and a package not above it is never applied.
//
// Every download (the version file, the package, single files) ends within the total time limit
// of the settings (the build setting MOONSTAR_DOWNLOAD_TIME_LIMIT, in seconds), and then fails as
// any failed download does.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// GetUpdateStatus values. Any value other than RUNNING, DONE and TOO_OLD is a failure.
inline constexpr int UPDATE_STATUS_IDLE = 0;     // DoUpdate not called yet
inline constexpr int UPDATE_STATUS_RUNNING = 1;  // checking or downloading
inline constexpr int UPDATE_STATUS_DONE = 2;     // updated, or already up to date
inline constexpr int UPDATE_STATUS_TOO_OLD = 3;  // the client is too old to be updated
inline constexpr int UPDATE_STATUS_FAILED = -1;

// GetUpdateError values (0 while nothing failed).
enum UpdateError : int {
    UPDATE_ERROR_NONE = 0,
    UPDATE_ERROR_NOT_INITIALISED = 1,  // DoUpdate before InitAssetsManager
    UPDATE_ERROR_VERSION_DOWNLOAD = 2,
    UPDATE_ERROR_VERSION_FORMAT = 3,
    UPDATE_ERROR_SIGNATURE = 4,  // bad signature, or no usable public key in this build
    UPDATE_ERROR_PACKAGE_DOWNLOAD = 5,
    UPDATE_ERROR_CHECKSUM = 6,
    UPDATE_ERROR_PACKAGE_CONTENT = 7,  // not a zip, or an entry that is refused
    UPDATE_ERROR_WRITE = 8,            // the writable directory could not take the files
};

// GetDownFileStatus values. Any value other than DONE and RUNNING is a failure.
inline constexpr int DOWNFILE_STATUS_DONE = 0;
inline constexpr int DOWNFILE_STATUS_RUNNING = 1;
inline constexpr int DOWNFILE_STATUS_FAILED = -1;
inline constexpr int DOWNFILE_STATUS_NONE = -2;  // CurlDownFile not called yet

// The version code built into the client; packages whose min_client is above it are refused
// as "too old".
inline constexpr int UPDATE_BUILTIN_VERSION_CODE = 11;
// The stored "current-version-code" of a client that is too old to be updated.
inline constexpr int UPDATE_TOO_OLD_VERSION_CODE = 999999;
// The key that keeps the version of the files in use while "current-version-code" is marked.
inline constexpr const char* UPDATE_INSTALLED_VERSION_KEY = "installed-version-code";

// Remembers the package and version file endpoints for DoUpdate.
void InitAssetsManager(std::string_view packUrl, std::string_view verUrl);
// Starts checking the version file and, when it names a newer version, downloading, verifying
// and applying the package. Does nothing while an update runs.
void DoUpdate();
int GetUpdateStatus();
// Download progress of the package in per cent (0 to 100).
int GetUpdatePercent();
int GetUpdateError();

// Downloads url into the writable directory as localName (a relative path without "..");
// the file appears only when it is complete and "<url>.sig" verifies as its signature with the
// update key (game/FileSignature.h). A running download is replaced.
void CurlDownFile(std::string_view url, std::string_view localName);
int GetDownFileStatus();
int GetDownFileProgress();

// Stores the pair in the engine's key-value storage.
void SetStringForKey(std::string_view key, std::string_view value);

// True while a download runs in the background (its result not yet queued for the main
// thread). Tests wait on it before they advance the clock.
bool UpdateManagerBusy();

// The total time limit of one download, from the build setting MOONSTAR_DOWNLOAD_TIME_LIMIT.
std::chrono::milliseconds BuiltInDownloadTimeLimit();

// Where the update manager works. By default: the engine's writable directory and key-value
// storage, and the public key of the build setting.
struct UpdateManagerSettings {
    std::filesystem::path writableDir;
    std::optional<std::array<unsigned char, 32>> publicKey;
    std::function<std::string(std::string_view key)> readKey;
    std::function<void(std::string_view key, std::string_view value)> writeKey;
    // Longest any one download may take from start to end.
    std::chrono::milliseconds downloadTimeLimit = BuiltInDownloadTimeLimit();
};
// Replaces the settings (waits for running downloads to stop and forgets every status).
void ConfigureUpdateManager(UpdateManagerSettings settings);
// Back to the defaults, with every status forgotten.
void ResetUpdateManager();
// The public key of the build setting MOONSTAR_UPDATE_PUBKEY (nothing when it is missing or
// malformed, and then no package verifies).
std::optional<std::array<unsigned char, 32>> BuiltInUpdatePublicKey();

// The pieces of an update, shared with the packaging tool.
namespace update {

struct VersionFile {
    std::string version;                   // decimal digits, as written
    std::string sha256;                    // 64 lowercase hex digits
    std::string signature;                 // base64, as written
    std::optional<std::string> minClient;  // decimal digits, as written
    int versionCode = 0;
    int minClientCode = 0;
};

// Parses ver.txt; nothing when a required key is missing or malformed.
std::optional<VersionFile> ParseVersionFile(std::string_view text);
// The bytes the signature covers.
std::string SignedMessage(const VersionFile& file);
// True when the signature is valid for the public key.
bool VerifyVersionFile(const VersionFile& file, const std::array<unsigned char, 32>& publicKey);
// ver.txt text for a package: version, checksum, optional min_client, and the signature made
// with the 64-byte libsodium secret key.
std::string WriteVersionFile(int versionCode, std::string_view sha256Hex,
                             std::optional<int> minClient,
                             const std::array<unsigned char, 64>& secretKey);

// SHA-256 of a file in lowercase hex; nothing when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& path);

// Empty when name may be a package entry (a relative path under "scripts/" or an image or
// atlas file, no absolute path, drive letter, backslash, empty, "." or ".." component),
// otherwise why not.
std::string CheckEntryName(std::string_view name);
// Empty when name may be a downloaded file's local name (a relative path without "..").
std::string CheckLocalName(std::string_view name);

struct ApplyOutcome {
    UpdateError error = UPDATE_ERROR_NONE;  // PACKAGE_CONTENT or WRITE on failure
    std::string message;                    // why, for the debug log
    std::vector<std::string> files;         // the entries written, on success
};
// Checks every entry of the zip and extracts it into dir: each file under a temporary name,
// all renamed once every entry is complete. On failure no file of dir has changed and the
// directories the extraction made are gone again.
ApplyOutcome ApplyPackage(const std::filesystem::path& zipPath, const std::filesystem::path& dir);

}  // namespace update
