#pragma once
// Finds the file of an asset name for the drawing code (images, atlases, fonts).
#include <optional>
#include <string>

namespace engine {

// An existing absolute path is used as it stands; a relative name goes through FileUtils'
// search path (updates in the writable directory, then hand-made art in assets/, then the
// generated art in <build>/assets/).
std::optional<std::string> ResolveAssetPath(const std::string& name);

}  // namespace engine
