// Handlers of the clans and the clan battle (280 to 289). Each subject keeps its handlers in a
// block of its own; the slot lists are read with the packed-slot helpers of PackedSlots.h.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "client/GameScene/AttentionBadges.h"
#include "client/GameScene/ClanLayer.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/PackedSlots.h"
#include "client/GameScene/SelClanBattleLayer.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/maindef.h"
#include "client/popup/ClanBattleFight.h"
#include "client/popup/ClanLog.h"
#include "client/popup/ClanManage.h"
#include "protocol/MessageIds.h"

namespace {

constexpr int kClanSlots = 20;
constexpr int kNameWidth = 32;

std::string ReadName() {
    return GetRecvString(kNameWidth);
}

// --- membership and the clan list ---

// Joining, founding, leaving, a kick and disbanding all reach the screens through this message:
// a clan moves the player from the clan list to the clan home, no clan the other way.
void OnRecvMyFactionID() {
    g_selfFactionID = GetRecvLong();
    g_selfFactionData.name = ReadName();
    g_selfFactionData.canGetFuli = GetRecvLong();
    UpdateClanWelfareBadges();
    const int shown = GetCurMainMutexLayerID();
    if (g_selfFactionID > 0 && shown == GAMELAYER_SELCLAN) ChangeMainMutexLayer(GAMELAYER_CLAN);
    if (g_selfFactionID == 0 && shown == GAMELAYER_CLAN) ChangeMainMutexLayer(GAMELAYER_SELCLAN);
}

void OnRecvFactionList() {
    auto clans = ReadPackedKeys(kClanSlots, &ClanListEntry::id, GetRecvLong);
    ReadPackedValues(clans, kClanSlots, GetRecvLong, &ClanListEntry::icon);
    ReadPackedValues(clans, kClanSlots, ReadName, &ClanListEntry::name);
    ReadPackedValues(clans, kClanSlots, GetRecvLong, &ClanListEntry::memNum);
    ReflushClanList(clans);
}

// --- the clan home: the clan's details, the join requests and the log ---

constexpr int kDescWidth = 64;
constexpr int kLogFirstWidth = 32;
constexpr int kClanLogSecondWidth = 128;

void OnRecvMyFactionInfo() {
    SelfFactionData& clan = g_selfFactionData;
    clan.icon = GetRecvLong();
    clan.leaderID = GetRecvLong();
    clan.leaderName = GetRecvString(kNameWidth);
    clan.desc = GetRecvString(kDescWidth);
    clan.diamond = GetRecvLong();
    clan.money = GetRecvLong();
    auto members = ReadPackedKeys(kClanSlots, &ClanMember::id, GetRecvLong);
    ReadPackedValues(members, kClanSlots, ReadName, &ClanMember::name);
    ReadPackedValues(members, kClanSlots, GetRecvLong, &ClanMember::icon);
    ReadPackedValues(members, kClanSlots, GetRecvLong, &ClanMember::level);
    ReadPackedValues(members, kClanSlots, GetRecvLong, &ClanMember::battleKill);
    clan.memberInfo = std::move(members);
    ReflushClanInfo();
    ReflushClanBattleClanInfo();
}

void OnRecvShenqingList() {
    auto requests = ReadPackedKeys(kClanSlots, &ClanRequestEntry::id, GetRecvLong);
    ReadPackedValues(requests, kClanSlots, ReadName, &ClanRequestEntry::name);
    ReadPackedValues(requests, kClanSlots, GetRecvLong, &ClanRequestEntry::icon);
    ReadPackedValues(requests, kClanSlots, GetRecvLong, &ClanRequestEntry::level);
    ReflushFactionRequestList(requests);
}

void OnRecvFactionLog() {
    const std::string first = GetRecvString(kLogFirstWidth);
    const std::string second = GetRecvString(kClanLogSecondWidth);
    OnFactionLog(first, second);
}

// --- the clan battle: results, log, phase, the player's teams and the enemies ---

constexpr int kResultClans = 3;
constexpr int kTopPlayers = 10;
constexpr int kEnemies = 10;
constexpr int kClanBattleLogSecondWidth = 256;

void OnRecvFactionBatResInfo() {
    // Three clans travel, field by field; the screen shows the first.
    std::array<ClanBattleResultClan, kResultClans> clans;
    for (ClanBattleResultClan& clan : clans)
        clan.name = ReadName();
    for (ClanBattleResultClan& clan : clans)
        clan.icon = GetRecvLong();
    for (ClanBattleResultClan& clan : clans)
        clan.leaderName = ReadName();
    auto players = ReadPackedKeys(kTopPlayers, &ClanBattleTopPlayer::killNum, GetRecvLong);
    ReadPackedValues(players, kTopPlayers, ReadName, &ClanBattleTopPlayer::name);
    ReadPackedValues(players, kTopPlayers, GetRecvByte, &ClanBattleTopPlayer::icon);
    ReadPackedValues(players, kTopPlayers, GetRecvWord, &ClanBattleTopPlayer::level);
    ReflushFactionBatResInfo(clans.front(), players);
}

void OnRecvFactionBatLog() {
    const std::string first = GetRecvString(kLogFirstWidth);
    const std::string second = GetRecvString(kClanBattleLogSecondWidth);
    OnFactionLog(first, second);
}

void OnRecvFactionBatStatus() {
    g_clanBattleStatus = GetRecvLong();
    g_clanBattleLeftTime = GetRecvLong();
    ReflushFactionBatStatus();
}

// Five places of one team: the hero IDs, then the maximum, then the current hit points.
void ReadClanBattleTeam(std::array<ClanBattlePlace, 5>& team) {
    for (ClanBattlePlace& place : team)
        place.id = GetRecvLong();
    for (ClanBattlePlace& place : team)
        place.maxhp = GetRecvLong();
    for (ClanBattlePlace& place : team)
        place.hp = GetRecvLong();
}

bool AnyHeroPlaced(const ClanBattleTeams& teams) {
    for (std::size_t i = 0; i < teams.team1.size(); ++i)
        if (teams.team1[i].id > 0 || teams.team2[i].id > 0) return true;
    return false;
}

void OnRecvFactionBatHero() {
    ClanBattleTeams teams;
    ReadClanBattleTeam(teams.team1);
    ReadClanBattleTeam(teams.team2);
    g_clanBattleSigned = AnyHeroPlaced(teams);
    g_clanBattleData.selfHero = teams;
    ReflushFactionBatStatus();
    UpdateClanBattleHero();
}

// One enemy's five heroes' values of one kind.
std::array<int, 5> ReadFive() {
    std::array<int, 5> five{};
    for (int& value : five)
        value = GetRecvLong();
    return five;
}

void OnRecvFactionBatEnemy() {
    ClanBattleEnemyList record;
    record.selfNum = GetRecvLong();
    record.enemyNum = GetRecvLong();
    auto enemies = ReadPackedKeys(kEnemies, &ClanBattleEnemy::id, GetRecvLong);
    ReadPackedValues(enemies, kEnemies, ReadName, &ClanBattleEnemy::name);
    ReadPackedValues(enemies, kEnemies, ReadName, &ClanBattleEnemy::clanName);
    ReadPackedValues(enemies, kEnemies, GetRecvLong, &ClanBattleEnemy::icon);
    ReadPackedValues(enemies, kEnemies, GetRecvLong, &ClanBattleEnemy::level);
    ReadPackedValues(enemies, kEnemies, GetRecvLong, &ClanBattleEnemy::strength);
    ReadPackedValues(enemies, kEnemies, GetRecvLong, &ClanBattleEnemy::teamID);
    // Then, enemy by enemy, the five heroes' IDs; then their maximum and their current hit points.
    for (int ClanBattleEnemyHero::*field :
         {&ClanBattleEnemyHero::id, &ClanBattleEnemyHero::maxHp, &ClanBattleEnemyHero::curHp}) {
        ReadPackedValues(enemies, kEnemies, ReadFive,
                         [field](ClanBattleEnemy& enemy, const std::array<int, 5>& five) {
                             for (std::size_t place = 0; place < five.size(); ++place)
                                 enemy.hero[place].*field = five[place];
                         });
    }
    record.enemyList = std::move(enemies);
    UpdateClanBattleEnemy(record);
}

}  // namespace

void RegisterClanMsgHandlers(MsgHandlerTable& table) {
    // Membership and the clan list.
    table[MSG_SC_MYFACTIONID] = OnRecvMyFactionID;
    table[MSG_SC_FACTIONLIST] = OnRecvFactionList;
    // The clan home.
    table[MSG_SC_MYFACTIONINFO] = OnRecvMyFactionInfo;
    table[MSG_SC_SHENQINGLIST] = OnRecvShenqingList;
    table[MSG_SC_FACTIONLOG] = OnRecvFactionLog;
    // The clan battle.
    table[MSG_SC_FACTIONBATRESINFO] = OnRecvFactionBatResInfo;
    table[MSG_SC_FACTIONBATLOG] = OnRecvFactionBatLog;
    table[MSG_SC_FACTIONBATSTATUS] = OnRecvFactionBatStatus;
    table[MSG_SC_FACTIONBATHERO] = OnRecvFactionBatHero;
    table[MSG_SC_FACTIONBATENEMY] = OnRecvFactionBatEnemy;
}
