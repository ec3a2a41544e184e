#pragma once
// Data-file access for the game: the plain text of one of the encoded data files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plain text of a data file such as "scripts/Goods.script", looked up along the engine's
// file search paths (the writable directory first, so that an update replaces a shipped file;
// then the source and the generated assets). The first file found is the one used. Nothing
// when no file is found, it cannot be read, or it is not an undamaged encoded data file.
std::optional<std::string> EncodeScript(std::string_view path);

// Makes EncodeScript search only these folders, in order, instead of the engine's search
// paths (for tests and tools that bring their own data).
void SetScriptSearchRoots(std::vector<std::filesystem::path> roots);
// Back to the engine's search paths.
void ResetScriptSearchRoots();
