/*
 * Lets a clan's leader answer join requests and reach the settings and disband actions. Creating
 * the popup puts it in the slot and asks for the requests, leaving the list empty until
 * ReflushFactionRequestList fills it with one row per entry. Touching an answer button only sends
 * a request; the rows change when the next list is handed in. Settings and the disband question
 * open as further popups above this one, which stays open beneath them.
 */
#include "client/popup/ClanManage.h"

#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/popup/ClanSet.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{560, 760};
constexpr engine::Size kListSize{500, 520};
constexpr engine::Size kRowSize{500, 100};
constexpr engine::Size kHeadSize{80, 80};
constexpr float kRowGap = 27;
constexpr float kTitleTopMargin = 40;
constexpr float kButtonsTopMargin = 110;
constexpr float kListTopMargin = 170;
constexpr int kTitleFontSize = 32;
constexpr int kRowFontSize = 22;
constexpr engine::Color3B kTitleColor{0, 255, 255};

PopupSlot<> s_popup;

void Close() {
    s_popup.close();
}

// Nothing is sent by the touch itself: the request is the confirm box's action, so cancelling
// there leaves the clan as it was. This popup isn't closed here in either case.
void OnDisbandTouched() {
    AddPopupAboveScreens(
        CreateConfirmBoxLayer([] { SendDismissFaction(); }, strClanDisbandConfirm));
}

std::shared_ptr<engine::ui::Text> AddRowText(engine::Node& row, int tag, const char* name,
                                             const std::string& text, engine::Vec2 position) {
    auto label = CreateNamedText(text, name, kRowFontSize, {0.0f, 0.5f}, position);
    row.addChild(label, 0, tag);
    return label;
}

// The ID and the answer are captured by value, because the entry the row was built from need not
// exist any more when the button is touched.
void AddAnswerButton(engine::Node& row, const char* name, const std::string& image, float x,
                     int actorID, bool accept) {
    AddPopupImageButton(row, name, image, {x, kRowSize.height / 2},
                        [actorID, accept] { SendAnswerShenqing(actorID, accept); });
}

// The row is tagged with the actor ID, while its children use the small CLANREQUEST tags; the two
// kinds of number don't mix, as the children are looked up within their row. With a middle of 50,
// the name stands at height 68 and the level at 32.
std::shared_ptr<engine::ui::Panel> BuildRow(const ClanRequestEntry& entry) {
    const float middle = kRowSize.height / 2;
    auto row = CreatePortraitRow("request" + std::to_string(entry.id), entry.id, kRowSize,
                                 "clanHome/requestBase.png", CLANREQUEST_TAG_HEAD, entry.icon,
                                 {55, middle});
    // Sets the portrait to 80 by 80, which leaves 20 of the row's 100 units of height free.
    row->getChildByTag(CLANREQUEST_TAG_HEAD)->setContentSize(kHeadSize);
    AddRowText(*row, CLANREQUEST_TAG_NAME, "name", entry.name, {110, middle + 18});
    AddRowText(*row, CLANREQUEST_TAG_LEVEL, "level", std::to_string(entry.level) + strClanActorLv,
               {110, middle - 18});
    AddAnswerButton(*row, "accept", "clanHome/acceptBtn.png", 330, entry.id, true);
    AddAnswerButton(*row, "reject", "clanHome/rejectBtn.png", 440, entry.id, false);
    return row;
}

std::shared_ptr<engine::Layer> BuildPopup() {
    auto root = engine::Layer::create();
    root->setName("ClanManage");
    AddPopupBackdrop(*root, Close);
    AddPopupPanel(*root, kPanelSize, "clanHome/manageBase.png");

    const engine::Vec2 centre = VisibleRect::center();
    const float panelTop = centre.y + kPanelSize.height / 2;
    AddPopupTitle(*root, strClanManageTitle, kTitleFontSize, kTitleColor,
                  {centre.x, panelTop - kTitleTopMargin});
    AddPopupImageButton(*root, "set", "clanHome/setBtn.png",
                        {centre.x - 110, panelTop - kButtonsTopMargin},
                        [] { AddPopupAboveScreens(CreateClanSetLayer()); });
    AddPopupImageButton(*root, "disband", "clanHome/disbandBtn.png",
                        {centre.x + 110, panelTop - kButtonsTopMargin}, OnDisbandTouched);

    // The area shows four whole rows: 4 * 100 plus 3 gaps of 27 is 481 of 520 units, while five
    // rows would need 608 and have to be scrolled. It ends 170 + 520 = 690 units below the panel's
    // top, 70 above its lower edge.
    auto list = engine::ui::ListView::create(kListSize);
    list->setName("requests");
    list->setItemsMargin(kRowGap);
    list->setAnchorPoint({0.5f, 1.0f});
    list->setPosition({centre.x, panelTop - kListTopMargin});
    list->setTouchPriority(engine::kMenuTouchPriority);
    root->addChild(list, 0, CLANMANAGE_TAG_LIST);
    return root;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateClanManageLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto popup = BuildPopup();
    // Held before the request is sent, since the answer reaches the list through the slot.
    s_popup.hold(popup);
    SendShenqingList();
    return popup;
}

// The new list replaces the old one as a whole, with no merging: an applicant missing from entries
// loses the row, and empty entries leave an empty list.
void ReflushFactionRequestList(const std::vector<ClanRequestEntry>& entries) {
    const auto popup = s_popup.shown();
    if (!popup) return;
    // Used without a null check because BuildPopup gives the popup this list under the same tag;
    // keep the two in step.
    const auto list = popup->getChildByTag<engine::ui::ListView>(CLANMANAGE_TAG_LIST);
    list->removeAllItems();
    for (const ClanRequestEntry& entry : entries)
        list->pushBackCustomItem(BuildRow(entry));
    // The old scroll position belonged to rows that are gone, so the list starts at its top again.
    list->jumpToTop();
}

void InitClanManageUnit() {
    s_popup.forget();
}
