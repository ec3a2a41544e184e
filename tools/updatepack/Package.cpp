/*
 * Packs asset files into a zip archive with libzip, then writes the signed version text that
 * carries the archive's checksum. The checksum is taken from the file on disk, so the archive must
 * be finished first, and a changed archive needs a new version file. Both functions report failure
 * as a text and success as an empty string.
 */
#include "tools/updatepack/Package.h"

#include <zip.h>

#include <fstream>
#include <memory>

#include "bridge/UpdateManager.h"

namespace updatepack {

std::string BuildZip(const std::filesystem::path& zipPath, const std::filesystem::path& root,
                     const std::vector<std::string>& names) {
    if (names.empty()) return "no files to pack";
    // All names are checked before the old archive is removed, so a bad list leaves it untouched.
    for (const std::string& name : names) {
        if (std::string why = update::CheckEntryName(name); !why.empty()) {
            return "\"" + name + "\" cannot be packed: " + why;
        }
        if (!std::filesystem::is_regular_file(root / name)) {
            return "\"" + (root / name).string() + "\" is not a regular file";
        }
    }
    std::error_code ec;
    // ZIP_EXCL makes zip_open fail on an existing file, so an older archive has to go first.
    std::filesystem::remove(zipPath, ec);
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive) return "cannot create " + zipPath.string();
    for (const std::string& name : names) {
        const std::string source = (root / name).string();
        zip_source_t* file = zip_source_file(archive, source.c_str(), 0, -1);
        if (!file) {
            zip_discard(archive);
            return "cannot read " + source;
        }
        const zip_int64_t index = zip_file_add(archive, name.c_str(), file, ZIP_FL_ENC_UTF_8);
        // A successful add hands the source to the archive; only after a failed one must it be
        // freed here.
        if (index < 0) {
            zip_source_free(file);
            zip_discard(archive);
            return "cannot add " + name;
        }
        // Plain regular files, readable by everyone.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, (0100644u) << 16);
    }
    // libzip reads the source files during this call, so they must stay in place until then. A
    // failed close leaves the archive open, hence the discard, made after the error text is
    // copied.
    if (zip_close(archive) != 0) {
        std::string why = zip_strerror(archive);
        zip_discard(archive);
        return "cannot write " + zipPath.string() + ": " + why;
    }
    return {};
}

std::string WriteVersionFileFor(const std::filesystem::path& zipPath,
                                const std::filesystem::path& verPath, int version,
                                std::optional<int> minClient, const SecretKey& key) {
    auto sum = update::Sha256OfFile(zipPath);
    if (!sum) return "cannot read " + zipPath.string();
    const std::string text = update::WriteVersionFile(version, *sum, minClient, key);
    std::ofstream out(verPath, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the test below also catches a late write failure.
    out.close();
    if (!out) return "cannot write " + verPath.string();
    return {};
}

}  // namespace updatepack
