#pragma once
// The player profile popup: the portrait, the name, the user ID and the level, with buttons to
// rename (popup/ActorRename) and to change the portrait (popup/ActorChangeHead), which open
// above it. On a dark backdrop that closes it; at most one is shown.
// Node names: the popup "ActorInfo", its "panel", in the panel the buttons "changeName",
// "changeHead" and "close"; the portrait, name and rich text by their tags.

#include <memory>

namespace engine {
class Layer;
}

// Tags inside the panel.
inline constexpr int ACTORINFO_TAG_HEAD = 1;
inline constexpr int ACTORINFO_TAG_NAME = 2;
inline constexpr int ACTORINFO_TAG_INFO = 3;

// The popup; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateActorInfoLayer();
// Shows the account's portrait, name, ID and level and the name badge again; nothing while the
// popup is not shown. The account handlers call it.
void UpdateActorInfoLayer();
// Forgets the popup shown. Creates no widget.
void InitActorInfoUnit();
