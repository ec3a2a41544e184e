#pragma once
// The rename popup: a text field for the new name, a button that draws a random name from the
// name tables, OK and Cancel. A player without a name sends at once; a named player confirms
// first (a rename costs diamonds). On a dark backdrop that closes it; at most one is shown.
// Node names: the popup "ActorRename", its "panel", in the panel "randName", "ok", "cancel";
// the field by its tag.

#include <memory>
#include <string>

namespace engine {
class Layer;
}

inline constexpr int ACTORRENAME_TAG_FIELD = 1;
inline constexpr std::size_t ACTORRENAME_MAX_CHARS = 30;

// The popup; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateActorRenameLayer();
// One word of each of the three name lists, uniformly drawn, joined in list order; empty lists
// give nothing for their word.
std::string RandomActorName();
// Forgets the popup shown. Creates no widget.
void InitActorRenameUnit();
