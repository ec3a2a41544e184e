/*
 * Finds an encoded data file, reads it whole and decodes it, with a process-wide folder list
 * deciding whether the engine's search paths or the caller's folders are used.
 */
#include "bridge/EncodeScript.h"

#include <system_error>

#include "engine/FileUtils.h"
#include "game/ScriptCodec.h"

namespace {

// Folders that replace the engine's search paths while set.
std::optional<std::vector<std::filesystem::path>>& OverrideRoots() {
    static std::optional<std::vector<std::filesystem::path>> roots;
    return roots;
}

std::optional<std::filesystem::path> FindScript(std::string_view path) {
    if (!OverrideRoots()) return engine::FileUtils::instance().fullPathForFilename(path);
    // Checked before the join, because an absolute name joined to a root with / would replace that
    // root.
    if (!engine::FileUtils::isSafeRelativeName(path)) return std::nullopt;
    for (const auto& root : *OverrideRoots()) {
        const std::filesystem::path file = root / std::filesystem::path(path);
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> EncodeScript(std::string_view path) {
    const auto file = FindScript(path);
    if (!file) return std::nullopt;
    const auto bytes = engine::FileUtils::readWholeFile(*file);
    if (!bytes) return std::nullopt;
    return scriptcodec::Decode(*bytes);
}

void SetScriptSearchRoots(std::vector<std::filesystem::path> roots) {
    // An empty list still counts as set: EncodeScript then finds nothing until the roots are
    // changed or reset.
    OverrideRoots() = std::move(roots);
}

void ResetScriptSearchRoots() {
    OverrideRoots().reset();
}
