#include "engine/render/AssetPath.h"

#include <filesystem>

#include "engine/FileUtils.h"

namespace engine {

std::optional<std::string> ResolveAssetPath(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty()) return std::nullopt;
    // Paths the program composed itself (a pinned font, a test's atlas) are taken as they are.
    fs::path p(name);
    if (p.is_absolute()) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return name;
        return std::nullopt;
    }
    auto found = FileUtils::instance().fullPathForFilename(name);
    if (!found) return std::nullopt;
    return found->string();
}

}  // namespace engine
