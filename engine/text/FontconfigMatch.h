#pragma once
// Font lookup through fontconfig. Kept apart from the font library so that the art generator,
// which builds before the engine, can compile it in as well.
#include <optional>
#include <string>

namespace engine {

// Finds a font file through fontconfig for a pattern such as "sans:lang=zh-cn".
std::optional<std::string> FontconfigMatch(const std::string& pattern);

}  // namespace engine
