/*
 * Fetches, checks and installs signed packages of game data, and downloads single signed files,
 * each kind on a worker thread of its own. The public calls start a worker with copies of the
 * settings, and the worker posts its progress and outcome back as closures. Those run on the main
 * thread when a status call drains the queue, so status, percent and stored version codes move on
 * only while somebody polls. InitAssetsManager has to set both URLs before DoUpdate. The functions
 * in the update namespace parse, verify and unpack without using the manager.
 */
#include "bridge/UpdateManager.h"

#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "bridge/HttpFetch.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/UserDefault.h"

#include "game/FileSignature.h"

#ifndef MOONSTAR_UPDATE_PUBKEY
#define MOONSTAR_UPDATE_PUBKEY ""
#endif
#ifndef MOONSTAR_DOWNLOAD_TIME_LIMIT
#define MOONSTAR_DOWNLOAD_TIME_LIMIT 300
#endif

namespace {

// Opens the signed text. Signing and verifying both get it through SignedMessage, so changing it
// makes existing version files fail to verify.
constexpr std::string_view kSignaturePrefix = "moonstar-update-v1\n";
// The version file is collected in memory, so it is capped at 64 * 1024 = 65536 bytes.
constexpr std::size_t kMaxVersionFileBytes = 64 * 1024;
// Used by HttpGet for a request that brings no cap of its own.
constexpr std::uint64_t kMaxDownloadBytes = 512LL * 1024 * 1024;
constexpr std::size_t kMaxEntries = 4096;
// Limits on unpacked sizes, not on the archive: eight entries of the full 64 MiB just reach the
// 512 MiB a package may hold.
constexpr std::uint64_t kMaxEntryBytes = 64ULL * 1024 * 1024;
constexpr std::uint64_t kMaxPackageBytes = 512ULL * 1024 * 1024;
constexpr const char* kPartSuffix = ".part";
constexpr const char* kPackageTempName = "update.zip.part";

// ---------------------------------------------------------------------------------------------
// Text helpers

std::optional<int> ParseCode(std::string_view text) {
    // Digits only: from_chars would also take a sign, and "-0" is no version.
    if (text.empty() || text.size() > 9 || !std::isdigit(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    // At most nine characters get here, and 999999999 fits an int, so nothing overflows.
    // from_chars stops at the first character that is no digit, which is why its end is compared:
    // "12a" gives no value, "007" gives 7.
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Dropping '\r' at the end lets a version file with CRLF line ends parse like one with plain
    // line feeds.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for negative values, which bytes above 0x7f have
    // where char is signed.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Splits a relative path at '/' and checks each component; empty when it is acceptable.
std::string CheckRelativePath(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name.size() > 512) return "name too long";
    if (name.front() == '/') return "absolute path";
    if (name.find('\\') != std::string_view::npos) return "backslash in name";
    if (name.find(':') != std::string_view::npos) return "drive letter or colon in name";
    // Without the cast the bytes of a UTF-8 name could be negative and count as control
    // characters.
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "control character in name";
    }
    std::size_t start = 0;
    // The loop also runs with start equal to the size, which catches a slash at the end: in "a/"
    // the first part is "a", start becomes 2, and the second part is empty and refused. With "<"
    // that name would pass.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        std::string_view part = name.substr(start, slash - start);
        if (part.empty()) return "empty path component";
        if (part == "." || part == "..") return "relative path component";
        start = slash + 1;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Downloads

// A GET of url into the sink: up to 3 redirects, a stall of 30 s fails instead of hanging the
// update, and a trickle that never stalls is cut off by the total limit. Empty on success,
// otherwise why not.
std::string HttpGet(const std::string& url, HttpFetchRequest request,
                    const std::atomic<bool>& stop) {
    request.url = url;
    request.maxRedirects = 3;
    request.failOnHttpError = true;
    request.connectTimeout = std::chrono::seconds(15);
    request.stallTimeout = std::chrono::seconds(30);
    // A cap of 0 means the caller set none; HttpGetText sets its own, HttpGetFile leaves it to
    // this line.
    if (request.maxBytes == 0) request.maxBytes = kMaxDownloadBytes;
    const HttpFetchResult result = HttpFetch(request, stop);
    if (!result.error.empty()) return "download of " + url + " failed: " + result.error;
    return {};
}

std::string HttpGetText(const std::string& url, std::size_t maxBytes, std::string& out,
                        const std::atomic<bool>& stop, std::chrono::milliseconds timeLimit) {
    HttpFetchRequest request;
    request.timeLimit = timeLimit;
    request.maxBytes = maxBytes;
    request.sink = [&](const char* data, std::size_t n) {
        // Appends, so the caller passes an empty string; after a failure it may hold the beginning
        // of a reply.
        out.append(data, n);
        return true;
    };
    return HttpGet(url, std::move(request), stop);
}

// Downloads url into path, creating or truncating it; the file is removed on failure.
std::string HttpGetFile(const std::string& url, const std::filesystem::path& path,
                        const std::function<void(int)>& progress, const std::atomic<bool>& stop,
                        std::chrono::milliseconds timeLimit) {
    std::error_code ec;
    // An error here is not looked at, because opening the file below then fails and reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + path.string();
    HttpFetchRequest request;
    request.timeLimit = timeLimit;
    if (progress) {
        request.progress = [&progress](std::uint64_t received, std::uint64_t total) {
            // A total of 0 gives no percentage and would divide by zero, so nothing is reported.
            // Otherwise 150 of 200 bytes gives 75, and more bytes than announced still give 100.
            if (total > 0)
                progress(static_cast<int>(std::min<std::uint64_t>(received * 100 / total, 100)));
        };
    }
    request.sink = [&](const char* data, std::size_t n) {
        out.write(data, static_cast<std::streamsize>(n));
        return static_cast<bool>(out);
    };
    std::string error = HttpGet(url, std::move(request), stop);
    // Closing writes out the last buffered bytes, so a full disk may show only now; that is why
    // the stream is tested after it and not before.
    out.close();
    if (error.empty() && !out) error = "cannot write " + path.string();
    if (!error.empty()) std::filesystem::remove(path, ec);
    return error;
}

// ---------------------------------------------------------------------------------------------
// The manager: main-thread state, the workers and the queue between them.

struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;

    // Blocks until the thread has ended, so the flag is raised first. Does nothing when no job was
    // started. It has to run before a new thread is assigned, because assigning to a joinable
    // std::thread ends the program.
    void Halt() {
        if (stop) stop->store(true);
        if (thread.joinable()) thread.join();
        stop.reset();
    }
};

// Apart from the atomic busy, the public fields and settings_ belong to the main thread. Workers
// reach the rest through Post alone; mutex_ guards the queue and the generation number.
class Manager {
public:
    // Joins both threads at exit, since destroying a joinable std::thread ends the program.
    ~Manager() { HaltWorkers(); }

    // Runs the closures the workers posted, on the main thread.
    void Drain() {
        std::vector<std::function<void()>> ready;
        {
            // The queue is swapped out under the lock and run after it is released. A closure may
            // thus post again without a deadlock, and workers do not wait for slow closures.
            std::lock_guard lock(mutex_);
            ready.swap(pending_);
        }
        for (auto& fn : ready)
            fn();
    }

    // Posts a closure for the main thread, unless the job that posts it has been superseded.
    void Post(std::uint64_t generation, std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        // Compared under the same lock Reset uses to raise the number, so a closure of an earlier
        // generation cannot slip in after the queue was cleared.
        if (generation != generation_) return;
        pending_.push_back(std::move(fn));
    }

    void HaltWorkers() {
        update.Halt();
        down.Halt();
    }

    void Reset(std::optional<UpdateManagerSettings> settings) {
        // The workers end first, so what they still posted is in the queue when it is cleared. The
        // URLs go as well: DoUpdate fails until InitAssetsManager is called again.
        HaltWorkers();
        {
            std::lock_guard lock(mutex_);
            pending_.clear();
            ++generation_;
        }
        settings_ = std::move(settings);
        packUrl.clear();
        verUrl.clear();
        updateStatus = UPDATE_STATUS_IDLE;
        updatePercent = 0;
        updateError = UPDATE_ERROR_NONE;
        downStatus = DOWNFILE_STATUS_NONE;
        downProgress = 0;
    }

    std::uint64_t Generation() {
        std::lock_guard lock(mutex_);
        return generation_;
    }

    UpdateManagerSettings Settings() const;

    std::string packUrl;
    std::string verUrl;
    int updateStatus = UPDATE_STATUS_IDLE;
    int updatePercent = 0;
    int updateError = UPDATE_ERROR_NONE;
    int downStatus = DOWNFILE_STATUS_NONE;
    int downProgress = 0;
    Worker update;
    Worker down;
    // Raised before a thread starts and lowered after its last Post, so at 0 the outcomes are
    // already queued.
    std::atomic<int> busy{0};

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::uint64_t generation_ = 0;
    std::optional<UpdateManagerSettings> settings_;
};

Manager& TheManager() {
    static Manager manager;
    return manager;
}

// The engine's writable directory and key-value storage, as they stand now.
UpdateManagerSettings DefaultSettings() {
    UpdateManagerSettings settings;
    settings.writableDir = engine::FileUtils::instance().getWritablePath();
    settings.publicKey = BuiltInUpdatePublicKey();
    settings.readKey = [](std::string_view key) {
        return engine::UserDefault::instance().getStringForKey(std::string(key));
    };
    settings.writeKey = [](std::string_view key, std::string_view value) {
        engine::UserDefault::instance().setStringForKey(std::string(key), std::string(value));
    };
    return settings;
}

UpdateManagerSettings Manager::Settings() const {
    // The defaults are built anew on each call until settings are configured. A running job is not
    // affected, as it took copies when it started.
    return settings_ ? *settings_ : DefaultSettings();
}

std::string ReadKey(std::string_view key) {
    const auto settings = TheManager().Settings();
    // Without a reader the key reads as empty, which ParseCode turns into no version.
    return settings.readKey ? settings.readKey(key) : std::string();
}

void WriteKey(std::string_view key, std::string_view value) {
    const auto settings = TheManager().Settings();
    if (settings.writeKey) settings.writeKey(key, value);
}

// The version code of the files in use, as the update compares it with the package's: the
// highest of the built-in code, the kept installed version and "current-version-code" unless
// that holds the too-old mark (older installs kept only that key).
int InstalledVersionCode() {
    // With a built-in code of 100, a kept 120 and a current 125 give 125, while a kept 120 beside
    // the too-old mark stays 120. A missing or malformed key counts as 0, so the built-in code is
    // the lowest answer.
    int installed = std::max(UPDATE_BUILTIN_VERSION_CODE,
                             ParseCode(ReadKey(UPDATE_INSTALLED_VERSION_KEY)).value_or(0));
    const int current = ParseCode(ReadKey("current-version-code")).value_or(0);
    if (current != UPDATE_TOO_OLD_VERSION_CODE) installed = std::max(installed, current);
    return installed;
}

// The outcome of one update run, handed to the main thread.
struct UpdateResult {
    int status = UPDATE_STATUS_FAILED;
    UpdateError error = UPDATE_ERROR_NONE;
    std::string message;
    int appliedVersion = 0;  // > 0 when a package was applied
};

// Downloads "<url>.sig" and checks it against the downloaded file; empty when it verifies.
// The file is removed when it does not.
std::string CheckFileSignature(const std::string& url, const std::filesystem::path& file,
                               const std::optional<std::array<unsigned char, 32>>& publicKey,
                               std::chrono::milliseconds timeLimit, const std::atomic<bool>& stop) {
    std::string signature;
    std::string error = HttpGetText(url + filesig::kSuffix, filesig::kMaxSignatureFileBytes,
                                    signature, stop, timeLimit);
    // Has to come before the check below, which dereferences the key without testing it.
    if (error.empty() && !publicKey) error = "no update public key in this build";
    if (error.empty()) {
        std::ifstream in(file, std::ios::binary);
        // Verify takes the content in one piece, so the whole file is held in memory here.
        const std::string content(std::istreambuf_iterator<char>(in), {});
        if (!in.good() && !in.eof()) {
            error = "cannot read " + file.string();
        } else if (!filesig::Verify(content, signature, *publicKey)) {
            error = "the signature of " + url + " does not verify";
        }
    }
    if (!error.empty()) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    return error;
}

UpdateResult Fail(UpdateError error, std::string message) {
    return {UPDATE_STATUS_FAILED, error, std::move(message), 0};
}

// Runs on the update worker and touches no manager state. The order of steps carries the checks:
// nothing in the version file is acted on before its signature verifies, and the package is
// fetched only when it is newer. The package has no signature of its own; the signed text contains
// its sha256, and the checksum test below ties the file to it.
UpdateResult RunUpdate(const std::string& verUrl, const std::string& packUrl,
                       const std::filesystem::path& dir,
                       const std::optional<std::array<unsigned char, 32>>& publicKey, int installed,
                       std::chrono::milliseconds timeLimit, const std::atomic<bool>& stop,
                       const std::function<void(int)>& progress) {
    std::string text;
    if (std::string error = HttpGetText(verUrl, kMaxVersionFileBytes, text, stop, timeLimit);
        !error.empty()) {
        return Fail(UPDATE_ERROR_VERSION_DOWNLOAD, error);
    }
    auto file = update::ParseVersionFile(text);
    if (!file) return Fail(UPDATE_ERROR_VERSION_FORMAT, "malformed version file");
    if (!publicKey) return Fail(UPDATE_ERROR_SIGNATURE, "no update public key in this build");
    if (!update::VerifyVersionFile(*file, *publicKey)) {
        return Fail(UPDATE_ERROR_SIGNATURE, "version file signature does not verify");
    }
    // Comes before the version comparison, so a client below min_client learns it even when no
    // newer package is offered. With min_client 120 a built-in code of 119 is too old, 120 is not.
    // The installed version plays no part, since a package does not change the client itself.
    if (file->minClient && file->minClientCode > UPDATE_BUILTIN_VERSION_CODE) {
        return {UPDATE_STATUS_TOO_OLD, UPDATE_ERROR_NONE, "client too old", 0};
    }
    // Nothing newer, equal included: done, with no applied version, which is how FinishUpdate
    // tells this case from an installed package.
    if (file->versionCode <= installed) return {UPDATE_STATUS_DONE, UPDATE_ERROR_NONE, {}, 0};

    const std::filesystem::path temp = dir / kPackageTempName;
    if (std::string error = HttpGetFile(packUrl, temp, progress, stop, timeLimit); !error.empty()) {
        return Fail(UPDATE_ERROR_PACKAGE_DOWNLOAD, error);
    }
    std::error_code ec;
    auto sum = update::Sha256OfFile(temp);
    // The sums are compared as text, which works because ParseVersionFile accepts lower-case hex
    // only and Sha256OfFile writes it that way. A file that cannot be read counts as a mismatch.
    if (!sum || *sum != file->sha256) {
        std::filesystem::remove(temp, ec);
        return Fail(UPDATE_ERROR_CHECKSUM, "package checksum does not match the version file");
    }
    update::ApplyOutcome outcome = update::ApplyPackage(temp, dir);
    // The archive goes whether it was applied or refused; a later run downloads it again.
    std::filesystem::remove(temp, ec);
    if (outcome.error != UPDATE_ERROR_NONE) return Fail(outcome.error, outcome.message);
    return {UPDATE_STATUS_DONE, UPDATE_ERROR_NONE, {}, file->versionCode};
}

// Called from a drained closure on the main thread, because it writes the key storage and the
// manager's fields. A failure leaves the stored version keys as they were, so the next run
// compares with the same installed version.
void FinishUpdate(const UpdateResult& result) {
    Manager& m = TheManager();
    m.updateError = result.error;
    if (result.status == UPDATE_STATUS_FAILED) {
        engine::Log("UpdateManager, update failed: " + result.message);
    } else if (result.status == UPDATE_STATUS_TOO_OLD) {
        // The mark hides the installed version from the screens, never from the next update.
        WriteKey(UPDATE_INSTALLED_VERSION_KEY, std::to_string(InstalledVersionCode()));
        // Must follow the write above, which still reads this key. An older install holding only a
        // current code of 125 gets 125 saved as its installed version first; the other way round
        // the mark would have wiped it out.
        WriteKey("current-version-code", std::to_string(UPDATE_TOO_OLD_VERSION_CODE));
    } else if (result.appliedVersion > 0) {
        const std::string version = std::to_string(result.appliedVersion);
        WriteKey(UPDATE_INSTALLED_VERSION_KEY, version);
        WriteKey("downloaded-version-code", version);
        WriteKey("current-version-code", version);
        // Set here because a server that names no total size leaves the percentage at 0 for the
        // whole download.
        m.updatePercent = 100;
        engine::Log("UpdateManager, applied version " + version);
    } else if (ParseCode(ReadKey("current-version-code")) == UPDATE_TOO_OLD_VERSION_CODE) {
        // No longer too old, and nothing newer: the files in use are the installed ones.
        WriteKey("current-version-code", std::to_string(InstalledVersionCode()));
    }
    m.updateStatus = result.status;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public calls

std::chrono::milliseconds BuiltInDownloadTimeLimit() {
    return std::chrono::seconds(MOONSTAR_DOWNLOAD_TIME_LIMIT);
}

std::optional<std::array<unsigned char, 32>> BuiltInUpdatePublicKey() {
    const std::string_view hex = MOONSTAR_UPDATE_PUBKEY;
    std::array<unsigned char, 32> key{};
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium_hex2bin stops at a character that is no hex digit without
    // reporting an error. The length test catches that: 64 digits must give all 32 bytes.
    if (hex.size() != 64 ||
        sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, &end) !=
            0 ||
        length != key.size()) {
        return std::nullopt;
    }
    return key;
}

// Halts both workers and waits for them, so it can block until a request notices its stop flag.
// Outcomes not yet drained are dropped.
void ConfigureUpdateManager(UpdateManagerSettings settings) {
    TheManager().Reset(std::move(settings));
}

void ResetUpdateManager() {
    // Without settings of its own the manager goes back to the engine's directory and key storage.
    TheManager().Reset(std::nullopt);
}

void InitAssetsManager(std::string_view packUrl, std::string_view verUrl) {
    // An update already running keeps the URLs it started with; new ones count from the next
    // DoUpdate.
    Manager& m = TheManager();
    m.packUrl = std::string(packUrl);
    m.verUrl = std::string(verUrl);
}

void DoUpdate() {
    Manager& m = TheManager();
    // Takes in the outcome of a finished run first. Otherwise the status would still say running
    // and the call would be ignored, or the new run would compare with an outdated installed
    // version.
    m.Drain();
    if (m.updateStatus == UPDATE_STATUS_RUNNING) return;
    // The earlier run is over, but its thread stays joinable until it is joined here.
    m.update.Halt();
    m.updatePercent = 0;
    m.updateError = UPDATE_ERROR_NONE;
    if (m.packUrl.empty() || m.verUrl.empty()) {
        m.updateStatus = UPDATE_STATUS_FAILED;
        m.updateError = UPDATE_ERROR_NOT_INITIALISED;
        engine::Log("UpdateManager, update failed: no endpoints");
        return;
    }
    // sodium_init answers 1 when the library is already set up, so only a negative value is a
    // failure.
    if (sodium_init() < 0) {
        m.updateStatus = UPDATE_STATUS_FAILED;
        m.updateError = UPDATE_ERROR_SIGNATURE;
        engine::Log("UpdateManager, update failed: libsodium unavailable");
        return;
    }
    m.updateStatus = UPDATE_STATUS_RUNNING;
    const UpdateManagerSettings settings = m.Settings();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t generation = m.Generation();
    m.update.stop = stop;
    ++m.busy;
    // The captures are copies made on the calling thread. InstalledVersionCode in particular reads
    // the key storage here, so the worker never does.
    m.update.thread =
        std::thread([verUrl = m.verUrl, packUrl = m.packUrl, dir = settings.writableDir,
                     key = settings.publicKey, limit = settings.downloadTimeLimit,
                     installed = InstalledVersionCode(), stop, generation] {
            // Posts only when the whole percentage changes, or the queue would get a closure for
            // each piece of data received. Starting from -1 lets a first 0 through.
            auto progress = [generation, last = -1](int percent) mutable {
                if (percent == last) return;
                last = percent;
                TheManager().Post(generation, [percent] { TheManager().updatePercent = percent; });
            };
            UpdateResult result =
                RunUpdate(verUrl, packUrl, dir, key, installed, limit, *stop, progress);
            TheManager().Post(generation, [result = std::move(result)] { FinishUpdate(result); });
            // Lowered after the result is posted: whoever sees UpdateManagerBusy turn false gets
            // the final status from the next status call.
            --TheManager().busy;
        });
}

int GetUpdateStatus() {
    // Draining comes before the read, so the answer includes what the worker has posted up to now.
    TheManager().Drain();
    return TheManager().updateStatus;
}

int GetUpdatePercent() {
    TheManager().Drain();
    return TheManager().updatePercent;
}

int GetUpdateError() {
    TheManager().Drain();
    return TheManager().updateError;
}

void CurlDownFile(std::string_view url, std::string_view localName) {
    Manager& m = TheManager();
    // Unlike DoUpdate, a new call does not give way to a running download but stops it and takes
    // its place.
    m.down.Halt();
    // The halted worker may have posted its outcome already. Running those closures now keeps them
    // from overwriting the progress and status set below, as the generation number does not change
    // here.
    m.Drain();
    m.downProgress = 0;
    // Checked before the name is joined to the writable directory, so an absolute name or one with
    // ".." cannot lead out of it. A refused name starts no thread.
    if (std::string why = update::CheckLocalName(localName); !why.empty()) {
        engine::Log("CurlDownFile, refused local name: " + why);
        m.downStatus = DOWNFILE_STATUS_FAILED;
        return;
    }
    m.downStatus = DOWNFILE_STATUS_RUNNING;
    const UpdateManagerSettings settings = m.Settings();
    const std::filesystem::path target = settings.writableDir / std::string(localName);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t generation = m.Generation();
    m.down.stop = stop;
    ++m.busy;
    m.down.thread = std::thread([url = std::string(url), target, key = settings.publicKey,
                                 limit = settings.downloadTimeLimit, stop, generation] {
        auto progress = [generation, last = -1](int percent) mutable {
            if (percent == last) return;
            last = percent;
            TheManager().Post(generation, [percent] { TheManager().downProgress = percent; });
        };
        std::filesystem::path temp = target;
        // The download goes to a file beside the target, so the final rename stays within one
        // directory and the target's old content remains until the new file has passed its check.
        temp += kPartSuffix;
        std::string error = HttpGetFile(url, temp, progress, *stop, limit);
        // Runs on the temporary file, which it removes on failure. The percentage can thus stand
        // at 100 while the status is still running.
        if (error.empty()) error = CheckFileSignature(url, temp, key, limit, *stop);
        if (error.empty()) {
            std::error_code ec;
            std::filesystem::rename(temp, target, ec);
            if (ec) {
                error = "cannot rename into " + target.string() + ": " + ec.message();
                // The message is put together first because this call overwrites ec.
                std::filesystem::remove(temp, ec);
            }
        }
        TheManager().Post(generation, [error = std::move(error)] {
            Manager& m = TheManager();
            if (error.empty()) {
                m.downProgress = 100;
                m.downStatus = DOWNFILE_STATUS_DONE;
            } else {
                engine::Log("CurlDownFile, " + error);
                m.downStatus = DOWNFILE_STATUS_FAILED;
            }
        });
        --TheManager().busy;
    });
}

int GetDownFileStatus() {
    TheManager().Drain();
    return TheManager().downStatus;
}

int GetDownFileProgress() {
    TheManager().Drain();
    return TheManager().downProgress;
}

bool UpdateManagerBusy() {
    // Does not drain, so false means the threads are finished with their work, not that their
    // outcomes have reached the status fields.
    return TheManager().busy.load() > 0;
}

void SetStringForKey(std::string_view key, std::string_view value) {
    WriteKey(key, value);
}

// ---------------------------------------------------------------------------------------------
// Update pieces

namespace update {

// Reads "key=value" lines in any order. Lines without '=' and unknown keys are skipped, and of a
// repeated key the last one counts. It checks the form only; the signature is left to
// VerifyVersionFile.
std::optional<VersionFile> ParseVersionFile(std::string_view text) {
    VersionFile file;
    bool haveVersion = false;
    bool haveSum = false;
    bool haveSignature = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        // Splits at the first '=', so the '=' padding at the end of a base64 signature stays in
        // the value.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (key == "version") {
            file.version = std::string(value);
            haveVersion = true;
        } else if (key == "sha256") {
            file.sha256 = std::string(value);
            haveSum = true;
        } else if (key == "signature") {
            file.signature = std::string(value);
            haveSignature = true;
        } else if (key == "min_client") {
            file.minClient = std::string(value);
        }
    }
    if (!haveVersion || !haveSum || !haveSignature) return std::nullopt;
    auto code = ParseCode(file.version);
    // The too-old marker is never a package version.
    if (!code || *code >= UPDATE_TOO_OLD_VERSION_CODE) return std::nullopt;
    file.versionCode = *code;
    // Upper-case digits are refused, because the sum is later compared as text with a lower-case
    // one.
    if (file.sha256.size() != 64 || !IsLowerHex(file.sha256)) return std::nullopt;
    if (file.minClient) {
        // The key is optional, but a present one must be a number: an empty "min_client=" makes
        // the whole file malformed instead of lifting the limit.
        auto minCode = ParseCode(*file.minClient);
        if (!minCode) return std::nullopt;
        file.minClientCode = *minCode;
    }
    return file;
}

// Builds the text that is signed, for writing and verifying alike. It uses the fields as written
// in the file, so version "007" is signed as "007" and not as 7. The min_client line is added only
// when present; taking it out of a file, or changing it, makes the signature fail.
std::string SignedMessage(const VersionFile& file) {
    std::string message(kSignaturePrefix);
    message += file.version;
    message += '\n';
    message += file.sha256;
    if (file.minClient) message += "\nmin_client=" + *file.minClient;
    return message;
}

bool VerifyVersionFile(const VersionFile& file, const std::array<unsigned char, 32>& publicKey) {
    if (sodium_init() < 0) return false;
    unsigned char signature[crypto_sign_BYTES];
    std::size_t length = 0;
    const char* end = nullptr;
    // With an end pointer given, the decoder may stop early and still report success. So the
    // result must be exactly the length of a signature, and the decoder must have reached the end
    // of the text.
    if (sodium_base642bin(signature, sizeof signature, file.signature.data(), file.signature.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != sizeof signature || end != file.signature.data() + file.signature.size()) {
        return false;
    }
    const std::string message = SignedMessage(file);
    return crypto_sign_verify_detached(signature,
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), publicKey.data()) == 0;
}

// The counterpart of ParseVersionFile and VerifyVersionFile. It checks neither the version code
// nor the sum, apart from turning the sum to lower case, so a wrong value shows only when the file
// is parsed.
std::string WriteVersionFile(int versionCode, std::string_view sha256Hex,
                             std::optional<int> minClient,
                             const std::array<unsigned char, 64>& secretKey) {
    VersionFile file;
    file.version = std::to_string(versionCode);
    file.sha256 = Lower(sha256Hex);
    if (minClient) file.minClient = std::to_string(*minClient);
    const std::string message = SignedMessage(file);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secretKey.data());
    std::string base64(sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL),
                       '\0');
    sodium_bin2base64(base64.data(), base64.size(), signature, sizeof signature,
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the terminating zero: 64 signature bytes need 88 characters and a
    // buffer of 89. This cuts the string back to 88, or the zero would end up in the file.
    base64.resize(std::char_traits<char>::length(base64.c_str()));
    std::string text = "version=" + file.version + "\nsha256=" + file.sha256 + "\n";
    if (file.minClient) text += "min_client=" + *file.minClient + "\n";
    text += "signature=" + base64 + "\n";
    return text;
}

std::optional<std::string> Sha256OfFile(const std::filesystem::path& path) {
    if (sodium_init() < 0) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> buffer(64 * 1024);
    // Hashes piece by piece, so a large package is not held in memory. The last read usually comes
    // up short and sets the fail state, yet its bytes count: 150000 bytes are read as 65536, 65536
    // and 18928.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = in.gcount();
        if (n > 0) {
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(n));
        }
    }
    // Reaching the end sets only eof and fail, so bad alone tells a real read error from the
    // normal end.
    if (in.bad()) return std::nullopt;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex);
}

std::string CheckLocalName(std::string_view name) {
    return CheckRelativePath(name);
}

std::string CheckEntryName(std::string_view name) {
    if (std::string why = CheckRelativePath(name); !why.empty()) return why;
    // Folders and endings are compared in lower case, so "Scripts/A.SCRIPT" is accepted like
    // "scripts/a.script". An image under scripts/ is refused.
    const std::string lower = Lower(name);
    if (lower.starts_with("scripts/")) {
        if (EndsWith(lower, ".script")) return {};
        return "only data tables may lie under scripts/";
    }
    for (std::string_view ext : {".png", ".jpg", ".jpeg", ".webp", ".plist"}) {
        if (EndsWith(lower, ext)) return {};
    }
    return "neither a data table nor an image or atlas file";
}

namespace {

constexpr const char* kExtractSuffix = ".updtmp";
constexpr const char* kBackupSuffix = ".updbak";

// Empty when the entry is a plain, unencrypted regular file.
std::string CheckEntryKind(zip_t* archive, zip_uint64_t index, const zip_stat_t& st) {
    const std::string_view name = st.name;
    if (!name.empty() && name.back() == '/') return "directory entry";
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        return "encrypted entry";
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) {
        return "unreadable attributes";
    }
    if (opsys == ZIP_OPSYS_UNIX) {
        // The upper 16 bits hold the Unix mode. Attributes 0xA1FF0000 give mode 0120777, a
        // symbolic link, which is refused. A mode without type bits is let through, as some
        // archivers record none.
        const mode_t mode = static_cast<mode_t>(attributes >> 16);
        if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) return "not a regular file";
    } else if (attributes & 0x10) {  // MS-DOS directory attribute
        return "directory entry";
    }
    return {};
}

// One entry that passed the checks. The temporary file lies in the target's own directory, so
// moving it into place is a rename and not a copy.
struct Planned {
    zip_uint64_t index;
    std::string name;
    std::filesystem::path target;
    std::filesystem::path temp;
};

// The directories an extraction made, so that a failed one can take them away again.
class MadeDirectories {
public:
    // Makes dir and its missing parents, remembering each one made; false when that fails.
    bool Make(const std::filesystem::path& dir) {
        std::error_code ec;
        // An empty path ends the recursion for a relative directory whose parents have run out.
        if (dir.empty() || std::filesystem::is_directory(dir, ec)) return true;
        if (!Make(dir.parent_path())) return false;
        if (!std::filesystem::create_directory(dir, ec) || ec) return false;
        // Parents are made and recorded before their children, so going through the list backwards
        // removes the deepest first. After a failure halfway, those made so far are still listed
        // for RemoveAll.
        made_.push_back(dir);
        return true;
    }
    // Removes the directories made, deepest first; one that still holds a file stays.
    void RemoveAll() {
        std::error_code ec;
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            std::filesystem::remove(*it, ec);
        made_.clear();
    }

private:
    std::vector<std::filesystem::path> made_;
};

// Extracts one entry into its temporary file; NONE on success.
UpdateError ExtractOne(zip_t* archive, const Planned& entry, std::uint64_t size,
                       MadeDirectories& dirs, std::string& why) {
    if (!dirs.Make(entry.temp.parent_path())) {
        why = "cannot make the directory of " + entry.temp.string();
        return UPDATE_ERROR_WRITE;
    }
    // The smart pointer closes the entry on each of the early returns below.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(archive, entry.index, 0),
                                                          zip_fclose);
    if (!in) {
        why = "cannot open entry " + entry.name;
        return UPDATE_ERROR_PACKAGE_CONTENT;
    }
    std::ofstream out(entry.temp, std::ios::binary | std::ios::trunc);
    if (!out) {
        why = "cannot write " + entry.temp.string();
        return UPDATE_ERROR_WRITE;
    }
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        // Also covers damage found late: libzip compares the entry's checksum once its data has
        // been read to the end.
        if (n < 0) {
            why = "damaged entry " + entry.name + ": " + zip_file_strerror(in.get());
            return UPDATE_ERROR_PACKAGE_CONTENT;
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // Tested before the write, so no more than the announced size reaches the disk. The size
        // limits in ApplyPackage were checked against that announced size and hold only because of
        // this.
        if (total > size) {
            why = "entry " + entry.name + " is longer than it says";
            return UPDATE_ERROR_PACKAGE_CONTENT;
        }
        out.write(buffer.data(), static_cast<std::streamsize>(n));
    }
    // Writes in the loop are not tested one by one: a failed one leaves the stream in its fail
    // state, and closing adds any error from the last flush.
    out.close();
    if (!out) {
        why = "cannot write " + entry.temp.string();
        return UPDATE_ERROR_WRITE;
    }
    if (total != size) {
        why = "entry " + entry.name + " is shorter than it says";
        return UPDATE_ERROR_PACKAGE_CONTENT;
    }
    return UPDATE_ERROR_NONE;
}

void RemoveAll(const std::vector<std::filesystem::path>& paths) {
    std::error_code ec;
    for (const auto& path : paths)
        std::filesystem::remove(path, ec);
}

}  // namespace

// Installs a package in three passes: check all entries, extract them to temporary files, then
// swap them in by renaming. Files in use are not touched before the third pass, and a failure in
// any pass undoes what was done so far. It knows nothing of signatures or sums, so the caller has
// to check the archive first.
ApplyOutcome ApplyPackage(const std::filesystem::path& zipPath, const std::filesystem::path& dir) {
    ApplyOutcome outcome;
    auto refuse = [&](UpdateError error, std::string message) {
        outcome.error = error;
        outcome.message = std::move(message);
        outcome.files.clear();
        return outcome;
    };
    int openError = 0;
    // zip_discard closes the archive without writing to it, on each way out of this function.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError), zip_discard);
    if (!archive) return refuse(UPDATE_ERROR_PACKAGE_CONTENT, "not a readable zip archive");
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || static_cast<std::size_t>(count) > kMaxEntries) {
        return refuse(UPDATE_ERROR_PACKAGE_CONTENT, "too many entries");
    }

    // Every entry is checked before any file is written.
    std::vector<Planned> plan;
    std::vector<std::uint64_t> sizes;
    std::set<std::string> seen;
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            return refuse(UPDATE_ERROR_PACKAGE_CONTENT, "unreadable entry");
        }
        const std::string name = st.name;
        if (std::string why = CheckEntryName(name); !why.empty()) {
            return refuse(UPDATE_ERROR_PACKAGE_CONTENT, "refused entry \"" + name + "\": " + why);
        }
        if (std::string why = CheckEntryKind(archive.get(), i, st); !why.empty()) {
            return refuse(UPDATE_ERROR_PACKAGE_CONTENT, "refused entry \"" + name + "\": " + why);
        }
        // Names differing only in case count as duplicates, because on a file system that ignores
        // case "A.png" and "a.png" would be one target.
        if (!seen.insert(Lower(name)).second) {
            return refuse(UPDATE_ERROR_PACKAGE_CONTENT, "duplicate entry \"" + name + "\"");
        }
        total += st.size;
        // Both tests are needed. A huge st.size could wrap the sum around to a small number, but
        // then the limit for a single entry refuses it.
        if (st.size > kMaxEntryBytes || total > kMaxPackageBytes) {
            return refuse(UPDATE_ERROR_PACKAGE_CONTENT, "package too large");
        }
        Planned entry{i, name, dir / name, {}};
        entry.temp = entry.target;
        entry.temp += kExtractSuffix;
        plan.push_back(std::move(entry));
        sizes.push_back(st.size);
    }

    std::vector<std::filesystem::path> temps;
    MadeDirectories dirs;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        // Listed before the extraction, so that a half-written file is removed as well when it
        // fails.
        temps.push_back(plan[k].temp);
        std::string why;
        // Any code but zero counts as failure here, so UPDATE_ERROR_NONE has to stay zero.
        if (UpdateError error = ExtractOne(archive.get(), plan[k], sizes[k], dirs, why)) {
            RemoveAll(temps);
            dirs.RemoveAll();
            return refuse(error, why);
        }
    }

    // Every file is complete: move the old files aside, put the new ones in place, and put the
    // old ones back should any step fail, so that a package is applied whole or not at all.
    std::error_code ec;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> backups;
    std::vector<std::filesystem::path> placed;
    // Undoes the swap in reverse: new files go first, old ones move back to their names, then the
    // leftover temporary files and at last the directories made, which must be empty by then to be
    // removed. Errors on the way are ignored so that the rest is still restored.
    auto rollback = [&](std::string why) {
        std::error_code ignored;
        for (const auto& path : placed)
            std::filesystem::remove(path, ignored);
        for (const auto& [target, backup] : backups) {
            std::filesystem::rename(backup, target, ignored);
        }
        RemoveAll(temps);
        dirs.RemoveAll();
        return refuse(UPDATE_ERROR_WRITE, std::move(why));
    };
    for (const Planned& entry : plan) {
        // Without this a directory would be moved aside like a file, together with all it holds.
        if (std::filesystem::is_directory(entry.target, ec)) {
            return rollback("a directory stands where " + entry.name + " goes");
        }
        if (std::filesystem::exists(entry.target, ec)) {
            std::filesystem::path backup = entry.target;
            backup += kBackupSuffix;
            std::filesystem::rename(entry.target, backup, ec);
            if (ec) return rollback("cannot move aside " + entry.target.string());
            // Recorded only after the rename worked, so the rollback moves back just what was
            // really moved. If the next rename fails, this entry already brings the old file back.
            backups.emplace_back(entry.target, backup);
        }
        std::filesystem::rename(entry.temp, entry.target, ec);
        if (ec) return rollback("cannot rename into " + entry.target.string());
        placed.push_back(entry.target);
    }
    // All new files are in place, so nothing is rolled back from here on. A backup that cannot be
    // deleted stays behind without making the update fail.
    for (const auto& [target, backup] : backups)
        std::filesystem::remove(backup, ec);
    for (const Planned& entry : plan)
        outcome.files.push_back(entry.name);
    return outcome;
}

}  // namespace update
