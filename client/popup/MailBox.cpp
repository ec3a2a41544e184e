/*
 * Shows mails as list lines, each found again by its mail ID, while the mails themselves stay in
 * g_mailData. Opening builds an empty list and sends a request; each later UpdateMailBox call
 * compares the map with the list for one ID and adds, redraws or removes that line. The box is
 * remembered by a weak pointer, and one without a parent counts as closed.
 */
#include "client/popup/MailBox.h"

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{560, 820};
constexpr engine::Size kListSize{520, 680};
constexpr engine::Size kLineSize{500, 90};
constexpr float kTitleTopMargin = 40;
constexpr float kListTopMargin = 90;
constexpr float kCloseMargin = 35;
constexpr float kLineGap = 8;
constexpr int kTitleFontSize = 32;
constexpr int kLineTitleFontSize = 24;
constexpr int kTimeFontSize = 18;
constexpr engine::Color3B kTitleColor{0, 255, 255};
constexpr engine::Color3B kTimeColor{200, 200, 200};

std::weak_ptr<engine::Layer> s_mailBox;

engine::ui::ListView* ListOf(const engine::Layer& box) {
    return dynamic_cast<engine::ui::ListView*>(box.getChildByTag(MAILBOX_TAG_LIST).get());
}

// Runs from handlers that belong to the box's own children, so the extra reference keeps the box
// alive until its removal is complete.
void CloseMailBox(engine::Layer& box) {
    const std::shared_ptr<engine::Node> keep = box.shared_from_this();
    box.removeFromParent();
}

std::shared_ptr<engine::ui::Text> LineText(const char* name, int fontSize, engine::Vec2 pos) {
    return CreateNamedText("", name, fontSize, {0.0f, 0.5f}, pos);
}

// Makes a line with empty texts and no icon image; DrawLine fills them. The handler captures the
// ID by value, so it does not depend on the mail's record.
std::shared_ptr<engine::ui::Panel> BuildLine(int mailID) {
    auto line = engine::ui::Panel::create(kLineSize);
    line->setName("mail");
    line->setBackGroundImage("mailBox/lineBase.png");
    line->setTouchEnabled(true);
    line->setTouchPriority(engine::kMenuTouchPriority);
    line->addClickEventListener([mailID](engine::ui::Widget&) { SendOpenMail(mailID); });

    auto icon = engine::ui::ImageView::create();
    icon->setName("icon");
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition({50, kLineSize.height / 2});
    line->addChild(icon, 0, MAILLINE_TAG_ICON);
    // The title is centred at 90 * 0.65 = 58.5 above the line's bottom edge and the time at 22.5.
    line->addChild(LineText("title", kLineTitleFontSize, {100, kLineSize.height * 0.65f}), 0,
                   MAILLINE_TAG_TITLE);
    auto time = LineText("time", kTimeFontSize, {100, kLineSize.height * 0.25f});
    time->setTextColor(kTimeColor);
    line->addChild(time, 0, MAILLINE_TAG_TIME);
    return line;
}

// Sets the icon and both texts on each call, so a new line and a changed one go through the same
// code.
void DrawLine(engine::Node& line, const MailData& mail) {
    if (auto icon = line.getChildByTag<engine::ui::ImageView>(MAILLINE_TAG_ICON))
        icon->loadTexture(mail.isOpened == 0 ? "mailBox/mailIcon.png" : "mailBox/mailOpenIcon.png");
    if (auto title = line.getChildByTag<engine::ui::Text>(MAILLINE_TAG_TITLE))
        title->setString(mail.title);
    if (auto time = line.getChildByTag<engine::ui::Text>(MAILLINE_TAG_TIME))
        time->setString(mail.time);
}

std::shared_ptr<engine::Layer> BuildMailBox() {
    auto box = engine::Layer::create();
    box->setName("MailBox");
    engine::Layer* boxPtr = box.get();
    AddPopupBackdrop(*box, [boxPtr] { CloseMailBox(*boxPtr); });
    AddPopupPanel(*box, kPanelSize, "mailBox/base.png");

    const engine::Vec2 centre = VisibleRect::center();
    const float panelTop = centre.y + kPanelSize.height / 2;
    AddPopupTitle(*box, strMailBox, kTitleFontSize, kTitleColor,
                  {centre.x, panelTop - kTitleTopMargin});
    AddPopupCloseButton(*box,
                        {centre.x + kPanelSize.width / 2 - kCloseMargin, panelTop - kCloseMargin},
                        [boxPtr] { CloseMailBox(*boxPtr); });

    auto list = engine::ui::ListView::create(kListSize);
    list->setName("list");
    list->setItemsMargin(kLineGap);
    list->setAnchorPoint({0.5f, 1.0f});
    list->setPosition({centre.x, panelTop - kListTopMargin});
    list->setTouchPriority(engine::kMenuTouchPriority);
    box->addChild(list, 0, MAILBOX_TAG_LIST);
    return box;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateMailBoxLayer() {
    if (auto box = s_mailBox.lock(); box && box->parent()) return box;
    auto box = BuildMailBox();
    s_mailBox = box;
    // The list is empty here even if g_mailData already holds mails, as lines are made only by
    // UpdateMailBox.
    SendRecvMail();
    return box;
}

void UpdateMailBox(int mailID) {
    const auto box = s_mailBox.lock();
    if (!box || !box->parent()) return;
    engine::ui::ListView* list = ListOf(*box);
    if (!list) return;
    const auto record = g_mailData.find(mailID);
    engine::Node* line = list->innerContainer()->getChildByTag(mailID).get();
    // The tag lookup finds the node, but removal needs its place in the list.
    std::optional<std::size_t> index = line ? list->indexOf(line) : std::nullopt;
    // A mail gone from the map loses its line; if it never had one, nothing happens.
    if (record == g_mailData.end()) {
        if (index) list->removeItem(*index);
        return;
    }
    if (!index) {
        auto made = BuildLine(mailID);
        // Without this tag the next update of the same mail would not find the line and would add
        // a second one.
        made->setTag(mailID);
        list->pushBackCustomItem(made);
        // The list now holds the line, so the raw pointer stays valid after made goes out of
        // scope.
        line = made.get();
    }
    DrawLine(*line, record->second);
}

void InitMailBoxUnit() {
    s_mailBox.reset();
}
