/*
 * Serves stored settings from a map in memory that mirrors one file on disk. The lookups, setters,
 * delete and flush() start with load(), which fills the map on first use and otherwise returns at
 * once, so the code after it can dereference values_. A setter changes the map and then calls
 * flush(), which rewrites the whole map, not just the changed entry, to the path that load()
 * recorded in loadedFrom_.
 */
#include "engine/UserDefault.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "UserDefault.json";

// The whole text must be the number: "42" and "-7" parse, while "42px" stops before the end, " 42"
// and "+42" fail at the first character, and a value outside the range of int gives an error code.
std::optional<int> parseInteger(const std::string& text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// write() may take only part of the data, so the loop goes on from where it stopped: if 4096 of
// 10000 bytes are taken, the next call offers the remaining 5904.
bool writeAll(int fd, const std::string& data) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            // A signal arrived before anything was written, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces `path` with `data` so that readers see the old or the new content, never a mix.
bool writeFileAtomically(const fs::path& path, const std::string& data) {
    const fs::path temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close() stands first so the descriptor is released even after a failed write; the rename is
    // reached only once the data is written, synced and closed.
    if (::close(fd) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

UserDefault& UserDefault::instance() {
    static UserDefault* storage = new UserDefault();
    return *storage;
}

fs::path UserDefault::filePath() {
    return fs::path(FileUtils::instance().getWritablePath()) / kFileName;
}

void UserDefault::purge() {
    values_.reset();
    loadedFrom_.clear();
}

void UserDefault::load() {
    const fs::path path = filePath();
    if (values_ && loadedFrom_ == path) return;
    // The map exists from here on, so the early returns below leave it empty rather than unset,
    // and later accesses do not read the file again.
    values_.emplace();
    loadedFrom_ = path;

    std::error_code ec;
    if (!fs::exists(path, ec)) return;  // nothing stored yet
    const std::optional<std::string> text = FileUtils::readWholeFile(path);
    nlohmann::json doc;
    bool corrupt = !text.has_value();
    if (text) {
        doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
        corrupt = doc.is_discarded() || !doc.is_object();
    }
    if (corrupt) {
        Log("UserDefault, unreadable or corrupt " + path.string() + ", starting empty");
        // Keep the damaged file for inspection instead of overwriting it on the next write.
        const fs::path aside = path.string() + ".corrupt";
        fs::rename(path, aside, ec);
        return;
    }
    for (const auto& [key, value] : doc.items()) {
        // Only strings and integers that fit an int enter the map. Others, such as 1.5, true or
        // 3000000000, are left out, so the next flush() drops them from the file too.
        if (value.is_string()) {
            (*values_)[key] = value.get<std::string>();
        } else if (value.is_number_integer() &&
                   value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<int>::max()) {
            (*values_)[key] = static_cast<int>(value.get<std::int64_t>());
        } else {
            Log("UserDefault, ignored value of key " + key);
        }
    }
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    load();
    const auto it = values_->find(key);
    if (it == values_->end()) return defaultValue;
    if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::to_string(std::get<int>(it->second));
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    load();
    (*values_)[key] = value;
    flush();
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    load();
    const auto it = values_->find(key);
    if (it == values_->end()) return defaultValue;
    if (const auto* number = std::get_if<int>(&it->second)) return *number;
    return parseInteger(std::get<std::string>(it->second)).value_or(defaultValue);
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    load();
    (*values_)[key] = value;
    flush();
}

bool UserDefault::hasKey(const std::string& key) {
    load();
    return values_->contains(key);
}

void UserDefault::deleteValueForKey(const std::string& key) {
    load();
    if (values_->erase(key) > 0) flush();
}

bool UserDefault::flush() {
    load();
    // Starts as an explicit object so that an empty map is written as {}. A default json value
    // would be written as null, which load() treats as corrupt.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : *values_) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            doc[key] = *text;
        } else {
            doc[key] = std::get<int>(value);
        }
    }
    // Replace invalid UTF-8 rather than failing: the value is kept as far as it can be.
    const std::string data = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!writeFileAtomically(loadedFrom_, data)) {
        Log("UserDefault, cannot write " + loadedFrom_.string() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace engine
