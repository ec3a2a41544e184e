/*
 * Turns each client action into one message for the game server. The messages are assembled in the
 * bridge's single send buffer, so a request must run from Begin to SendNetPack without another one
 * starting in between. The small helpers cover the common shapes (integers, one team, one text),
 * and requests that mix kinds of fields spell out the same steps themselves. The fields carry no
 * names or tags, so their order and text widths are the format: a change here has to match what
 * the server reads.
 */
#include "client/requests.h"

#include <initializer_list>
#include <string>

#include "bridge/Net.h"
#include "engine/Log.h"
#include "protocol/MessageIds.h"

namespace {

// Widths of the text fields of the requests.
constexpr int kUserCodeWidth = 64;
// Shared by the player's name and the clan's name.
constexpr int kNameWidth = 32;
// Shared by world chat and clan chat.
constexpr int kChatWidth = 512;
constexpr int kGiftCodeWidth = 32;
constexpr int kFactionDescWidth = 64;

// The login request's second text and constant: the server expects exactly these.
constexpr std::string_view kLoginReserved = "";
// Goes out after the two texts, as the last field of the login.
constexpr int kLoginClientKind = 4;

// Clearing first keeps fields of an earlier request out of this one, and the ID must be the first
// value pushed.
void Begin(int msgID) {
    ClearSendBuffer();
    PushSendLong(msgID);
}

// Values go out in the order written between the braces, so the order at the call site is the
// order on the wire.
void PushLongs(std::initializer_list<int> values) {
    for (const int value : values)
        PushSendLong(value);
}

// Empty places are pushed as their 0 too, so a team takes the same number of fields however many
// heroes it has.
void PushTeam(const Team& team) {
    for (const int heroID : team)
        PushSendLong(heroID);
}

// A request of integers only.
void SendLongs(int msgID, std::initializer_list<int> values = {}) {
    Begin(msgID);
    PushLongs(values);
    SendNetPack();
}

void SendTeam(int msgID, const Team& team) {
    Begin(msgID);
    PushTeam(team);
    SendNetPack();
}

// The width belongs to the message's format, so callers pass the constant for that field and not
// the length of the text.
void SendText(int msgID, std::string_view text, int width) {
    Begin(msgID);
    PushSendString(text, width);
    SendNetPack();
}

}  // namespace

// --- account, heroes and goods ---

void SendUserLogin() {
    Begin(MSG_CS_USERLOGIN);
    PushSendString(GetUserCode(), kUserCodeWidth);
    // Pushed although it has no content, because the constant after it would otherwise land in
    // this field's place.
    PushSendString(kLoginReserved, kUserCodeWidth);
    PushSendLong(kLoginClientKind);
    SendNetPack();
}

void SendRename(std::string_view name) {
    SendText(MSG_CS_RENAME, name, kNameWidth);
}

void SendSetFace(int headID) {
    SendLongs(MSG_CS_SETFACE, {headID});
}

void SendCallHero(int heroID) {
    SendLongs(MSG_CS_CALLHERO, {heroID});
}

void SendStudySkill(int heroID, int skillID) {
    SendLongs(MSG_CS_STUDYSKILL, {heroID, skillID});
}

void SendEquip(int heroID, int slot) {
    SendLongs(MSG_CS_EQUIP, {heroID, slot});
}

void SendComGoods(int goodsID) {
    SendLongs(MSG_CS_COMGOODS, {goodsID});
}

void SendJinjie(int heroID) {
    SendLongs(MSG_CS_JINJIE, {heroID});
}

void SendJinhua(int heroID) {
    SendLongs(MSG_CS_JINHUA, {heroID});
}

// The message has a fixed length: hero, slot, 42 IDs and 42 counts, 86 values after the message
// ID.
bool SendFumo(int heroID, int slot, const std::map<int, int>& materials) {
    // Tested before Begin, so a refused request leaves the send buffer untouched. Exactly 42
    // materials still fit, with no padding.
    if (materials.size() > kFumoMaterialSlots) {
        engine::Log("SendFumo, too many materials: " + std::to_string(materials.size()));
        return false;
    }
    Begin(MSG_CS_FUMO);
    PushLongs({heroID, slot});
    // The sizes are unsigned, so this relies on the test above: a larger map would wrap round to a
    // huge padding. Three materials give 39 zeros after the IDs and 39 after the counts.
    const std::size_t padding = kFumoMaterialSlots - materials.size();
    for (const auto& material : materials)
        PushSendLong(material.first);
    for (std::size_t i = 0; i < padding; ++i)
        PushSendLong(0);
    // A second pass over the unchanged map visits the same order, by ascending goods ID, so the
    // count at a position belongs to the ID at that position of the first list.
    for (const auto& material : materials)
        PushSendLong(material.second);
    for (std::size_t i = 0; i < padding; ++i)
        PushSendLong(0);
    SendNetPack();
    return true;
}

void SendExpGoods(int heroID, int goodsID, int count) {
    SendLongs(MSG_CS_EXPGOODS, {heroID, goodsID, count});
}

// --- idle play and challenges ---

void SendGuajiSetMap(int mapID) {
    SendLongs(MSG_CS_GUAJISETMAP, {mapID});
}

void SendGuajiSetHero(const Team& team) {
    SendTeam(MSG_CS_GUAJISETHERO, team);
}

void SendPkBossSetMap(int mapID) {
    SendLongs(MSG_CS_PKBOSSSETMAP, {mapID});
}

void SendPkBossSetHero(const Team& team) {
    SendTeam(MSG_CS_PKBOSSSETHERO, team);
}

void SendPkSortSetEnemy(int enemyIndex) {
    SendLongs(MSG_CS_PKSORTSETENEMY, {enemyIndex});
}

void SendPkSortSetHero(const Team& team) {
    SendTeam(MSG_CS_PKSORTSETHERO, team);
}

void SendXfzcSetHero(const Team& team) {
    SendTeam(MSG_CS_XFZCSETHERO, team);
}

void SendXfzcPrize() {
    SendLongs(MSG_CS_XFZCPRIZE);
}

void SendQuickBattle() {
    SendLongs(MSG_CS_QUICKBATTLE);
}

void SendPkSortRefresh() {
    SendLongs(MSG_CS_PKSORTREFRESH);
}

void SendXfzcRefresh() {
    SendLongs(MSG_CS_XFZCREFRESH);
}

void SendBuyBoss() {
    SendLongs(MSG_CS_BUYBOSS);
}

void SendBuyPkSort() {
    SendLongs(MSG_CS_BUYPKSORT);
}

void SendEndBattle(int battleType) {
    SendLongs(MSG_CS_ENDBATTLE, {battleType});
}

void SendPkSortTop() {
    SendLongs(MSG_CS_PKSORTTOP);
}

// --- mail, tasks, shops, chat and payment ---

void SendRecvMail() {
    SendLongs(MSG_CS_RECVMAIL);
}

void SendOpenMail(int mailID) {
    SendLongs(MSG_CS_OPENMAIL, {mailID});
}

void SendCloseMail() {
    SendLongs(MSG_CS_CLOSEMAIL);
}

void SendAchievePrize(int achieveID) {
    SendLongs(MSG_CS_ACHIEVEPRIZE, {achieveID});
}

void SendTaskPrize(int taskID) {
    SendLongs(MSG_CS_TASKPRIZE, {taskID});
}

void SendBuyShopGoods(int shopType, int slot) {
    SendLongs(MSG_CS_BUYSHOPGOODS, {shopType, slot});
}

void SendCallBaowu(int drawKind) {
    SendLongs(MSG_CS_CALLBAOWU, {drawKind});
}

void SendWorldChat(std::string_view message) {
    SendText(MSG_CS_WORLDCHAT, message, kChatWidth);
}

// Carries just the message ID. OnPaySuccess in the VIP popup's unit calls it when the store
// reports a payment.
void SendPayOver() {
    SendLongs(MSG_CS_PAYOVER);
}

void SendGetGift(std::string_view giftCode) {
    SendText(MSG_CS_GETGIFT, giftCode, kGiftCodeWidth);
}

void SendFactionChat(std::string_view message) {
    SendText(MSG_CS_FACTIONCHAT, message, kChatWidth);
}

void SendFactionFuli() {
    SendLongs(MSG_CS_FACTIONFULI);
}

void SendQiandao() {
    SendLongs(MSG_CS_QIANDAO);
}

void SendBuyMoney() {
    SendLongs(MSG_CS_BUYMONEY);
}

void SendRefreshShop(int shopType) {
    SendLongs(MSG_CS_REFRESHSHOP, {shopType});
}

// --- clans ---

void SendMyFactionInfo() {
    SendLongs(MSG_CS_MYFACTIONINFO);
}

void SendFactionList() {
    SendLongs(MSG_CS_FACTIONLIST);
}

// Here the text comes before the icon, while SendSetFactionInfo sends the icon first; the two
// orders are not interchangeable.
void SendCreateFaction(std::string_view name, int icon) {
    Begin(MSG_CS_CREATEFACTION);
    PushSendString(name, kNameWidth);
    PushSendLong(icon);
    SendNetPack();
}

void SendJoinFaction(int factionID) {
    SendLongs(MSG_CS_JOINFACTION, {factionID});
}

void SendSetFactionInfo(int icon, std::string_view desc) {
    Begin(MSG_CS_SETFACTIONINFO);
    PushSendLong(icon);
    PushSendString(desc, kFactionDescWidth);
    SendNetPack();
}

void SendDismissFaction() {
    SendLongs(MSG_CS_DISMISSFACTION);
}

void SendShenqingList() {
    SendLongs(MSG_CS_SHENQINGLIST);
}

// The answer travels as an integer: 1 accepts the applicant, 0 refuses.
void SendAnswerShenqing(int actorID, bool accept) {
    SendLongs(MSG_CS_ANSWERSHENQING, {actorID, accept ? 1 : 0});
}

void SendKickMember(int actorID) {
    SendLongs(MSG_CS_KICKMEMBER, {actorID});
}

void SendFenpeiPrize(int actorID, int amount1, int amount2) {
    SendLongs(MSG_CS_FENPEIPRIZE, {actorID, amount1, amount2});
}

void SendFactionLog() {
    SendLongs(MSG_CS_FACTIONLOG);
}

void SendTuichuFaction() {
    SendLongs(MSG_CS_TUICHUFACTION);
}

void SendFactionBatResInfo() {
    SendLongs(MSG_CS_FACTIONBATRESINFO);
}

void SendFactionBatLog() {
    SendLongs(MSG_CS_FACTIONBATLOG);
}

// Both teams share one message with nothing between them. They are told apart by position, so
// team1 must be pushed first.
void SendSetFactionBatHero(const Team& team1, const Team& team2) {
    Begin(MSG_CS_SETFACTIONBATHERO);
    PushTeam(team1);
    PushTeam(team2);
    SendNetPack();
}

void SendGetFactionBatEnemy() {
    SendLongs(MSG_CS_GETFACTIONBATENEMY);
}

void SendSetFactionBatEnemy(int selfTeam, int enemyID, int enemyTeamID) {
    SendLongs(MSG_CS_SETFACTIONBATENEMY, {selfTeam, enemyID, enemyTeamID});
}

// Suits messages without fields; the ID is passed on unchecked, so the caller must pick one of
// that kind.
void SendBareRequest(int msgID) {
    SendLongs(msgID);
}
