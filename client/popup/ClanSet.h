#pragma once
// The clan settings popup, the leader's: the description field (at most 20 characters, filled
// with the clan's description), the emblem preview with its change button, and OK, which sends
// MSG_CS_SETFACTIONINFO with the chosen emblem and the description as typed (an empty one
// included) and closes the popup. The clan home shows the new values only when the server sends
// the clan again. On a dark backdrop that closes it; at most one is shown.
//
// Node names: root "ClanSet"; its "panel" holds "title", the field (tag CLANSET_TAG_DESC), the
// framed preview "iconFrame" (its image "emblem"), "changeIcon", which opens the emblem chooser,
// and "ok".

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int CLANSET_TAG_DESC = 1;
inline constexpr std::size_t CLANSET_DESC_MAX_CHARS = 20;

// The popup, starting from the clan's emblem and description; while one is shown, returns it.
std::shared_ptr<engine::Layer> CreateClanSetLayer();

// Forgets the popup shown and its chosen emblem. Creates no widget.
void InitClanSetUnit();
