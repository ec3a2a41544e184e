/*
 * Holds the storage behind the shared client records and the few functions that keep linked values
 * in step: a payment total with its VIP rank, a bag count with the presence of its entry. The
 * records come from one list, expanded once to define them and once more to reset them.
 */
#include "client/maindef.h"

#include "client/scripts.h"
#include "game/Vip.h"

#define MAINDEF_RECORD(name, ...) decltype(__VA_ARGS__) name = __VA_ARGS__;
#include "client/maindef_records.inc"
#undef MAINDEF_RECORD

engine::Vec2 ComputeIdleBattleCenterPos(engine::Vec2 visibleOrigin, float visibleWidth,
                                        float visibleHeight) {
    constexpr float kTopBar = 110;
    constexpr float kGap = 45;
    constexpr float kStatsPanel = 182;
    // At height 1136 the band is 1136 - 110 - 45 - 182 - 150 = 649, so the centre lies 1136 - 110
    // - 324.5 = 701.5 above the visible origin.
    const float band = visibleHeight - kTopBar - kGap - kStatsPanel - BOTTOMMENU_HEIGHT;
    const float top = visibleOrigin.y + visibleHeight;
    return engine::Vec2{visibleOrigin.x + visibleWidth / 2, top - kTopBar - band / 2};
}

std::optional<StarUpRequire> HeroStarUpRequire(int star) {
    return game::StarUpRequireOf(star);
}

int GetVIPRankByPayValue(int payValue) {
    return game::VipRankForPayValue(g_VIPInfo, payValue);
}

void SetActorPayValue(ActorData& actor, int payValue) {
    actor.payValue = payValue;
    actor.vipRank = GetVIPRankByPayValue(payValue);
}

void SetPackageGoodsCount(int goodsID, int count) {
    if (count > 0) {
        g_packageData[goodsID] = count;
    } else {
        g_packageData.erase(goodsID);
    }
}

int GetPackageGoodsCount(int goodsID) {
    // find() keeps a read from inserting an empty entry, as operator[] would.
    const auto held = g_packageData.find(goodsID);
    return held != g_packageData.end() ? held->second : 0;
}

void ResetHeroDataToUnowned(int heroCount) {
    g_heroData.clear();
    for (int heroID = 1; heroID <= heroCount; ++heroID)
        g_heroData[heroID] = HeroData{};
}

void InitMaindefUnit() {
#define MAINDEF_RECORD(name, ...) name = __VA_ARGS__;
#include "client/maindef_records.inc"
#undef MAINDEF_RECORD
}
