/*
 * Finds files by relative name along an ordered list of directories and reads them whole. Lookups
 * check the name first and then try each directory in turn; the string and byte readers build on
 * that result and pass a failure on as an empty optional. The writable directory is settled on
 * first use and then kept, both for building paths and as the first place searched.
 */
#include "engine/FileUtils.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

FileUtils& FileUtils::instance() {
    static FileUtils* utils = new FileUtils();
    return *utils;
}

namespace {

fs::path defaultWritableDirectory() {
    // A variable that is set but empty counts as unset here and below. The temporary directory is
    // the last resort, when even HOME gives nothing.
    if (const char* dir = std::getenv("MOONSTAR_WRITABLE_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        return fs::path(xdg) / "moonstar";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "share" / "moonstar";
    return fs::temp_directory_path() / "moonstar";
}

}  // namespace

fs::path FileUtils::writableDirectory() {
    // The choice is kept, so later changes to the environment have no effect until reset().
    if (!writable_) writable_ = defaultWritableDirectory();
    std::error_code ec;
    fs::create_directories(*writable_, ec);
    // A failure is only logged and the path is still returned, so the caller meets the problem
    // when it opens a file there.
    if (ec) Log("FileUtils, cannot create the writable directory " + writable_->string());
    return *writable_;
}

std::string FileUtils::getWritablePath() {
    std::string path = writableDirectory().string();
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

void FileUtils::setWritablePath(const fs::path& directory) {
    writable_ = directory;
}

void FileUtils::addSearchPath(const fs::path& directory) {
    extraPaths_.push_back(directory);
}

std::vector<fs::path> FileUtils::searchPaths() {
    std::vector<fs::path> paths;
    // Asking for this directory also creates it, so even a plain lookup can touch the disk.
    paths.push_back(writableDirectory());
    paths.insert(paths.end(), extraPaths_.begin(), extraPaths_.end());
    paths.emplace_back(MOONSTAR_SOURCE_ASSETS);
    paths.emplace_back(MOONSTAR_BUILD_ASSETS);
    return paths;
}

bool FileUtils::isSafeRelativeName(std::string_view name) {
    // An embedded null character is refused because system calls would end the name there and open
    // a different file.
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    const fs::path path{std::string(name)};
    if (path.is_absolute() || path.has_root_path()) return false;
    // Whole components are compared, so "a..b" passes while "a/../b" is refused.
    for (const fs::path& part : path)
        if (part == "..") return false;
    return true;
}

std::optional<fs::path> FileUtils::fullPathForFilename(std::string_view name) {
    if (!isSafeRelativeName(name)) {
        Log("FileUtils, refused file name " + std::string(name));
        return std::nullopt;
    }
    for (const fs::path& dir : searchPaths()) {
        const fs::path candidate = dir / std::string(name);
        std::error_code ec;
        // With the error code this does not throw on a file system error; such a candidate counts
        // as absent and the search goes on.
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

bool FileUtils::isFileExist(std::string_view name) {
    return fullPathForFilename(name).has_value();
}

std::optional<std::string> FileUtils::readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no value, while an empty file gives an empty string, so
    // callers can tell them apart.
    if (!in) return std::nullopt;
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return content;
}

std::optional<std::string> FileUtils::getStringFromFile(std::string_view name) {
    const auto path = fullPathForFilename(name);
    if (!path) return std::nullopt;
    return readWholeFile(*path);
}

std::optional<std::vector<std::uint8_t>> FileUtils::getDataFromFile(std::string_view name) {
    const auto text = getStringFromFile(name);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

void FileUtils::reset() {
    writable_.reset();
    extraPaths_.clear();
}

}  // namespace engine
