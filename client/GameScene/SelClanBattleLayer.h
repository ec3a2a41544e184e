#pragma once
// The clan battle screen, exclusive screen GAMELAYER_SELCLANBATTLE: the phase (sign-up, waiting,
// battle, rest) with the one action that fits it and, while waiting, the hours and minutes
// left; the last battle's result (the clan with its emblem and leader, the top killers) and the
// own clan's members with kills; the clan battle log and rules. The teams and targets are chosen
// in popup/ClanBattleJoin and popup/ClanBattleFight; the fights play on the clan battle playback
// screen (GameScene/ChallengeBattleLayer), which takes over when a fight starts while this screen
// is shown and hands back at the fight's result. Each opening asks for the results
// (MSG_CS_FACTIONBATRESINFO).
//
// The waiting countdown is a timer of the screen: it goes on while another screen is shown and
// lowers g_clanBattleLeftTime by one each second; only a redraw of the status stops it.
//
// Node names on the screen root: "statusPanel" (the status image "status", the action button
// "action", the countdown labels "hours" and "minutes" with their units "hoursUnit" and
// "minutesUnit"), "header", "resultPanel" (the emblem "emblem", "clanName", "leaderName", the
// buttons "log" and "rules"), "topTitle" over the list "topList" (rows "top1", "top2", ... in the
// order received) and "clanTitle" over the list "clanList" (rows "member<actorID>"). A row holds
// "head", "name", "level", "killSign", the yellow digits "kills" and the second sign "killUnit".

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Layer;
}

inline constexpr const char* SELCLANBATTLE_COUNTDOWN_KEY = "clanBattleCountdown";
inline constexpr float SELCLANBATTLE_TOP_SHARE = 0.667f;  // of the height left for both lists
inline constexpr int SELCLANBATTLE_LIST_GAP = 20;
inline constexpr float SELCLANBATTLE_UNIT_AFTER_DIGITS = 4.0f;

// The clan of a clan battle result.
struct ClanBattleResultClan {
    std::string name;
    int icon = 0;  // emblem number
    std::string leaderName;
};
// One of the top killers of a clan battle result.
struct ClanBattleTopPlayer {
    int killNum = 0;
    std::string name;
    int icon = 0;  // portrait number
    int level = 0;
};

// Builds the screen on the first call (drawing the status and the own clan from the state) and
// returns the same screen while it lives.
std::shared_ptr<engine::Layer> CreateSelClanBattleLayer();

// Redraws the status from g_clanBattleStatus and g_clanBattleSigned and stops or starts the
// countdown; whether the screen is shown or not.
void ReflushFactionBatStatus();
// Redraws the result panel and the top killers; nothing while the screen is not shown.
void ReflushFactionBatResInfo(const ClanBattleResultClan& clan,
                              const std::vector<ClanBattleTopPlayer>& players);
// Rebuilds the own clan's list: the members of g_selfFactionData with kills, in member order;
// whether the screen is shown or not.
void ReflushClanBattleClanInfo();

// Forgets the screen (it is not removed from its scene). Creates no widget.
void InitSelClanBattleLayerUnit();
