#pragma once
// Persistent key-value storage: texts and integers by key, kept in the writable directory as
// one JSON object ("UserDefault.json"; each value a JSON string or integer).
//
// Every change is written at once, atomically: the new content goes to a temporary file in the
// same folder, is flushed to the disk (fsync) and then renamed over the old file, so a crash
// in the middle of a write leaves either the old or the new content, never a torn file.
// An unreadable or corrupt file is logged, moved aside (".corrupt") and treated as empty.
//
// Texts and integers share one key space: getIntegerForKey reads a stored decimal text as its
// number, and getStringForKey gives an integer as decimal text, so values written as text by
// one part of the game can be read as numbers by another.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class UserDefault {
public:
    static UserDefault& instance();

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    void setStringForKey(const std::string& key, const std::string& value);
    // The stored integer, or a stored text that is exactly a decimal integer; else the default.
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    void setIntegerForKey(const std::string& key, int value);
    bool hasKey(const std::string& key);
    void deleteValueForKey(const std::string& key);

    // Writes the current content (done after every change); false when the write failed.
    bool flush();
    std::filesystem::path filePath();

    // Forgets what was loaded; the next access reads the file again (used between tests).
    void purge();

private:
    using Value = std::variant<std::string, int>;
    UserDefault() = default;
    void load();

    std::optional<std::map<std::string, Value>> values_;
    std::filesystem::path loadedFrom_;
};

}  // namespace engine
