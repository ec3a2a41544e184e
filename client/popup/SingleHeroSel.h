#pragma once
// The single hero popup: every owned hero, strongest first, five to a row 110 units apart, as
// hero cells. Touching a hero calls the opener's function with its ID and closes the popup; a
// touch of the backdrop closes it without a call. Each call builds a new popup, which the caller
// adds above the screens. Node names: the popup "SingleHeroSel", its panel "panel", the cells
// "hero<ID>" in the panel.

#include <functional>
#include <memory>

namespace engine {
class Layer;
}

inline constexpr float SINGLEHEROSEL_STEP = 110.0f;

std::shared_ptr<engine::Layer> CreateSingleHeroSelLayer(std::function<void(int heroID)> onChoose);
