#pragma once
// The small information box: a short text with one button on a dark backdrop that takes every
// touch. At most one exists; its button or a touch anywhere on the backdrop removes it.
// Node names: the box "InfoBoxSmall", its button "ok".

#include <memory>
#include <string_view>

namespace engine {
class Layer;
}

// Returns the small information box showing text; if one is already shown, returns it unchanged.
std::shared_ptr<engine::Layer> CreateInfoBoxSmallLayer(std::string_view text);

// Forgets the box (the box itself is not removed from its scene).
void InitInfoBoxSmallUnit();
