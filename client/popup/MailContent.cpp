/*
 * Turns one mail message into a popup. The fields are first read into a Content, and the popup is
 * built from that copy alone. ContentColumn stacks the nodes from the top, noting distances as it
 * goes, and sets positions only in finish, once the total height is known. The popup is remembered
 * by a weak pointer; while it has a parent, a further call returns it before any field is read.
 */
#include "client/popup/MailContent.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "bridge/RichText.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{560, 820};
constexpr engine::Size kScrollSize{500, 580};
constexpr float kContentWidth = 480;  // inside the scroll view, left and right margins included
constexpr float kContentLeft = 10;
constexpr float kBodyMinHeight = 200;
constexpr float kTitleTopMargin = 40;
constexpr float kScrollTopMargin = 90;
constexpr float kCloseMargin = 35;
constexpr float kButtonBottomMargin = 60;
constexpr float kFooterHeight = 34;
constexpr float kAttachmentHeight = 34;
constexpr float kGap = 10;
constexpr float kCellSide = 80;
constexpr float kCellStep = 115;  // from one goods cell of a row to the next
// Four cells in a row end at 10 + 3 * 115 + 80 = 435, inside the 480 content width; rows have 95 -
// 80 = 15 between them.
constexpr float kRowStep = 95;
constexpr int kTitleFontSize = 28;
constexpr int kBodyFontSize = 20;
constexpr int kLineFontSize = 22;
constexpr engine::Color3B kTitleColor{0, 255, 255};
constexpr engine::Color3B kBodyColor{0, 0, 0};
constexpr engine::Color3B kLineColor{60, 40, 20};
// The sheet under the scroll view: the body is black and the server's colours are chosen for a
// light page.
constexpr engine::Color3B kPaperColor{245, 236, 214};
constexpr std::size_t kGoodsSlots = 10;

struct Goods {
    int goodsID = 0;
    int count = 0;
};

// The fields of MSG_SC_MAILCONTENT the popup shows.
struct Content {
    std::string title;
    std::string body;
    std::string footer;
    std::array<int, 4> currencies{};  // money, diamonds, honour, medals
    int bossNum = 0;
    std::vector<Goods> goods;  // the non-empty places, in the order received

    // Uses the same tests as FillScroll, so the take button appears exactly when some attachment
    // is drawn; 5 medals alone are enough.
    bool hasAttachment() const {
        return bossNum > 0 || !goods.empty() ||
               std::ranges::any_of(currencies, [](int amount) { return amount > 0; });
    }
};

// The order must match Content::currencies and the tags counted from MAILCONTENT_TAG_MONEY: index
// 2 gives sign/honorSign.png and tag 12.
constexpr std::array<const char*, 4> kCurrencySigns{"money", "diamond", "honor", "medal"};

std::weak_ptr<engine::Layer> s_mailContent;

// Each read takes the next field of the message, so the order is fixed and fields that are not
// shown must still be read.
Content ReadContent() {
    Content content;
    GetRecvLong();  // the mail ID: the server takes the mail last opened
    content.title = GetRecvString(64);
    content.body = GetRecvString(1024);
    content.footer = GetRecvString(32);
    for (int& amount : content.currencies)
        amount = GetRecvLong();
    content.bossNum = GetRecvLong();
    GetRecvLong();  // reserved
    // A goods ID of 0 marks an empty place. The loop goes on past it, because a later place may be
    // filled.
    for (std::size_t i = 0; i < kGoodsSlots; ++i) {
        const int goodsID = GetRecvWord();
        const int count = GetRecvWord();
        if (goodsID != 0) content.goods.push_back({goodsID, count});
    }
    return content;
}

// The handlers calling this belong to the popup's children; the extra reference keeps the popup
// alive until the removal is done.
void Close(engine::Layer& popup) {
    const std::shared_ptr<engine::Node> keep = popup.shared_from_this();
    popup.removeFromParent();
}

// Lays its nodes out top to bottom in the scroll content; y is the distance from the top.
class ContentColumn {
public:
    explicit ContentColumn(engine::ui::ScrollView& scroll) : scroll_(scroll) {}

    // The text must be formatted before it can be measured, so the body is sized twice: first at
    // the least height, then at the real one. A text 350 high moves y_ from 10 to 10 + 350 + 10 =
    // 370; one 60 high still takes 200 and moves it to 220.
    void addBody(const std::string& markup) {
        auto body = CreateRichText();
        body->setName("body");
        SetRichTextSize(body, kContentWidth - 2 * kContentLeft, kBodyMinHeight);
        FormatRichText(body, markup, kBodyColor, kBodyFontSize);
        const float height = std::max(RichTextGetRealHeight(body), kBodyMinHeight);
        SetRichTextSize(body, kContentWidth - 2 * kContentLeft, height);
        // Placed before y_ advances, since place records the current y_ as the node's top.
        place(body, {0.0f, 1.0f}, kContentLeft, MAILCONTENT_TAG_BODY);
        y_ += height + kGap;
    }

    void addLine(const std::string& text, int tag) {
        auto line = engine::ui::Text::create(text, kLineFontSize);
        line->setName("footer");
        line->setTextColor(kLineColor);
        place(line, {0.0f, 1.0f}, kContentLeft, tag);
        // Advances by a fixed 34 whatever the text's height, so the line has room for one row of
        // text.
        y_ += kFooterHeight;
    }

    // An attachment line: a sign at half size (none for boss challenges) and its text.
    void addAttachment(const std::string& sign, const std::string& text, int tag) {
        auto holder = engine::Node::create();
        holder->setName("attachment");
        float left = 0;
        if (!sign.empty()) {
            auto image = engine::ui::ImageView::create(sign);
            image->setName("sign");
            image->setScale(0.5f);
            image->setAnchorPoint({0.0f, 0.5f});
            // The holder's origin is the top edge of the line, so its children are centred 17
            // below it, at a negative y.
            image->setPosition({0, -kAttachmentHeight / 2});
            holder->addChild(image);
            // The width is halved to match the scale, then 8 is left free: a sign 80 wide puts the
            // text at 48.
            left = image->contentSize().width * 0.5f + 8;
        }
        auto amount = engine::ui::Text::create(text, kLineFontSize);
        amount->setName("amount");
        amount->setTextColor(kLineColor);
        amount->setAnchorPoint({0.0f, 0.5f});
        amount->setPosition({left, -kAttachmentHeight / 2});
        holder->addChild(amount);
        place(holder, {0.0f, 0.0f}, kContentLeft, tag);
        y_ += kAttachmentHeight;
    }

    void addGoods(const std::vector<Goods>& goods) {
        // Needed because zero rows would give -95 + 80 = -15 below and pull y_ back up.
        if (goods.empty()) return;
        y_ += kGap;
        for (std::size_t i = 0; i < goods.size(); ++i) {
            auto cell = CreateSingleGoodsLayout(goods[i].goodsID, goods[i].count);
            const auto column = static_cast<float>(i % MAILCONTENT_GOODS_PER_ROW);
            const auto row = static_cast<float>(i / MAILCONTENT_GOODS_PER_ROW);
            cell->setAnchorPoint({0.0f, 1.0f});
            cell->setTouchEnabled(false);
            // Recorded here rather than through place, which would overwrite the cell's tag. For i
            // = 5 the column and row are both 1, so x is 10 + 115 = 125 and y is y_ + 95.
            pending_.push_back({cell, kContentLeft + column * kCellStep, y_ + row * kRowStep});
            cell->setName("goods");
            scroll_.innerContainer()->addChild(cell);
        }
        // Integer division rounded up: 10 goods give 13 / 4 = 3 rows, which take 2 * 95 + 80 =
        // 270.
        const auto rows = static_cast<float>((goods.size() + MAILCONTENT_GOODS_PER_ROW - 1) /
                                             MAILCONTENT_GOODS_PER_ROW);
        y_ += (rows - 1) * kRowStep + kCellSide;
    }

    // Sizes the content (never lower than the view) and puts every node at its place from the
    // top, now that the height is known.
    void finish() {
        // Positions count upward from the bottom while y counts down from the top, hence the
        // subtraction below. With y_ at 370 the height is 580, not 380, and a node recorded at 10
        // goes to 570.
        const float height = std::max(y_ + kGap, kScrollSize.height);
        scroll_.setInnerContainerSize({kScrollSize.width, height});
        for (const Pending& p : pending_)
            p.node->setPosition({p.x, height - p.y});
        // Comes after the resize, because where the top lies depends on the content height.
        scroll_.jumpToTop();
    }

private:
    struct Pending {
        std::shared_ptr<engine::Node> node;
        float x;
        float y;
    };

    // Adds the node at once but only notes where it goes; the caller advances y_ afterwards, and
    // finish sets the position.
    void place(const std::shared_ptr<engine::Node>& node, engine::Vec2 anchor, float x, int tag) {
        node->setAnchorPoint(anchor);
        node->setTag(tag);
        pending_.push_back({node, x, y_});
        scroll_.innerContainer()->addChild(node);
    }

    // A reference, so the column must not outlive the scroll view; FillScroll uses it as a local.
    engine::ui::ScrollView& scroll_;
    std::vector<Pending> pending_;
    float y_ = kGap;
};

// The order of the calls is the order on screen, and finish must come last, since it places only
// what was added before it.
void FillScroll(engine::ui::ScrollView& scroll, const Content& content) {
    ContentColumn column(scroll);
    column.addBody(content.body);
    column.addLine(content.footer, MAILCONTENT_TAG_FOOTER);
    for (std::size_t i = 0; i < content.currencies.size(); ++i) {
        // A skipped currency leaves no blank line, as y_ does not move. The tag follows the
        // currency and not the row: 50 diamonds alone give one line "x 50" tagged 11.
        if (content.currencies[i] <= 0) continue;
        column.addAttachment(std::string("sign/") + kCurrencySigns[i] + "Sign.png",
                             "x " + std::to_string(content.currencies[i]),
                             MAILCONTENT_TAG_MONEY + static_cast<int>(i));
    }
    if (content.bossNum > 0)
        column.addAttachment("", strBossNum + " x " + std::to_string(content.bossNum),
                             MAILCONTENT_TAG_BOSS);
    column.addGoods(content.goods);
    column.finish();
}

std::shared_ptr<engine::Layer> BuildPopup(const Content& content) {
    auto popup = engine::Layer::create();
    popup->setName("MailContent");
    // The handlers keep a raw pointer, because a shared one stored in the popup's own children
    // would stop it from ever being freed.
    engine::Layer* popupPtr = popup.get();
    AddPopupBackdrop(*popup, [popupPtr] { Close(*popupPtr); });
    AddPopupPanel(*popup, kPanelSize, "mailBox/base.png");

    const engine::Vec2 centre = VisibleRect::center();
    const float panelTop = centre.y + kPanelSize.height / 2;
    AddPopupTitle(*popup, content.title, kTitleFontSize, kTitleColor,
                  {centre.x, panelTop - kTitleTopMargin});
    AddPopupCloseButton(*popup,
                        {centre.x + kPanelSize.width / 2 - kCloseMargin, panelTop - kCloseMargin},
                        [popupPtr] { Close(*popupPtr); });

    // Added before the scroll view, at the same point, so that the text is drawn over the sheet.
    auto paper = engine::ui::ImageView::create("mailBox/paper.png");
    paper->setName("paper");
    paper->setColor(kPaperColor);
    paper->setAnchorPoint({0.5f, 1.0f});
    paper->setPosition({centre.x, panelTop - kScrollTopMargin});
    popup->addChild(paper);

    auto scroll = AddPopupScroll(*popup, kScrollSize, {centre.x, panelTop - kScrollTopMargin},
                                 MAILCONTENT_TAG_SCROLL);
    FillScroll(*scroll, content);

    // Chooses only the image and the name; the handler is the same, so OK on a mail without
    // attachments also sends the close message.
    const bool attached = content.hasAttachment();
    auto take = engine::ui::Button::create(attached ? "mailBox/mailGetBtn1.png" : "okBigBtnA1.png");
    take->setName(attached ? "take" : "ok");
    take->setAnchorPoint({0.5f, 0.5f});
    take->setPosition({centre.x, centre.y - kPanelSize.height / 2 + kButtonBottomMargin});
    take->setTouchPriority(engine::kMenuTouchPriority);
    take->addClickEventListener([popupPtr](engine::ui::Widget&) {
        SendCloseMail();
        // Comes last, since removal may free the popup together with this handler.
        Close(*popupPtr);
    });
    popup->addChild(take, 0, MAILCONTENT_TAG_BUTTON);
    return popup;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateMailContentLayer() {
    if (auto open = s_mailContent.lock(); open && open->parent()) return open;
    auto popup = BuildPopup(ReadContent());
    s_mailContent = popup;
    return popup;
}

void InitMailContentUnit() {
    // The popup stays on its scene but is no longer recognised, so the next call reads its message
    // and builds another.
    s_mailContent.reset();
}
