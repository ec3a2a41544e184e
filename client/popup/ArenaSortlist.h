#pragma once
// The arena's ranking popup: the top 20 of the ladder from g_arenaSortlistData as opponent cards
// in a scrolling list, entry n with rank number n. A touch on the dimmed backdrop closes it and,
// while the arena battle screen is shown, shows the arena screen again. No buttons.
// Node names: the popup "ArenaSortlist", its list "list" (an engine::ui::CellGrid).

#include <memory>

namespace engine {
class Layer;
}

// Opens the popup on the list received; while one is shown, returns that one.
std::shared_ptr<engine::Layer> CreateArenaSortlistLayer();

// Forgets the popup shown. Creates no widget.
void InitArenaSortlistUnit();
