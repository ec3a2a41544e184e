#pragma once
// The prize sharing popup, the leader's: the member's name as title, two amount fields of at
// most 10 characters (diamonds above, gold below, labelled by the artwork) and OK, which sends
// MSG_CS_FENPEIPRIZE with the member's actor ID and both amounts and closes the popup. A field
// whose text is not a number sends 0; the clan's funds are the server's to check. On a dark
// backdrop that closes it; at most one is shown.
//
// Node names: root "ClanPrize"; its "panel" holds "title", the fields (tags below) and "ok".

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Layer;
}

inline constexpr int CLANPRIZE_TAG_UPPER = 1;
inline constexpr int CLANPRIZE_TAG_LOWER = 2;
inline constexpr std::size_t CLANPRIZE_MAX_CHARS = 10;

// The popup for the member; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateClanPrizeLayer(int actorID, const std::string& name);

// The amount a field's text stands for: the whole text read as a decimal number, 0 when it is
// not one or does not fit.
int PrizeAmountOf(std::string_view text);

// Forgets the popup shown. Creates no widget.
void InitClanPrizeUnit();
