#pragma once
// Files: the writable directory, the search paths and whole-file reads.
//
// Writable directory: set with setWritablePath, else the environment variable
// MOONSTAR_WRITABLE_DIR, else $XDG_DATA_HOME/moonstar, else ~/.local/share/moonstar. It is
// created when first asked for. getWritablePath() ends with '/'.
//
// Search paths, in order: the writable directory (files updated there replace the shipped
// ones), extra paths added with addSearchPath, the source assets, the generated assets.
// Names looked up through the search paths are relative: an empty name, an absolute name or
// one with a ".." component is refused (and logged), so a name from outside can never reach a
// file outside those folders. readWholeFile takes any path the program itself composed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils& instance();

    std::string getWritablePath();
    void setWritablePath(const std::filesystem::path& directory);

    void addSearchPath(const std::filesystem::path& directory);
    std::vector<std::filesystem::path> searchPaths();

    // The first existing regular file of that name along the search paths.
    std::optional<std::filesystem::path> fullPathForFilename(std::string_view name);
    bool isFileExist(std::string_view name);
    std::optional<std::vector<std::uint8_t>> getDataFromFile(std::string_view name);
    std::optional<std::string> getStringFromFile(std::string_view name);

    static std::optional<std::string> readWholeFile(const std::filesystem::path& path);
    static bool isSafeRelativeName(std::string_view name);

    // Forgets the set writable directory and the extra search paths (used between tests).
    void reset();

private:
    FileUtils() = default;
    std::filesystem::path writableDirectory();

    std::optional<std::filesystem::path> writable_;
    std::vector<std::filesystem::path> extraPaths_;
};

}  // namespace engine
