// Handlers of the login answers, kicks, notices, the account record, the bag and the heroes.
//
// Each handler reads its fields in wire order, writes the state records and then calls the
// screens concerned, in the order the screens expect. A screen or rule that is not part of the
// game yet is called from here once it exists.

#include <array>
#include <string>

#include "bridge/Net.h"
#include "client/GameScene/AttentionBadges.h"
#include "client/GameScene/EnchantLayer.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/HeroLayer.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/MainUILayer.h"
#include "client/GameScene/MoneyShopLayer.h"
#include "client/GameScene/PackageLayer.h"
#include "client/GameScene/TreasureShopLayer.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/maindef.h"
#include "client/popup/ActorInfo.h"
#include "client/popup/ChatBox.h"
#include "client/popup/GoodsCombine.h"
#include "client/popup/GoodsDetail.h"
#include "client/popup/HonorShop.h"
#include "client/popup/MedalShop.h"
#include "client/popup/UseExpGoods.h"
#include "client/scripts.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "protocol/MessageIds.h"

namespace {

constexpr std::size_t kInt32Bytes = 4;
constexpr std::size_t kUint16Bytes = 2;
// Message ID and count in front of the entries of the bag and hero lists.
constexpr std::size_t kListHeaderBytes = 2 * kInt32Bytes;
// A bag entry: goods ID and count.
constexpr std::size_t kGoodsEntryBytes = 2 * kUint16Bytes;
// A hero entry: ID, level, experience, next experience, stars, rank, equipment bits, six
// enchant experiences, three skill levels, eleven attributes (the first unused), strength.
constexpr std::size_t kHeroEntryBytes = (7 + 6 + 3 + (1 + kPropCount) + 1) * kInt32Bytes;

constexpr std::string_view kPartyMsgLineBreak = "[n]";

// The entry of g_heroData a message names, or null (logged) when the ID lies outside the hero
// table: the server may know heroes that this client's data files do not.
HeroData* FindHeroOfMsg(int msgID, int heroID) {
    const auto it = g_heroData.find(heroID);
    if (it != g_heroData.end()) return &it->second;
    engine::Log("GameLoop, hero ID outside the hero table, msgID=" + std::to_string(msgID) +
                ", heroID=" + std::to_string(heroID));
    return nullptr;
}

// A message that changes one field of a hero: the field is stored and the hero redrawn where
// it shows.
template <class Field>
void StoreHeroField(int msgID, int heroID, Field HeroData::*field, const Field& value) {
    if (HeroData* hero = FindHeroOfMsg(msgID, heroID)) {
        hero->*field = value;
        UpdateHeroData(heroID);
    }
}

// An int32 whose bits 0 to 5 tell whether slots 1 to 6 hold a piece.
std::array<int, 6> ReadEquipBits() {
    const std::int32_t bits = GetRecvLong();
    std::array<int, 6> hasEquip{};
    for (std::size_t slot = 0; slot < hasEquip.size(); ++slot)
        hasEquip[slot] = GetLongBit(bits, static_cast<int>(slot));
    return hasEquip;
}

template <std::size_t N>
std::array<int, N> ReadLongs() {
    std::array<int, N> values{};
    for (int& value : values)
        value = GetRecvLong();
    return values;
}

// The attribute list: attribute 0, which the client does not use, then attributes 1 to 10.
std::array<int, kPropCount> ReadAttributes() {
    GetRecvLong();
    return ReadLongs<kPropCount>();
}

// ---------------------------------------------------------------------------------------------
// Kicks and notices

void OnRecvBeKicked() {
    // The reason goes to the server selection screen's status line.
    OnBeKicked(GetRecvString(64));
}

void OnRecvFloatMsg() {
    const std::string message = GetRecvString(128);
    FlowGameText(message);
}

void OnRecvPartyMsg() {
    g_partyMsg += kPartyMsgLineBreak;
    g_partyMsg += GetRecvString(1024);
}

void OnRecvPartyMsgEnd() {
    // The main screen shows the notice button and opens the notice.
    UpdatePartyBtn();
}

// ---------------------------------------------------------------------------------------------
// Account and bag

void OnRecvActorInfo() {
    const int actorID = GetRecvLong();
    std::string name = GetRecvString(32);
    const int headID = GetRecvLong();
    const int level = GetRecvLong();
    const int money = GetRecvLong();
    const int diamond = GetRecvLong();
    const int exp = GetRecvLong();
    const int nextExp = GetRecvLong();
    const int honor = GetRecvLong();
    const int medal = GetRecvLong();
    const int payValue = GetRecvLong();

    // Filled field by field: the main screen redraws each part (UpdateActorData 1 to 8, then
    // 999) as soon as its field is set.
    g_actorData = ActorData{};
    g_actorData.actorID = actorID;
    g_actorData.strName = std::move(name);
    UpdateActorData(ACTORDATA_NAME);
    g_actorData.headID = headID;
    UpdateActorData(ACTORDATA_HEAD);
    g_actorData.level = level;
    UpdateActorData(ACTORDATA_LEVEL);
    g_actorData.money = money;
    UpdateActorData(ACTORDATA_MONEY);
    g_actorData.diamond = diamond;
    UpdateActorData(ACTORDATA_DIAMOND);
    g_actorData.exp = exp;
    g_actorData.nextExp = nextExp;
    UpdateActorData(ACTORDATA_EXP);
    g_actorData.honor = honor;
    UpdateActorData(ACTORDATA_HONOR);
    g_actorData.medal = medal;
    UpdateActorData(ACTORDATA_MEDAL);
    SetActorPayValue(g_actorData, payValue);
    UpdateActorData(ACTORDATA_VIP);
    UpdateIdleStatsData();
    UpdateMoneyShopMoney();
    UpdateTreasureShopMoney();
    UpdateHonorShopHonor();
    UpdateMedalShopMedal();
    if (level == 1 && exp == 0) ShowIdleNewbieNotice();
    RunNameNewbieRule();
    ClearChatBox();  // every login starts with empty channels
}

void OnRecvPackageInfo() {
    const int claimed = GetRecvLong();
    engine::Log("OnRecvPackageData, goodsNum=" + std::to_string(claimed));
    const int count = FitEntryCount(claimed, kListHeaderBytes, kGoodsEntryBytes);
    if (count < claimed) {
        engine::Log("OnRecvPackageData, the packet holds only " + std::to_string(count) +
                    " entries");
    }
    std::map<int, int> bag;
    for (int i = 0; i < count; ++i) {
        const int goodsID = GetRecvWord();
        const int goodsNum = GetRecvWord();
        // Owning a goods is having an entry: a listed count of 0 is no goods.
        if (goodsNum > 0) {
            bag[goodsID] = goodsNum;
        } else {
            bag.erase(goodsID);
        }
    }
    g_packageData = std::move(bag);
    ReflushGoodsInfo();
    InitEnchantGoodsView();
    RefreshEquipTips();
}

void OnRecvActorName() {
    g_actorData.strName = GetRecvString(32);
    UpdateActorData(ACTORDATA_NAME);
    RunNameNewbieRule();
    UpdateActorInfoLayer();
}

void OnRecvActorFace() {
    g_actorData.headID = GetRecvLong();
    UpdateActorData(ACTORDATA_HEAD);
    UpdateActorInfoLayer();
}

void OnRecvActorLevel() {
    const int level = GetRecvLong();
    const int nextExp = GetRecvLong();
    // The level is shown (UpdateActorData 3, profile popup) before nextExp is set and the
    // experience bar redrawn (UpdateActorData 6).
    g_actorData.level = level;
    UpdateActorData(ACTORDATA_LEVEL);
    UpdateActorInfoLayer();
    g_actorData.nextExp = nextExp;
    UpdateActorData(ACTORDATA_EXP);
    UpdateIdleStatsData();
    RunMapNewbieRule();
    RunNameNewbieRule();
}

void OnRecvActorMoney() {
    g_actorData.money = GetRecvLong();
    UpdateActorData(ACTORDATA_MONEY);
    UpdateMoneyShopMoney();
    UpdateTreasureShopMoney();
}

void OnRecvActorDiamond() {
    g_actorData.diamond = GetRecvLong();
    UpdateActorData(ACTORDATA_DIAMOND);
    UpdateMoneyShopMoney();
    UpdateTreasureShopMoney();
}

void OnRecvActorExp() {
    g_actorData.exp = GetRecvLong();
    UpdateActorData(ACTORDATA_EXP);
    UpdateIdleStatsData();
}

void OnRecvActorGoods() {
    const int goodsID = GetRecvWord();
    const int goodsNum = GetRecvWord();
    SetPackageGoodsCount(goodsID, goodsNum);
    UpdateGoodsInfo(goodsID, goodsNum);
    OnHeroUpdateGoods(goodsID, goodsNum);
    OnGoodsDetailUpdateGoods();
    OnGoodsCombineUpdateGoods();
    OnUseExpGoodsUpdateGoods(goodsID, goodsNum);
    OnEnchantUpdateGoods(goodsID, goodsNum);
    RefreshEquipTips();
}

void OnRecvActorHonor() {
    g_actorData.honor = GetRecvLong();
    UpdateActorData(ACTORDATA_HONOR);
    UpdateHonorShopHonor();
}

void OnRecvActorMedal() {
    g_actorData.medal = GetRecvLong();
    UpdateActorData(ACTORDATA_MEDAL);
    UpdateMedalShopMedal();
}

// ---------------------------------------------------------------------------------------------
// Heroes

// One entry of the hero list after its hero ID.
HeroData ReadHeroEntry() {
    HeroData hero;
    hero.level = GetRecvLong();
    hero.exp = GetRecvLong();
    hero.nextExp = GetRecvLong();
    hero.star = GetRecvLong();
    hero.rank = GetRecvLong();
    hero.hasEquip = ReadEquipBits();
    hero.equipExp = ReadLongs<6>();
    hero.skillLv = ReadLongs<3>();
    hero.prop = ReadAttributes();
    hero.strength = GetRecvLong();
    return hero;
}

void OnRecvHeroInfo() {
    // Every hero of the hero table starts as not owned; the list then names the owned ones.
    g_heroData.clear();
    for (const auto& entry : g_heroInfo) {
        g_heroData[entry.first] = HeroData{};
        InitHeroData(entry.first);
    }

    const int claimed = GetRecvLong();
    const int count = FitEntryCount(claimed, kListHeaderBytes, kHeroEntryBytes);
    if (count < claimed) {
        engine::Log("OnRecvHeroData, heroNum=" + std::to_string(claimed) +
                    ", the packet holds only " + std::to_string(count) + " entries");
    }
    for (int i = 0; i < count; ++i) {
        const int heroID = GetRecvLong();
        HeroData hero = ReadHeroEntry();
        if (HeroData* slot = FindHeroOfMsg(MSG_SC_HEROINFO, heroID)) {
            *slot = hero;
            UpdateHeroData(heroID);
        }
    }
    RejustHeroLayerPosition();
    RefreshEquipTips();
}

void OnRecvHeroLevel() {
    const int heroID = GetRecvLong();
    const int level = GetRecvLong();
    const int nextExp = GetRecvLong();
    HeroData* hero = FindHeroOfMsg(MSG_SC_HEROLEVEL, heroID);
    if (!hero) return;
    hero->level = level;
    hero->nextExp = nextExp;
    UpdateHeroData(heroID);
    OnUseExpGoodsUpdateHero(heroID);
    // A hero just gained may fill a free team slot.
    if (level == 1) RunTeamRules();
}

void OnRecvHeroExp() {
    const int heroID = GetRecvLong();
    const int exp = GetRecvLong();
    HeroData* hero = FindHeroOfMsg(MSG_SC_HEROEXP, heroID);
    if (!hero) return;
    hero->exp = exp;
    // Only an open hero details popup listens; the roster cell shows no experience.
    engine::NotificationCenter::instance().postNotification(
        "UpdateHeroData" + std::to_string(heroID), heroID);
    OnUseExpGoodsUpdateHero(heroID);
}

void OnRecvHeroStar() {
    const int heroID = GetRecvLong();
    StoreHeroField(MSG_SC_HEROSTAR, heroID, &HeroData::star, GetRecvLong());
}

void OnRecvHeroJinjie() {
    const int heroID = GetRecvLong();
    StoreHeroField(MSG_SC_HEROJINJIE, heroID, &HeroData::rank, GetRecvLong());
}

void OnRecvHeroEquip() {
    const int heroID = GetRecvLong();
    const std::array<int, 6> hasEquip = ReadEquipBits();
    const std::array<int, 6> equipExp = ReadLongs<6>();
    HeroData* hero = FindHeroOfMsg(MSG_SC_HEROEQUIP, heroID);
    if (!hero) return;
    hero->hasEquip = hasEquip;
    hero->equipExp = equipExp;
    UpdateHeroData(heroID);
    OnEnchantUpdateHeroEquip();
    RefreshEquipTips();
}

void OnRecvHeroSkill() {
    const int heroID = GetRecvLong();
    StoreHeroField(MSG_SC_HEROSKILL, heroID, &HeroData::skillLv, ReadLongs<3>());
}

void OnRecvHeroProp() {
    const int heroID = GetRecvLong();
    const std::array<int, kPropCount> prop = ReadAttributes();
    const int strength = GetRecvLong();
    HeroData* hero = FindHeroOfMsg(MSG_SC_HEROPROP, heroID);
    if (!hero) return;
    hero->prop = prop;
    hero->strength = strength;
    UpdateHeroData(heroID);
}

}  // namespace

void RegisterAccountMsgHandlers(MsgHandlerTable& table) {
    table[MSG_SC_BEKICKED] = OnRecvBeKicked;
    table[MSG_SC_FLOATMSG] = OnRecvFloatMsg;
    table[MSG_SC_PARTYMSG] = OnRecvPartyMsg;
    table[MSG_SC_PARTYMSGEND] = OnRecvPartyMsgEnd;

    table[MSG_SC_ACTORINFO] = OnRecvActorInfo;
    table[MSG_SC_PACKAGEINFO] = OnRecvPackageInfo;
    table[MSG_SC_HEROINFO] = OnRecvHeroInfo;
    table[MSG_SC_ACTORNAME] = OnRecvActorName;
    table[MSG_SC_ACTORFACE] = OnRecvActorFace;
    table[MSG_SC_ACTORLEVEL] = OnRecvActorLevel;
    table[MSG_SC_ACTORMONEY] = OnRecvActorMoney;
    table[MSG_SC_ACTORDIAMOND] = OnRecvActorDiamond;
    table[MSG_SC_ACTOREXP] = OnRecvActorExp;
    table[MSG_SC_ACTORGOODS] = OnRecvActorGoods;
    table[MSG_SC_ACTORHONOR] = OnRecvActorHonor;
    table[MSG_SC_ACTORMEDAL] = OnRecvActorMedal;

    table[MSG_SC_HEROLEVEL] = OnRecvHeroLevel;
    table[MSG_SC_HEROEXP] = OnRecvHeroExp;
    table[MSG_SC_HEROSTAR] = OnRecvHeroStar;
    table[MSG_SC_HEROJINJIE] = OnRecvHeroJinjie;
    table[MSG_SC_HEROEQUIP] = OnRecvHeroEquip;
    table[MSG_SC_HEROSKILL] = OnRecvHeroSkill;
    table[MSG_SC_HEROPROP] = OnRecvHeroProp;
}
