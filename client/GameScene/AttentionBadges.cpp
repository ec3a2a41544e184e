/*
 * Derives badge states from the global hero, bag, goods and actor records and puts them on the
 * widgets that can be reached at that moment. The small finders turn a screen and a tag into a
 * widget pointer or null, and PlaceRedSign ignores null, so a rule need not know which screens are
 * open. Equipment tips are recomputed in full by a delayed check, while the map and name rules
 * keep a flag and touch their badges only when it flips. The team rules hold no state of their own
 * and place their badges again on each run.
 */
#include "client/GameScene/AttentionBadges.h"

#include <string_view>

#include "bridge/RichText.h"
#include "client/GameScene/ClanLayer.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/HeroLayer.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/MainUILayer.h"
#include "client/GameScene/SelBossLayer.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/HeroStats.h"
#include "client/popup/InfoBoxBig.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "game/Combine.h"
#include "protocol/MessageIds.h"

namespace {

constexpr int kSlotWorn = 0;
constexpr int kSlotHeld = 1;
constexpr int kSlotHeldTooHigh = 2;
constexpr int kSlotCombinable = 3;
constexpr int kSlotCombinableTooHigh = 4;
constexpr int kSlotNone = 5;

constexpr engine::Color3B kNewbieWhite{255, 255, 255};
constexpr engine::Color3B kNewbieRed{255, 50, 50};
constexpr engine::Color3B kNewbieGreen{50, 255, 50};
constexpr engine::Color3B kNewbieMagenta{255, 50, 255};
constexpr int kNewbieTitleSize = 32;
constexpr int kNewbieTextSize = 24;

// The pointer is borrowed from the scene tree, which owns the widget. Use it at once and do not
// store it, since closing the screen may destroy the widget.
engine::Node* IdleScreenWidget(int tag) {
    if (!gameScene) return nullptr;
    const auto screen = gameScene->getChildByTag(GAMELAYER_IDLEBATTLE);
    return screen ? screen->getChildByTag(tag).get() : nullptr;
}

engine::Node* BossTeamButton() {
    if (!gameScene) return nullptr;
    const auto screen = gameScene->getChildByTag(GAMELAYER_SELBOSS);
    const auto team = screen ? screen->getChildByTag(SELBOSS_TAG_TEAM) : nullptr;
    return team ? team->getChildByTag(SELBOSS_TEAM_BUTTON).get() : nullptr;
}

engine::Node* MainScreenName() {
    if (!gameScene) return nullptr;
    const auto screen = gameScene->getChildByTag(GAMELAYER_MAINUI);
    const auto bar = screen ? screen->getChildByTag(MAINUI_TAG_TOPBAR) : nullptr;
    return bar ? bar->getChildByTag(MAINUI_TOP_NAME).get() : nullptr;
}

void LogLine(const char* line) {
    engine::Log(line);
}

int SlotStatus(const HeroData& hero, int goodsID) {
    const auto info = g_goodsInfo.find(goodsID);
    // Goods without a table entry or without a required level count as level 0, so they can be
    // worn by a hero of any level.
    const int needLv = info != g_goodsInfo.end() ? info->second.needLv.value_or(0) : 0;
    const bool levelReached = hero.level >= needLv;
    // The bag is checked before combining, so an item that is both held and combinable reports as
    // held. A level 10 hero with a held item that needs level 20 gets 2.
    if (g_packageData.contains(goodsID)) return levelReached ? kSlotHeld : kSlotHeldTooHigh;
    // CanCombine needs somewhere to write its list; only its yes or no answer matters here, and
    // the list is dropped.
    game::UsedGoods used;
    if (game::CanCombine(g_goodsInfo, g_packageData, goodsID, 1, used, LogLine))
        return levelReached ? kSlotCombinable : kSlotCombinableTooHigh;
    return kSlotNone;
}

bool HasEquipTip(const std::array<int, 6>& states) {
    // Only states 1 and 3 raise a sign, because the hero can act on them now; items above the
    // hero's level stay quiet.
    for (int state : states)
        if (state == kSlotHeld || state == kSlotCombinable) return true;
    return false;
}

// A newbie flag follows its rule: 1 once the rule holds, 0 once it no longer does. True when the
// flag changed; only then do its badges move.
bool FollowNewbieRule(int& flag, bool holds) {
    // With the flag at 0, a first call where the rule holds sets 1 and returns true; a second such
    // call returns false, so the badges are not placed twice.
    if (holds && flag == 0) {
        flag = 1;
    } else if (!holds && flag > 0) {
        flag = 0;
    } else {
        return false;
    }
    return true;
}

}  // namespace

void PlaceRedSign(int key, bool show, engine::Node* widget) {
    if (!widget) return;
    const engine::Size size = widget->contentSize();
    UpdateRedSign(key, show, widget, {size.width, size.height});
}

engine::Node* BottomMenuButton(int screenID) {
    return gameMenuLayer ? gameMenuLayer->getChildByTag(screenID).get() : nullptr;
}

std::array<int, 6> EquipTipStatusOf(int heroID) {
    // Starts with 0 in each slot, which is also the answer for a hero that is not owned or has no
    // table entry for its rank, so neither raises a tip.
    std::array<int, 6> states{};
    const auto hero = g_heroData.find(heroID);
    if (hero == g_heroData.end() || hero->second.level <= 0) return states;
    // The wanted equipment depends on hero and rank together, and its slot order must match that
    // of hasEquip, as one index reads both.
    const auto equipment = g_jinjieInfo.find(tables::JinJieKey(heroID, hero->second.rank));
    if (equipment == g_jinjieInfo.end()) return states;
    for (std::size_t slot = 0; slot < states.size(); ++slot) {
        if (hero->second.hasEquip[slot] != 0) continue;
        states[slot] = SlotStatus(hero->second, equipment->second[slot]);
        if (states[slot] == kSlotWorn) states[slot] = kSlotNone;
    }
    return states;
}

void CheckEquipTips() {
    bool anyTip = false;
    for (const auto& [heroID, hero] : g_heroData) {
        if (hero.level <= 0) continue;
        const std::array<int, 6> states = EquipTipStatusOf(heroID);
        g_heroEquipTipStatus[heroID] = states;
        const bool tip = HasEquipTip(states);
        // The tip is computed before it is merged, so each owned hero's cell is updated even after
        // an earlier hero has already set anyTip.
        anyTip = anyTip || tip;
        PlaceRedSign(MSG_SC_HEROEQUIP, tip, GetHeroLayerCell(heroID));
    }
    // Runs after the loop, when g_heroEquipTipStatus already holds the new states of all owned
    // heroes.
    OnUpdateHeroLayerGoodsTip();
    OnUpdateHeroStatsGoodsTip();
    PlaceRedSign(MSG_SC_HEROEQUIP, anyTip, BottomMenuButton(GAMELAYER_HERO));
}

void RefreshEquipTips() {
    if (!gameBaseLayer) return;
    // Restarting the delay merges a burst of messages into one check: calls at 0, 0.1 and 0.25
    // seconds lead to a single check at about 0.45.
    gameBaseLayer->stopActionByTag(EQUIPTIP_ACTION_TAG);
    auto check = engine::Sequence::create(engine::DelayTime::create(EQUIPTIP_CHECK_DELAY),
                                          engine::CallFunc::create([] { CheckEquipTips(); }));
    check->setTag(EQUIPTIP_ACTION_TAG);
    gameBaseLayer->runAction(check);
}

void UpdateClanWelfareBadges() {
    const bool waiting = g_selfFactionData.canGetFuli.value_or(0) > 0;
    UpdateMainUIRedSign(MSG_SC_MYFACTIONID, waiting);
    PlaceRedSign(MSG_SC_MYFACTIONID, waiting, GetClanWelfareButton());
}

void ShowIdleNewbieNotice() {
    auto box = CreateInfoBoxBigLayer(strNewbieTextTitle);
    if (!box) return;
    if (const auto text = GetInfoBoxBigRichText(box)) {
        const auto run = [&text](engine::Color3B color, std::string_view s, int size) {
            RichTextAddText(text, 0, color, 255, s, size);
        };
        run(kNewbieRed, strNewbieText1, kNewbieTitleSize);
        RichTextAddText(text);
        // Each row has room for five coloured pieces; the three-piece rows leave the last two
        // empty, and the loop below skips those.
        const std::array<std::array<std::pair<engine::Color3B, std::string_view>, 5>, 4> lines{{
            {{{kNewbieWhite, strNewbieText2},
              {kNewbieGreen, strNewbieText3},
              {kNewbieWhite, strNewbieText4}}},
            {{{kNewbieWhite, strNewbieText5},
              {kNewbieGreen, strNewbieText6},
              {kNewbieWhite, strNewbieText7}}},
            {{{kNewbieWhite, strNewbieText8},
              {kNewbieGreen, strNewbieText9},
              {kNewbieWhite, strNewbieText10}}},
            {{{kNewbieWhite, strNewbieText11},
              {kNewbieMagenta, strNewbieText12},
              {kNewbieWhite, strNewbieText13},
              {kNewbieMagenta, strNewbieText14},
              {kNewbieWhite, strNewbieText15}}},
        }};
        for (const auto& line : lines) {
            for (const auto& [color, s] : line)
                if (!s.empty()) run(color, s, kNewbieTextSize);
            RichTextAddText(text);
        }
        ReflushInfoBoxLayer(box);
    }
    AddPopupAboveScreens(box);
    // Set only once a box exists; if the box could not be created, the early return leaves flag
    // and badge untouched.
    g_isIdleNewbie = 1;
    PlaceRedSign(MSG_SC_USERLOGINRET, true, BottomMenuButton(GAMELAYER_IDLEBATTLE));
}

void RunMapNewbieRule() {
    const bool holds = g_curSelMapID == 1 && g_actorData.level > 5;
    // An unchanged flag ends the rule here, so a screen built while the flag is already 1 gets no
    // badge from this call. Leaving map 1 clears the flag and removes both badges.
    if (!FollowNewbieRule(g_isMapNewbie, holds)) return;
    const bool show = g_isMapNewbie > 0;
    PlaceRedSign(MSG_SC_GUAJIMAP, show, BottomMenuButton(GAMELAYER_IDLEBATTLE));
    PlaceRedSign(MSG_SC_GUAJIMAP, show, IdleScreenWidget(IDLEBATTLE_TAG_TABMAP));
}

void RunNameNewbieRule() {
    // A name that begins with a zero character counts as missing, just like an empty string.
    const bool noName = g_actorData.strName.empty() || g_actorData.strName.front() == '\0';
    const bool holds = noName && g_actorData.level >= 50;
    if (!FollowNewbieRule(g_isNameNewbie, holds)) return;
    PlaceRedSign(MSG_SC_ACTORNAME, g_isNameNewbie > 0, MainScreenName());
}

bool TeamHasRoomForOwnedHero(const std::array<int, 5>& team) {
    int filled = 0;
    for (int heroID : team)
        if (heroID > 0) ++filled;
    int owned = 0;
    for (const auto& entry : g_heroData)
        if (entry.second.level > 0) ++owned;
    // Comparing counts is enough as long as the team holds distinct owned heroes: 3 placed of 4
    // owned gives true, 3 of 3 gives false, and a full team of 5 gives false.
    return filled < 5 && filled < owned;
}

void RunIdleTeamRule() {
    const bool holds = TeamHasRoomForOwnedHero(g_curSelHero);
    PlaceRedSign(MSG_SC_GUAJIHERO, holds, BottomMenuButton(GAMELAYER_IDLEBATTLE));
    PlaceRedSign(MSG_SC_GUAJIHERO, holds, IdleScreenWidget(IDLEBATTLE_TAG_TEAM));
}

void RunBossTeamRule() {
    PlaceRedSign(MSG_SC_PKBOSSHERO, TeamHasRoomForOwnedHero(g_curBossHero), BossTeamButton());
}

void RunTeamRules() {
    // The arena team button is on a screen still to come; it carries its badge from
    // TeamHasRoomForOwnedHero once it is built.
    RunIdleTeamRule();
    RunBossTeamRule();
}
