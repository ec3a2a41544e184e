#pragma once
// Data-file access for the game: the plain text of one of the encoded data files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plain text of a data file such as "scripts/Goods.script", looked up in the asset search
// roots (first match wins). Nothing when no root holds the file, it cannot be read, or it is
// not an undamaged encoded data file.
std::optional<std::string> EncodeScript(std::string_view path);

// Replaces the roots EncodeScript searches, in order. By default: the source asset folder, then
// the build's generated assets (MOONSTAR_SOURCE_ASSETS, MOONSTAR_BUILD_ASSETS).
void SetScriptSearchRoots(std::vector<std::filesystem::path> roots);
// Back to the default roots.
void ResetScriptSearchRoots();
