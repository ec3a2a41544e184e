#pragma once
// The gift code popup: a field for the code, paste (from the clipboard), use (sends the code;
// the popup stays) and close. On a dark backdrop that closes it; at most one is shown.
// Node names: the popup "UseCdkey", its "panel", in the panel "close", "paste", "use"; the
// field by its tag.

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int USECDKEY_TAG_FIELD = 1;
inline constexpr std::size_t USECDKEY_MAX_CHARS = 60;

// The popup; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateUseCdkeyLayer();
// Forgets the popup shown. Creates no widget.
void InitUseCdkeyUnit();
