#pragma once
// The arena screen, exclusive screen GAMELAYER_SELARENA: the title bar, the arena team row (five
// hero cells, the team button and the team's strength in blue digits), the player's rank (or the
// no-rank image) with the challenges left, the ranking, honour shop, refresh and buy-chance
// buttons, and the three opponents the server offers, each on an opponent card with its fight
// button. What it shows comes from the server's arena messages; the screen sends only requests.
//
// Tags (and node names) on the screen root: 1 "title", 2 "team" (hero cells 1 to 5, the team
// button 6 "teamBtn", the strength digits 7 "strength"), 3 "rank" (the rank digits), 4 "noRank",
// 5 "count", 6 "rankList", 7 "shop", 8 "refresh", 9 "buy", 10 to 12 "enemy1" to "enemy3" (the
// opponent cards, each with its fight button SELARENA_CARD_FIGHT "fight").
//
// An opponent card (also the rows of the ranking popup): 1 "head", 2 "name", 3 "rank", 4 "level",
// 5 "strength", 6 "heroes" (small portraits tagged 1 to 5, hidden for hero ID 0).

#include <memory>
#include <string>

#include "client/maindef.h"

namespace engine {
class Layer;
class Node;
namespace ui {
class Panel;
}
}  // namespace engine

inline constexpr int SELARENA_TAG_TITLE = 1;
inline constexpr int SELARENA_TAG_TEAM = 2;
inline constexpr int SELARENA_TAG_RANK = 3;
inline constexpr int SELARENA_TAG_NORANK = 4;
inline constexpr int SELARENA_TAG_COUNT = 5;
inline constexpr int SELARENA_TAG_RANKLIST = 6;
inline constexpr int SELARENA_TAG_SHOP = 7;
inline constexpr int SELARENA_TAG_REFRESH = 8;
inline constexpr int SELARENA_TAG_BUY = 9;
inline constexpr int SELARENA_TAG_ENEMY1 = 10;  // 10, 11, 12
inline constexpr int SELARENA_TEAM_BUTTON = 6;
inline constexpr int SELARENA_TEAM_STRENGTH = 7;
inline constexpr int SELARENA_CARD_HEAD = 1;
inline constexpr int SELARENA_CARD_NAME = 2;
inline constexpr int SELARENA_CARD_RANK = 3;
inline constexpr int SELARENA_CARD_LEVEL = 4;
inline constexpr int SELARENA_CARD_STRENGTH = 5;
inline constexpr int SELARENA_CARD_HEROES = 6;
inline constexpr int SELARENA_CARD_FIGHT = 7;

// The price in diamonds the buy-chance question names.
inline constexpr int ARENA_CHANCE_PRICE = 50;
// Ranks above this one mean the player is not on the ladder.
inline constexpr int ARENA_LAST_RANK = 10000;
// The level from which the top 20 may be looked at.
inline constexpr int ARENA_RANKLIST_LEVEL = 300;

// Builds the screen on the first call and returns the same screen while it lives.
std::shared_ptr<engine::Layer> CreateSelArenaLayer();

// Redraws the arena team from g_curArenaHero.
void UpdateArenaHero();
// Redraws the own rank and the three opponents.
void UpdateArenaInfo(const ArenaData& data);
// Redraws the challenges-left line from g_fightArenaLeftNum.
void UpdateFightArenaNum();

// What an opponent card shows.
struct ArenaOpponentView {
    int rank = 0;
    std::string name;
    int icon = 0;
    int level = 0;
    int strength = 0;
    Team heroes{};
};
// An empty opponent card of the arena (size ARENA_CARD_SIZE, anchored at its centre).
std::shared_ptr<engine::ui::Panel> CreateArenaOpponentCard();
void SetArenaOpponentCard(engine::Node& card, const ArenaOpponentView& view);
inline constexpr float ARENA_CARD_WIDTH = 600.0f;
inline constexpr float ARENA_CARD_HEIGHT = 140.0f;

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitSelArenaLayerUnit();
