// scriptenc: encodes a data table into the form the game reads from "scripts/".
//
//   scriptenc INPUT OUTPUT     encode INPUT (plain text) into OUTPUT
//   scriptenc -d INPUT OUTPUT  decode INPUT back into plain text (fails on a damaged file)
//
// The format is described in docs/datafiles.md.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "game/ScriptCodec.h"

namespace {

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Write beside the target and rename, so that an interrupted run leaves no half file.
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

int Usage() {
    std::fprintf(stderr, "usage: scriptenc [-d] INPUT OUTPUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool decode = false;
    int first = 1;
    if (argc > 1 && std::string_view(argv[1]) == "-d") {
        decode = true;
        first = 2;
    }
    if (argc - first != 2) return Usage();
    const std::filesystem::path input = argv[first];
    const std::filesystem::path output = argv[first + 1];

    const auto bytes = ReadFile(input);
    if (!bytes) {
        std::fprintf(stderr, "scriptenc: cannot read %s\n", input.c_str());
        return 1;
    }
    std::string result;
    if (decode) {
        auto plain = scriptcodec::Decode(*bytes);
        if (!plain) {
            std::fprintf(stderr, "scriptenc: %s is not an undamaged data file\n", input.c_str());
            return 1;
        }
        result = std::move(*plain);
    } else {
        result = scriptcodec::Encode(*bytes);
    }
    if (!WriteFile(output, result)) {
        std::fprintf(stderr, "scriptenc: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
