#include "bridge/EncodeScript.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "bridge/ScriptCodec.h"

namespace {

std::vector<std::filesystem::path> DefaultRoots() {
    return {MOONSTAR_SOURCE_ASSETS, MOONSTAR_BUILD_ASSETS};
}

std::vector<std::filesystem::path>& Roots() {
    static std::vector<std::filesystem::path> roots = DefaultRoots();
    return roots;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::string> EncodeScript(std::string_view path) {
    for (const auto& root : Roots()) {
        const std::filesystem::path file = root / std::filesystem::path(path);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        const auto bytes = ReadWholeFile(file);
        if (!bytes) return std::nullopt;
        return scriptcodec::Decode(*bytes);
    }
    return std::nullopt;
}

void SetScriptSearchRoots(std::vector<std::filesystem::path> roots) {
    Roots() = std::move(roots);
}

void ResetScriptSearchRoots() {
    Roots() = DefaultRoots();
}
