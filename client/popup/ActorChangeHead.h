#pragma once
// The portrait popup: the current portrait and, in a scrolling grid four to a row, the portrait
// of every owned hero; a tap takes that portrait (MSG_CS_SETFACE with the hero's portrait
// number) and closes the popup. On a dark backdrop that closes it; at most one is shown.
// Node names: the popup "ActorChangeHead", its "panel", in the panel "current" and the scroll
// view "heads", whose cells are tagged with the hero ID.

#include <memory>

namespace engine {
class Layer;
}

inline constexpr float ACTORCHANGEHEAD_CELL_STEP = 107.0f;
inline constexpr int ACTORCHANGEHEAD_COLUMNS = 4;

// The popup; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateActorChangeHeadLayer();
// Forgets the popup shown. Creates no widget.
void InitActorChangeHeadUnit();
