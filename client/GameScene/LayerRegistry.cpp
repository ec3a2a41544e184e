/*
 * Holds the table of the game's screens, popups and overlay as compile-time data, with the lookups
 * over it. The rows are written with ScreenRow, PopupRow and OverlayRow, which fill in the fields
 * that the kind of row settles. The static_asserts then check the table, so a bad row stops the
 * build instead of failing at run time. LayerRows hands out the whole table, FindScreenRow picks
 * one screen by its ID, and ResetLayerUnits calls the resets from top to bottom. Nothing here
 * changes after compilation; the order of the rows is itself data, since screens are built in it.
 */
#include "client/GameScene/LayerRegistry.h"

#include <algorithm>
#include <array>

#include "client/GameScene/ChallengeBattleLayer.h"
#include "client/GameScene/ClanLayer.h"
#include "client/GameScene/EnchantLayer.h"
#include "client/GameScene/HeroLayer.h"
#include "client/GameScene/IdleBattleLayer.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/MainUILayer.h"
#include "client/GameScene/MoneyShopLayer.h"
#include "client/GameScene/PackageLayer.h"
#include "client/GameScene/SelArenaLayer.h"
#include "client/GameScene/SelBattleFieldLayer.h"
#include "client/GameScene/SelBossLayer.h"
#include "client/GameScene/SelClanBattleLayer.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/GameScene/TaskLayer.h"
#include "client/GameScene/TreasureShopLayer.h"
#include "client/popup/ActorChangeHead.h"
#include "client/popup/ActorInfo.h"
#include "client/popup/ActorRename.h"
#include "client/popup/ArenaSortlist.h"
#include "client/popup/BuyMoney.h"
#include "client/popup/ChallengePrize.h"
#include "client/popup/ChatBox.h"
#include "client/popup/ClanBattleFight.h"
#include "client/popup/ClanBattleJoin.h"
#include "client/popup/ClanLog.h"
#include "client/popup/ClanManage.h"
#include "client/popup/ClanPrize.h"
#include "client/popup/ClanSet.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/CreateClan.h"
#include "client/popup/FightBoss.h"
#include "client/popup/GoodsCombine.h"
#include "client/popup/GoodsDetail.h"
#include "client/popup/GoodsSource.h"
#include "client/popup/HeroStats.h"
#include "client/popup/HonorShop.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/InfoBoxSmall.h"
#include "client/popup/MailBox.h"
#include "client/popup/MailContent.h"
#include "client/popup/MedalShop.h"
#include "client/popup/ReConnecting.h"
#include "client/popup/SignIn.h"
#include "client/popup/TaskFinish.h"
#include "client/popup/UseCdkey.h"
#include "client/popup/UseExpGoods.h"
#include "client/popup/VIPDesc.h"

namespace {

// Serves both FirstScreen and Screen rows, so the caller names the kind. The create function comes
// in as a reference, which rules out passing null for a screen.
constexpr LayerRow ScreenRow(LayerKind kind, int id, std::string_view unit, LayerBuild& build,
                             UnitReset& reset) {
    // The values follow the order of LayerRow's fields. The function's address is stored because
    // the field must also be able to hold null for popups.
    return {kind, id, unit, &build, reset};
}

// A popup row exists for its reset alone: its ID is 0 and its build pointer is null. Code that
// walks the rows to build layers must skip this kind before calling build.
constexpr LayerRow PopupRow(std::string_view unit, UnitReset& reset) {
    return {LayerKind::Popup, 0, unit, nullptr, reset};
}

// An overlay shares ID 0 with the popups but does have a create function, so an ID of 0 does not
// mean that there is nothing to build. Test the kind to tell the two apart.
constexpr LayerRow OverlayRow(std::string_view unit, LayerBuild& build, UnitReset& reset) {
    return {LayerKind::Overlay, 0, unit, &build, reset};
}

// The screens are built in the order of their rows. The idle battle screen comes first because
// it sets IDLEBATTLE_CENTERPOS, which the challenge battle screens read when they are built.
// The full order, as screens join: idle battle, bag, hero roster, task, achievement, boss
// selection, boss battle, arena, arena battle, battlefield, battlefield battle, gold shop,
// enchant, treasure shop, the chat box (depth 100, untagged), clan list, clan home, clan battle,
// clan battle playback.
constexpr std::array kRows{
    PopupRow("popup/ConfirmBox", InitConfirmBoxUnit),
    PopupRow("popup/InfoBoxSmall", InitInfoBoxSmallUnit),
    PopupRow("popup/InfoBoxBig", InitInfoBoxBigUnit),
    PopupRow("popup/ReConnecting", InitReConnectingUnit),
    PopupRow("popup/FightBoss", InitFightBossUnit),
    PopupRow("popup/ArenaSortlist", InitArenaSortlistUnit),
    PopupRow("popup/ChallengePrize", InitChallengePrizeUnit),
    PopupRow("popup/HeroStats", InitHeroStatsUnit),
    PopupRow("popup/TaskFinish", InitTaskFinishUnit),
    PopupRow("popup/SignIn", InitSignInUnit),
    PopupRow("popup/ActorInfo", InitActorInfoUnit),
    PopupRow("popup/ActorRename", InitActorRenameUnit),
    PopupRow("popup/ActorChangeHead", InitActorChangeHeadUnit),
    PopupRow("popup/VIPDesc", InitVIPDescUnit),
    PopupRow("popup/UseCdkey", InitUseCdkeyUnit),
    PopupRow("popup/GoodsCombine", InitGoodsCombineUnit),
    PopupRow("popup/GoodsDetail", InitGoodsDetailUnit),
    PopupRow("popup/GoodsSource", InitGoodsSourceUnit),
    PopupRow("popup/BuyMoney", InitBuyMoneyUnit),
    PopupRow("popup/HonorShop", InitHonorShopUnit),
    PopupRow("popup/MedalShop", InitMedalShopUnit),
    PopupRow("popup/UseExpGoods", InitUseExpGoodsUnit),
    PopupRow("popup/MailBox", InitMailBoxUnit),
    PopupRow("popup/MailContent", InitMailContentUnit),
    PopupRow("popup/CreateClan", InitCreateClanUnit),
    PopupRow("popup/ClanLog", InitClanLogUnit),
    PopupRow("popup/ClanManage", InitClanManageUnit),
    PopupRow("popup/ClanSet", InitClanSetUnit),
    PopupRow("popup/ClanPrize", InitClanPrizeUnit),
    PopupRow("popup/ClanBattleJoin", InitClanBattleJoinUnit),
    PopupRow("popup/ClanBattleFight", InitClanBattleFightUnit),
    ScreenRow(LayerKind::FirstScreen, GAMELAYER_MAINUI, "GameScene/MainUILayer", CreateMainUILayer,
              InitMainUILayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_IDLEBATTLE, "GameScene/IdleBattleLayer",
              CreateIdleBattleLayer, InitIdleBattleLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_PACKAGE, "GameScene/PackageLayer", CreatePackageLayer,
              InitPackageLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_HERO, "GameScene/HeroLayer", CreateHeroLayer,
              InitHeroLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_TASK, "GameScene/TaskLayer", CreateTaskLayer,
              InitTaskLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_ACHIEVEMENT, "GameScene/TaskLayer",
              CreateAchievementLayer, InitAchievementLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_SELBOSS, "GameScene/SelBossLayer", CreateSelBossLayer,
              InitSelBossLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_BOSSBATTLE, "GameScene/ChallengeBattleLayer",
              CreateBossBattleLayer, InitBossBattleLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_SELARENA, "GameScene/SelArenaLayer", CreateSelArenaLayer,
              InitSelArenaLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_ARENABATTLE, "GameScene/ChallengeBattleLayer",
              CreateArenaBattleLayer, InitArenaBattleLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_SELBATTLEFIELD, "GameScene/SelBattleFieldLayer",
              CreateSelBattleFieldLayer, InitSelBattleFieldLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_BATTLEFIELDBATTLE, "GameScene/ChallengeBattleLayer",
              CreateBattleFieldBattleLayer, InitBattleFieldBattleLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_MONEYSHOP, "GameScene/MoneyShopLayer",
              CreateMoneyShopLayer, InitMoneyShopLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_ENCHANTSHOP, "GameScene/EnchantLayer",
              CreateEnchantLayer, InitEnchantLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_TREASURESHOP, "GameScene/TreasureShopLayer",
              CreateTreasureShopLayer, InitTreasureShopLayerUnit),
    OverlayRow("popup/ChatBox", CreateChatBoxLayer, InitChatBoxUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_SELCLAN, "GameScene/SelClanLayer", CreateSelClanLayer,
              InitSelClanLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_CLAN, "GameScene/ClanLayer", CreateClanLayer,
              InitClanLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_SELCLANBATTLE, "GameScene/SelClanBattleLayer",
              CreateSelClanBattleLayer, InitSelClanBattleLayerUnit),
    ScreenRow(LayerKind::Screen, GAMELAYER_CLANBATTLE, "GameScene/ChallengeBattleLayer",
              CreateClanBattleLayer, InitClanBattleLayerUnit),
};

// Checks one row by itself; clashes between rows are left to ScreenIDsAreDistinct. It is constexpr
// so that the static_assert below can run it over the table.
constexpr bool IsWellFormed(const LayerRow& row) {
    if (row.unit.empty()) return false;
    // The two kinds that ChangeMainMutexLayer does not show must keep ID 0, and the two screen
    // kinds need a positive one. For example, a Screen row with ID 0 fails here, and so does an
    // Overlay row with ID 7.
    const bool untagged = row.kind == LayerKind::Popup || row.kind == LayerKind::Overlay;
    return untagged ? row.id == 0 : row.id > 0;
}

// Compares each pair of rows once, with j starting after i. The cost is quadratic, but it is paid
// while compiling.
constexpr bool ScreenIDsAreDistinct() {
    // Rows with ID 0 are left out of the comparison, because the popups and the overlay all share
    // it. Two rows with ID 102 would make the result false.
    for (std::size_t i = 0; i < kRows.size(); ++i)
        for (std::size_t j = i + 1; j < kRows.size(); ++j)
            if (kRows[i].id != 0 && kRows[i].id == kRows[j].id) return false;
    return true;
}

// A row that breaks the rule stops the compilation with this message, so the functions below can
// rely on the IDs without checking them again.
static_assert(std::ranges::all_of(kRows, IsWellFormed), "a screen has an ID, a popup none");
static_assert(ScreenIDsAreDistinct(), "two screens share an ID");
// Counts the rows by their kind field. Moving the first screen to another row means changing both
// rows together, since zero or two such rows do not compile.
static_assert(std::ranges::count(kRows, LayerKind::FirstScreen, &LayerRow::kind) == 1,
              "exactly one screen is shown first");

}  // namespace

// The span refers to the static table and copies nothing, so it stays valid for the whole run and
// callers need not keep anything alive.
std::span<const LayerRow> LayerRows() {
    return kRows;
}

// Searches the table from the top; the distinct IDs make the first match the only one. The
// returned pointer leads into the static table, so it may be kept but not freed.
const LayerRow* FindScreenRow(int id) {
    // The test for a positive ID keeps a search for 0 from returning the first popup row. So 2
    // finds the idle battle screen, while 0, -1 and 7 find nothing.
    const auto row =
        std::ranges::find_if(kRows, [id](const LayerRow& r) { return r.id > 0 && r.id == id; });
    // Dereferencing and taking the address turns the iterator into a plain pointer, whatever type
    // the library uses for array iterators.
    return row != kRows.end() ? &*row : nullptr;
}

// A unit with several screens has a row and a reset for each of them, as the challenge battle unit
// does, so each screen's state is put back separately. The popup rows stand first in the table and
// are therefore reset before the screens.
void ResetLayerUnits() {
    for (const LayerRow& row : kRows)
        row.reset();
}
