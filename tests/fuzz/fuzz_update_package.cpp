// libFuzzer target over the checks an update package passes before any file is written: the
// entry names and kinds, sizes and duplicates, and the whole-or-nothing extraction.
//   scripts/fuzz 60 fuzz_update_package
//
// Input: the bytes of update.zip, applied to an empty scratch directory; every text between
// zero bytes is also checked as an entry name. Checks: no crash and no sanitizer finding; an
// accepted name is relative, without ".", ".." or empty components, backslashes, colons or
// control characters; a refused package leaves the directory empty (no file, no directory); an
// applied one wrote exactly the entries it names, inside the directory, and nothing else.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "bridge/UpdateManager.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckAcceptedName(std::string_view name) {
    Check(!name.empty() && name.front() != '/');
    Check(name.find('\\') == std::string_view::npos && name.find(':') == std::string_view::npos);
    for (char c : name)
        Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        const std::string_view part = name.substr(start, slash - start);
        Check(!part.empty() && part != "." && part != "..");
        start = slash + 1;
    }
}

// Every entry under dir (files and directories), relative to it.
std::set<std::string> Contents(const std::filesystem::path& dir) {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        out.insert(std::filesystem::relative(entry.path(), dir).generic_string());
    return out;
}

const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("moonstar-fuzz-package-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view name = bytes.substr(start, end - start);
        if (update::CheckEntryName(name).empty()) CheckAcceptedName(name);
        start = end + 1;
    }

    const std::filesystem::path zip = Scratch() / "update.zip";
    const std::filesystem::path dir = Scratch() / "writable";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(zip, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
    const update::ApplyOutcome outcome = update::ApplyPackage(zip, dir);
    const std::set<std::string> contents = Contents(dir);
    if (outcome.error != UPDATE_ERROR_NONE) {
        Check(contents.empty());
        Check(outcome.files.empty());
    } else {
        std::set<std::string> expected;
        for (const std::string& file : outcome.files) {
            CheckAcceptedName(file);
            // The file and every directory above it.
            for (std::filesystem::path p = file; !p.empty(); p = p.parent_path())
                expected.insert(p.generic_string());
        }
        Check(contents == expected);
    }
    return 0;
}
