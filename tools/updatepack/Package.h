#pragma once
// Making the update files: update.zip from asset files, and the signed ver.txt that names it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/updatepack/KeyFiles.h"

namespace updatepack {

// Writes zipPath holding the files, each named by its path relative to root (which becomes the
// entry name). Every name must be one the client accepts. Returns the error, empty on success.
std::string BuildZip(const std::filesystem::path& zipPath, const std::filesystem::path& root,
                     const std::vector<std::string>& names);

// Writes verPath: the version, the checksum of zipPath and the signature made with key.
// Returns the error, empty on success.
std::string WriteVersionFileFor(const std::filesystem::path& zipPath,
                                const std::filesystem::path& verPath, int version,
                                std::optional<int> minClient, const SecretKey& key);

}  // namespace updatepack
