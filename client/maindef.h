#pragma once
// The client's mirror of the player's state on the server, and the game's global constants.
//
// Conventions:
// - Every list that the game counts from 1 (equipment slots, skills, team places, shop slots,
//   attributes, stars) is stored 0-based: item i lives at index i - 1. PropIndex() and
//   SlotIndex() spell that out where it helps.
// - A value that may be absent is a std::optional, or an entry missing from a map; a 0 never
//   stands for "absent".
// - The records are written by the message handlers and the login steps (and the few client
//   writes named at each record), on the main thread only. Each is declared once, in
//   client/maindef_records.inc, with its initial value. InitMaindefUnit() puts every record
//   back to that value; MainInit calls it once per run.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "game/HeroCall.h"
#include "game/HeroDevelop.h"
#include "game/tables/TableTypes.h"

using GoodsCount = tables::GoodsCount;

// ---------------------------------------------------------------------------------------------
// Constants

// Attribute IDs: the index (from 1) of a hero's prop list and of HeroPropName.
inline constexpr int enPROP_HP_Max = 1;   // maximum hit points
inline constexpr int enPROP_Close_A = 2;  // physical attack
inline constexpr int enPROP_Magic_A = 3;  // magic attack
inline constexpr int enPROP_Close_D = 4;  // physical defence
inline constexpr int enPROP_Magic_D = 5;  // magic defence
inline constexpr int enPROP_LiLiang = 6;  // strength
inline constexpr int enPROP_ZhiLi = 7;    // intelligence
inline constexpr int enPROP_MinJie = 8;   // agility
inline constexpr int enPROP_Miss = 9;     // dodge
inline constexpr int enPROP_BaoJi = 10;   // critical hit
inline constexpr int enPROP_Max = 11;     // one past the last; messages carry enPROP_Max - 1
inline constexpr int kPropCount = enPROP_Max - 1;

// Index of attribute propID (enPROP_*) in a 0-based list such as HeroData::prop.
constexpr std::size_t PropIndex(int propID) {
    return static_cast<std::size_t>(propID - 1);
}
// Index of slot / place / skill number n (counting from 1) in a 0-based list.
constexpr std::size_t SlotIndex(int n) {
    return static_cast<std::size_t>(n - 1);
}

inline constexpr int BOTTOMMENU_HEIGHT = 150;  // height of the bottom menu band
inline constexpr int REDSIGN_BASETAG = 3000;   // a badge keyed by k has tag 3000 + k

// The value the idle battle screen stores: the middle of the visible area horizontally; the top
// edge minus 110 minus half of the band left between the top bar (110), the gap (45), the
// statistics panel (182) and the bottom menu.
engine::Vec2 ComputeIdleBattleCenterPos(engine::Vec2 visibleOrigin, float visibleWidth,
                                        float visibleHeight);

// Base gold cost of skills 1, 2, 3 and their hero level factor (game/HeroDevelop.h).
inline constexpr const auto& g_skillMoneyRequire = game::kSkillMoneyRequire;
inline constexpr const auto& g_skillLvRequire = game::kSkillLvRequire;

// Soul goods per star (game/HeroCall.h): row s (1..9) at index s - 1.
using StarUpRequire = game::StarUpRequire;
inline constexpr const auto& g_heroStarUpRequire = game::kHeroStarUpRequire;
// Row s of g_heroStarUpRequire; absent outside 1..9 (a hero with 9 stars has no next row).
std::optional<StarUpRequire> HeroStarUpRequire(int star);

// Name of each price currency 0..3; the price sign image is "shop/<name>Sign.png".
inline constexpr std::array<std::string_view, 4> g_shopTypeName{"money", "honor", "medal",
                                                                "diamond"};

// ---------------------------------------------------------------------------------------------
// Login and connection

struct ServerEntry {
    int index = 0;  // server number
    std::string name;
    int status = 0;  // 1..5
    std::string ip;
    int port = 0;
};

// ---------------------------------------------------------------------------------------------
// Player

struct ActorData {
    std::optional<int> actorID;
    std::string strName;  // empty while the player has not chosen a name
    int headID = 1;       // portrait "head/<headID>.png"
    int level = 1;
    int exp = 0;
    int nextExp = 0;
    int money = 0;
    int diamond = 0;
    int honor = 0;
    int medal = 0;
    std::optional<int> payValue;  // total paid
    std::optional<int> vipRank;   // 0..11, derived from payValue; set with it
};

// The VIP level rule over the loaded VIP table (g_VIPInfo).
int GetVIPRankByPayValue(int payValue);
// Sets payValue and the vipRank derived from it together.
void SetActorPayValue(ActorData& actor, int payValue);

// ---------------------------------------------------------------------------------------------
// Bag

// Sets one goods' count in g_packageData; a count of 0 or less removes the entry.
void SetPackageGoodsCount(int goodsID, int count);
// The bag's count of one goods, 0 when it holds none.
int GetPackageGoodsCount(int goodsID);

// ---------------------------------------------------------------------------------------------
// Heroes

// An entry of g_heroData. A hero with level 0 is not owned: its entry holds only the level and
// the other fields are left at their empty values and carry no meaning (test IsOwned() before
// reading them). An owned hero has every field.
struct HeroData {
    int level = 0;  // 0 = not owned
    int exp = 0;
    int nextExp = 0;
    int star = 0;
    int rank = 0;
    std::array<int, 6> hasEquip{};       // slot s at index s - 1: 0 empty, above 0 worn
    std::array<int, 6> equipExp{};       // enchant experience per slot, slot s at index s - 1
    std::array<int, 3> skillLv{};        // skill k (hero's skill list order) at index k - 1
    std::array<int, kPropCount> prop{};  // attribute ID p at index p - 1 (PropIndex)
    int strength = 0;                    // combat power

    bool IsOwned() const { return level > 0; }
};
// Fills g_heroData with a not-owned entry for each hero ID 1..heroCount.
void ResetHeroDataToUnowned(int heroCount);

// A team: five hero IDs, place p at index p - 1, 0 for an empty place.
using Team = std::array<int, 5>;

// ---------------------------------------------------------------------------------------------
// Idle play

struct IdleStats {
    int battlePerHour = 0;
    int winRate = 0;  // per cent
    int dropPerHour = 0;
};

// ---------------------------------------------------------------------------------------------
// Challenge modes

struct BossPrize {
    int result = 0;  // 0 lost, 1 won
    // Places 1 to 10 (indexes 0 to 9), each where it came: a place whose goods ID is 0 or less
    // is empty, and the places after it keep their own index.
    std::array<std::optional<GoodsCount>, 10> goods{};
    int haveBox = 0;  // level of the treasure box found, 0 none
    int openBox = 0;  // above 0 when the box was opened
};

struct ArenaEnemy {
    int rank = 0;
    std::string name;
    int icon = 0;  // portrait number
    int level = 0;
    int strength = 0;
    Team heroList{};
};
struct ArenaData {
    int selfRank = 0;  // above 10000 = unranked
    std::array<ArenaEnemy, 3> enemyInfo{};
};

struct ArenaTopEntry {
    std::string name;
    int icon = 0;
    int level = 0;
    int strength = 0;
    Team hero{};
};

struct BattleFieldEnemyHero {
    int heroID = 0;
    int maxHp = 0;
    int hp = 0;
};
struct BattleFieldData {
    // Remaining hit points by hero ID h at index h - 1: -1 unhurt, 0 dead.
    std::array<int, 25> selfHeroList{};
    int stageID = 0;  // above 15 = all stages cleared
    std::string enemyName;
    int enemyIcon = 0;
    int enemyLv = 0;
    int enemyStr = 0;
    std::array<BattleFieldEnemyHero, 5> enemyHero{};
    int canGetPrize = 0;
    int moneyPrize = 0;
    int medalPrize = 0;
};

// ---------------------------------------------------------------------------------------------
// Clan

struct ClanMember {
    int id = 0;  // actor ID
    std::string name;
    int icon = 0;
    int level = 0;
    int battleKill = 0;
};
// Kept field by field from message to message: each field is absent until a message sets it.
struct SelfFactionData {
    std::optional<std::string> name;
    std::optional<int> canGetFuli;
    std::optional<int> icon;      // emblem number
    std::optional<int> leaderID;  // actor ID of the leader
    std::optional<std::string> leaderName;
    std::optional<std::string> desc;
    std::optional<int> diamond;
    std::optional<int> money;
    std::vector<ClanMember> memberInfo;  // at most 20
};

struct ClanBattlePlace {
    int id = 0;  // hero ID, 0 empty
    int maxhp = 0;
    int hp = 0;  // below 0 full health, 0 fallen
};
struct ClanBattleTeams {
    std::array<ClanBattlePlace, 5> team1{};
    std::array<ClanBattlePlace, 5> team2{};
};
struct ClanBattleData {
    std::optional<ClanBattleTeams> selfHero;  // empty until the server sends the teams
};

// ---------------------------------------------------------------------------------------------
// Mail, tasks, achievements and sign-in

struct MailData {
    std::string title;
    std::string time;
    int isOpened = 0;
    int hasPack = 0;
};

struct TaskData {
    std::string title;
    std::string desc;
    std::string proc;  // progress text
    int canGet = 0;
    std::array<GoodsCount, 2> goods{};
};

struct SigninData {
    std::vector<GoodsCount> prizeList;  // day order; days with goods ID 0 left out
    std::optional<int> month;           // absent until the first MSG_SC_QIANDAO
    std::optional<int> signNum;
    std::optional<int> canSign;
};

// ---------------------------------------------------------------------------------------------
// Shops and payment

struct ShopSlot {
    int goodsID = 0;
    int goodsNum = 0;
    int priceType = 0;  // index of g_shopTypeName
    int priceValue = 0;
    int isDiscount = 0;
    int isGone = 0;
};
// Slots 1..6 at index slot - 1; an empty slot record is absent.
using ShopSlots = std::array<std::optional<ShopSlot>, 6>;

struct TreasureShopData {
    int needMoney = 0;
    int goodsID = 0;              // goods last drawn, 0 none
    std::optional<int> goodsNum;  // absent until the first MSG_SC_BAOWUDATA
};

struct BuyMoneyData {
    std::optional<int> moneyNum;
    std::optional<int> buyNum;  // an absent buyNum counts as 0
    std::optional<int> isCrti;
};

struct PayData {
    std::optional<int> canBuyTicket;  // absent until the first MSG_SC_PAYINFO
    std::string ticketDesc;
    int isLimitPay1 = 0;
    int isLimitPay2 = 0;
    int isLimitPay3 = 0;
};

// ---------------------------------------------------------------------------------------------
// The records, one line each in client/maindef_records.inc: name, initial value and, through the
// initial value, type.

#define MAINDEF_RECORD(name, ...) extern decltype(__VA_ARGS__) name;
#include "client/maindef_records.inc"
#undef MAINDEF_RECORD

// Every record of this unit back to its initial value.
void InitMaindefUnit();
