#include "engine/render/AssetPath.h"

#include <filesystem>

namespace engine {

std::optional<std::string> ResolveAssetPath(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty()) return std::nullopt;
    fs::path p(name);
    std::error_code ec;
    if (p.is_absolute()) {
        if (fs::is_regular_file(p, ec)) return name;
        return std::nullopt;
    }
    for (const auto& part : p)
        if (part == "..") return std::nullopt;
    for (const char* root : {MOONSTAR_SOURCE_ASSETS, MOONSTAR_BUILD_ASSETS}) {
        fs::path candidate = fs::path(root) / p;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return std::nullopt;
}

}  // namespace engine
