/*
 * Lists the clans a player can join and sends the join request. Opening the screen asks for the
 * list; ReflushClanList then replaces the rows by panels from BuildRow, whose button sends the ID
 * of its own clan. The screen is found through a weak reference, so a redraw does nothing once it
 * is gone.
 */
#include "client/GameScene/SelClanLayer.h"

#include "client/GameScene/ClanLayer.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainMutexLayer.h"
#include "client/GameScene/ModeScreen.h"
#include "client/VisibleRect.h"
#include "client/maindef.h"
#include "client/popup/CreateClan.h"
#include "client/requests.h"
#include "engine/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr float kTitleBarHeight = 110.0f;
constexpr float kCreateBandHeight = 90.0f;
constexpr float kRowGap = 20.0f;
constexpr engine::Size kRowSize{600.0f, 110.0f};
constexpr float kListWidth = 600.0f;
constexpr float kListBottomMargin = 10.0f;
constexpr int kNameFontSize = 26;
constexpr int kCountFontSize = 22;

std::weak_ptr<engine::Layer> s_screen;

std::shared_ptr<engine::ui::ListView> ListOf(const engine::Layer& screen) {
    return screen.getChildByTag<engine::ui::ListView>(SELCLAN_TAG_LIST);
}

std::shared_ptr<engine::ui::Panel> BuildRow(const ClanListEntry& clan) {
    auto row = engine::ui::Panel::create(kRowSize);
    row->setName("clan" + std::to_string(clan.id));
    row->setTag(clan.id);
    auto base = engine::ui::ImageView::create("selClanLayer/rowBase.png");
    base->setName("base");
    base->setAnchorPoint({0.0f, 0.0f});
    // The order -1 puts the base image beneath the icon, which is added at 0.
    row->addChild(base, -1);

    const float middle = kRowSize.height / 2.0f;
    auto icon = engine::ui::ImageView::create(ClanEmblemImage(clan.icon));
    icon->setName("icon");
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition(65.0f, middle);
    row->addChild(icon, 0, SELCLAN_ROW_ICON);
    // Clan names are the players' own texts: drawn as they are, never read as markup.
    AddModeText(*row, SELCLAN_ROW_NAME, "name", {130.0f, middle + 18.0f}, kNameFontSize)
        ->setString(clan.name);
    AddModeText(*row, SELCLAN_ROW_COUNT, "count", {130.0f, middle - 22.0f}, kCountFontSize)
        ->setString(std::to_string(clan.memNum) + "/" + std::to_string(CLAN_MEMBER_LIMIT));
    // Copied out because the button outlives the entry: the entry belongs to the caller's vector,
    // while the row stays in the list.
    const int clanID = clan.id;
    AddModeButton(*row, SELCLAN_ROW_JOIN, "join", "selClanLayer/joinBtn.png", {520.0f, middle},
                  [clanID] { SendJoinFaction(clanID); });
    return row;
}

std::shared_ptr<engine::Layer> BuildScreen() {
    auto screen = engine::Layer::create();
    screen->setName("SelClanLayer");
    AddModeScreenFrame(*screen, "selClanLayer", SELCLAN_TAG_TITLE);

    const float top = VisibleRect::top().y - kTitleBarHeight;
    const float centreX = VisibleRect::center().x;

    AddModeButton(*screen, SELCLAN_TAG_CREATE, "create", "selClanLayer/createBtn.png",
                  {centreX, top - kCreateBandHeight / 2.0f},
                  [] { AddPopupAboveScreens(CreateCreateClanLayer()); });

    const float listTop = top - kCreateBandHeight;
    // Keeps the list clear of the bottom menu. The list hangs by its top edge right under the band
    // of the create button, and its height is what remains down to here.
    const float listBottom = VisibleRect::bottom().y + BOTTOMMENU_HEIGHT + kListBottomMargin;
    auto list = engine::ui::ListView::create({kListWidth, listTop - listBottom});
    list->setName("list");
    list->setItemsMargin(kRowGap);
    list->setAnchorPoint({0.5f, 1.0f});
    list->setPosition({centreX, listTop});
    screen->addChild(list, 0, SELCLAN_TAG_LIST);

    ObserveScreenSwitch(*screen, GAMELAYER_SELCLAN, [] { SendFactionList(); });
    return screen;
}

}  // namespace

std::string ClanEmblemImage(int emblem) {
    return "skillIcon/" + std::to_string(emblem) + ".png";
}

std::shared_ptr<engine::Layer> CreateSelClanLayer() {
    if (auto screen = s_screen.lock()) return screen;
    auto screen = BuildScreen();
    s_screen = screen;
    return screen;
}

void ReflushClanList(const std::vector<ClanListEntry>& clans) {
    const auto screen = s_screen.lock();
    // A list that arrives while another screen is shown is dropped; the next opening asks for a
    // fresh one.
    if (!screen || GetCurMainMutexLayerID() != GAMELAYER_SELCLAN) return;
    const auto list = ListOf(*screen);
    list->removeAllItems();
    for (const ClanListEntry& clan : clans)
        list->pushBackCustomItem(BuildRow(clan));
    // The rows are new, so the old scroll position could point at other clans.
    list->jumpToTop();
}

void InitSelClanLayerUnit() {
    // The screen itself is not touched; ReflushClanList does nothing until CreateSelClanLayer has
    // built a new one.
    s_screen.reset();
}
