#include "client/maindef.h"

#include "client/scripts.h"

std::optional<engine::Vec2> IDLEBATTLE_CENTERPOS;

std::vector<ServerEntry> g_serverList;
int g_lastSelServer = 0;
std::string g_noticeDesc;
std::string g_userID;
bool g_mainInited = false;
std::string g_partyMsg;

ActorData g_actorData;
std::map<int, int> g_packageData;
std::map<int, HeroData> g_heroData;
std::map<int, std::array<int, 6>> g_heroEquipTipStatus;
Team g_curSelHero{};
Team g_curBossHero{};
Team g_curArenaHero{};
Team g_curBattleFieldHero{};

int g_curSelMapID = 1;
int g_canIdleMapID = 0;
IdleStats g_curIdleStats;
int g_buyQuickBattle = 0;
int g_isIdleNewbie = 0;
int g_isMapNewbie = 0;
int g_isNameNewbie = 0;

int g_fightBossNum = 0;
int g_buyFightBossNum = 0;
int g_curBossRound = 0;
std::optional<BossPrize> g_curBossPrize;
std::optional<ArenaData> g_arenaData;
std::vector<ArenaTopEntry> g_arenaSortlistData;
int g_curArenaRound = 0;
int g_fightArenaLeftNum = 0;
std::optional<BattleFieldData> g_battleFieldData;
int g_curBattleFieldRound = 0;
int g_battleFieldCanResetNum = 0;
bool g_isFightingBoss = false;
bool g_isFightingArena = false;
bool g_isFightingBattleField = false;

int g_selfFactionID = 0;
SelfFactionData g_selfFactionData;
ClanBattleData g_clanBattleData;
bool g_clanBattleSigned = false;
int g_clanBattleStatus = 0;
int g_clanBattleLeftTime = 0;
int g_curClanRound = 0;

std::map<int, MailData> g_mailData;
std::map<int, TaskData> g_taskData;
std::map<int, TaskData> g_achievementData;
SigninData g_signinData;

ShopSlots g_moneyShopData{};
ShopSlots g_honorShopData{};
ShopSlots g_medalShopData{};
int g_moneyShopReflushNum = 0;
int g_honorShopReflushNum = 0;
int g_medalShopReflushNum = 0;
TreasureShopData g_treasureShopData;
int g_treasureReflushNum = 0;
int g_treasureReflushMaxNum = 0;
BuyMoneyData g_buyMoney;
PayData g_payData;

engine::Vec2 ComputeIdleBattleCenterPos(engine::Vec2 visibleOrigin, float visibleWidth,
                                        float visibleHeight) {
    constexpr float kTopBar = 110;
    constexpr float kGap = 45;
    constexpr float kStatsPanel = 182;
    const float band = visibleHeight - kTopBar - kGap - kStatsPanel - BOTTOMMENU_HEIGHT;
    const float top = visibleOrigin.y + visibleHeight;
    return engine::Vec2{visibleOrigin.x + visibleWidth / 2, top - kTopBar - band / 2};
}

std::optional<StarUpRequire> HeroStarUpRequire(int star) {
    if (star < 1 || star > static_cast<int>(g_heroStarUpRequire.size())) return std::nullopt;
    return g_heroStarUpRequire[SlotIndex(star)];
}

int GetVIPRankByPayValue(int payValue) {
    return tables::VipRankForPayValue(g_VIPInfo, payValue);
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

void ResetHeroDataToUnowned(int heroCount) {
    g_heroData.clear();
    for (int heroID = 1; heroID <= heroCount; ++heroID)
        g_heroData[heroID] = HeroData{};
}

void InitMaindefUnit() {
    IDLEBATTLE_CENTERPOS.reset();

    g_serverList.clear();
    g_lastSelServer = 0;
    g_noticeDesc.clear();
    g_userID.clear();
    g_mainInited = false;
    g_partyMsg.clear();

    g_actorData = ActorData{};
    g_packageData.clear();
    g_heroData.clear();
    g_heroEquipTipStatus.clear();
    g_curSelHero = Team{};
    g_curBossHero = Team{};
    g_curArenaHero = Team{};
    g_curBattleFieldHero = Team{};

    g_curSelMapID = 1;
    g_canIdleMapID = 0;
    g_curIdleStats = IdleStats{};
    g_buyQuickBattle = 0;
    g_isIdleNewbie = 0;
    g_isMapNewbie = 0;
    g_isNameNewbie = 0;

    g_fightBossNum = 0;
    g_buyFightBossNum = 0;
    g_curBossRound = 0;
    g_curBossPrize.reset();
    g_arenaData.reset();
    g_arenaSortlistData.clear();
    g_curArenaRound = 0;
    g_fightArenaLeftNum = 0;
    g_battleFieldData.reset();
    g_curBattleFieldRound = 0;
    g_battleFieldCanResetNum = 0;
    g_isFightingBoss = false;
    g_isFightingArena = false;
    g_isFightingBattleField = false;

    g_selfFactionID = 0;
    g_selfFactionData = SelfFactionData{};
    g_clanBattleData = ClanBattleData{};
    g_clanBattleSigned = false;
    g_clanBattleStatus = 0;
    g_clanBattleLeftTime = 0;
    g_curClanRound = 0;

    g_mailData.clear();
    g_taskData.clear();
    g_achievementData.clear();
    g_signinData = SigninData{};

    g_moneyShopData = ShopSlots{};
    g_honorShopData = ShopSlots{};
    g_medalShopData = ShopSlots{};
    g_moneyShopReflushNum = 0;
    g_honorShopReflushNum = 0;
    g_medalShopReflushNum = 0;
    g_treasureShopData = TreasureShopData{};
    g_treasureReflushNum = 0;
    g_treasureReflushMaxNum = 0;
    g_buyMoney = BuyMoneyData{};
    g_payData = PayData{};
}
