/*
 * Shows the player's profile in a popup and keeps it in step with the account data. Building
 * creates the widgets with starting content and tags the three that change; a refresh then finds
 * them by tag and fills them from the shared records. The same refresh runs when an update is
 * requested from outside, so both paths show the same values. Two of the buttons open further
 * popups, which live in slots of their own.
 */
#include "client/popup/ActorInfo.h"

#include <string>

#include "bridge/RichText.h"
#include "client/GameScene/GameScene.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ActorChangeHead.h"
#include "client/popup/ActorRename.h"
#include "client/popup/PopupSlot.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"

namespace {

constexpr engine::Size kPanelSize{488.0f, 597.0f};
constexpr engine::Color3B kCyan{0, 252, 255};
constexpr engine::Color3B kWhite{255, 255, 255};
constexpr int kTitleFontSize = 24;
constexpr int kNameFontSize = 24;
constexpr int kInfoFontSize = 20;
// Centred at x 360, the text box spans 257.5 to 462.5, inside the 488 wide panel.
constexpr engine::Size kInfoBox{205.0f, 282.0f};

// Places in the panel (its bottom-left corner is the origin).
constexpr engine::Vec2 kTitlePos{244.0f, 556.0f};
constexpr engine::Vec2 kHeadPos{130.0f, 420.0f};
constexpr engine::Vec2 kNamePos{130.0f, 300.0f};
constexpr engine::Vec2 kInfoFramePos{360.0f, 360.0f};
constexpr engine::Vec2 kChangeNamePos{130.0f, 200.0f};
constexpr engine::Vec2 kChangeHeadPos{130.0f, 120.0f};
constexpr engine::Vec2 kClosePos{458.0f, 567.0f};
// 70 to the right of and 30 above the centre of the rename button, so the badge marks that button.
constexpr engine::Vec2 kNameBadgePos{200.0f, 230.0f};

PopupSlot<> s_popup;

void Close() {
    s_popup.close();
}

// The tag stays -1 for decoration; a widget that Refresh() must find again gets a tag of its own.
std::shared_ptr<engine::ui::ImageView> AddImage(engine::Node& parent, const std::string& image,
                                                engine::Vec2 pos, int tag = -1) {
    auto view = engine::ui::ImageView::create(image);
    view->setAnchorPoint({0.5f, 0.5f});
    view->setPosition(pos);
    parent.addChild(view, 0, tag);
    return view;
}

void FillInfo(const std::shared_ptr<RichText>& info) {
    // The text is cleared first because this runs on every refresh and the calls below add to what
    // is there.
    RichTextClearText(info);
    // While the actor ID is absent the line shows 0.
    RichTextAddText(info, 0, kWhite, 255,
                    strUserID + ": " + std::to_string(g_actorData.actorID.value_or(0)),
                    kInfoFontSize);
    RichTextAddText(info);
    RichTextAddText(info, 0, kWhite, 255, strTeamLevel + ": " + std::to_string(g_actorData.level),
                    kInfoFontSize);
}

// A widget not found under its tag is skipped, while the badge call is made with the flag either
// way, not just when a badge is due.
void Refresh(engine::Node& panel) {
    if (auto head = panel.getChildByTag<engine::ui::ImageView>(ACTORINFO_TAG_HEAD))
        head->loadTexture("head/" + std::to_string(g_actorData.headID) + ".png");
    if (auto name = panel.getChildByTag<engine::ui::Text>(ACTORINFO_TAG_NAME))
        name->setString(g_actorData.strName);
    if (auto info = panel.getChildByTag<RichText>(ACTORINFO_TAG_INFO)) FillInfo(info);
    UpdateRedSign(MSG_SC_ACTORNAME, g_isNameNewbie > 0, &panel, kNameBadgePos);
}

void Build(engine::Layer& root) {
    AddPopupBackdrop(root, Close);
    auto panel = AddPopupPanel(root, kPanelSize, "innerFrame.png");
    AddImage(*panel, "borderFrame.png", {kPanelSize.width / 2, kPanelSize.height / 2});
    AddImage(*panel, "actorInfo/titleImage.png", kTitlePos);
    auto title = engine::ui::Text::create(strActorInfo, kTitleFontSize);
    title->setTextColor(kCyan);
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition(kTitlePos);
    panel->addChild(title);

    AddImage(*panel, "actorInfo/headBase.png", kHeadPos);
    // Portrait 1 only gives the widget an image to start with; Refresh() at the end of this
    // function loads the player's own.
    AddImage(*panel, "head/1.png", kHeadPos, ACTORINFO_TAG_HEAD);
    AddImage(*panel, "actorInfo/nameBase.png", kNamePos);
    auto name = engine::ui::Text::create("", kNameFontSize);
    name->setTextColor(kCyan);
    name->setAnchorPoint({0.5f, 0.5f});
    name->setPosition(kNamePos);
    panel->addChild(name, 0, ACTORINFO_TAG_NAME);

    AddImage(*panel, "actorInfo/infoBaseFrame.png", kInfoFramePos);
    auto info = CreateRichText();
    SetRichTextSize(info, kInfoBox.width, kInfoBox.height);
    info->setAnchorPoint({0.5f, 0.5f});
    info->setPosition(kInfoFramePos);
    panel->addChild(info, 0, ACTORINFO_TAG_INFO);

    AddPopupButton(*panel, "changeName", "actorInfo/changeNameBtn", kChangeNamePos,
                   [] { AddPopupAboveScreens(CreateActorRenameLayer()); });
    AddPopupButton(*panel, "changeHead", "actorInfo/changeHeadBtn", kChangeHeadPos,
                   [] { AddPopupAboveScreens(CreateActorChangeHeadLayer()); });
    AddPopupImageButton(*panel, "close", "closeBtn.png", kClosePos, Close);
    // Must follow the addChild calls above, since Refresh() looks its widgets up in the panel.
    Refresh(*panel);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateActorInfoLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("ActorInfo");
    Build(*root);
    return root;
}

void UpdateActorInfoLayer() {
    if (auto panel = s_popup.panel()) Refresh(*panel);
}

void InitActorInfoUnit() {
    s_popup.forget();
}
