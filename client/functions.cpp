/*
 * Builds and refreshes the widgets that the client's screens share: goods, hero and equipment
 * cells, star columns, red badges, rich text and the pieces of a popup. Cells are made with tagged
 * children, and the setters find those children again by tag, so a cell can be refilled without
 * being rebuilt. Game tables and hero data are read at the moment of the call, so a later change
 * shows only after another call. Markup goes from FormatRichText, which cuts it into lines and
 * segments, to AppendSegment, which reads the leading tags. The AddPopup helpers attach their
 * widget to the given root, and those that take touches use the menu touch priority. No state is
 * kept here between calls.
 */
#include "client/functions.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "bridge/RichText.h"
#include "bridge/UiHelpers.h"
#include "client/VisibleRect.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "engine/Animation.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace {

// Bounds the tag loop of AppendSegment. It also ends the loop on a tag that is not understood,
// since such a tag is never removed and would be found forever.
constexpr int kMaxTagExaminations = 10;

// close is greater than open, so the character after "[" can be read without a bounds check; for
// "[]" that character is the "]" itself.
struct Tag {
    std::size_t open;   // index of "["
    std::size_t close;  // index of the matching "]"
};

// The first bracketed tag of text, from a "[" to its matching "]" (brackets nest). A "[" that
// is never matched starts no tag: the search goes on from the next "[".
std::optional<Tag> FindFirstTag(std::string_view text) {
    // In "[a[c9]x" the first bracket never gets back to depth 0, so the scan restarts at the
    // second one and returns "[c9]". In "[a[b]]" the outer pair is returned, because the inner "]"
    // only brings the depth down to 1.
    for (std::size_t open = text.find('['); open != std::string_view::npos;
         open = text.find('[', open + 1)) {
        int depth = 0;
        for (std::size_t i = open; i < text.size(); ++i) {
            if (text[i] == '[') {
                ++depth;
            } else if (text[i] == ']' && --depth == 0) {
                return Tag{open, i};
            }
        }
    }
    return std::nullopt;
}

// A decimal number at the start of text (leading spaces allowed), or nothing.
std::optional<int> ParseNumber(std::string_view text) {
    // from_chars does not skip spaces by itself, so they are removed first.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text after the digits is ignored, so "12px" gives 12. A number too large for int is an error
    // and gives nothing, the same as no digits at all.
    if (error != std::errc{} || end == text.data()) return std::nullopt;
    return value;
}

// A colour component: unreadable numbers count as 0, and values are kept within 0..255.
std::uint8_t ColourComponent(const std::vector<std::string>& parts, std::size_t index) {
    // Missing components count as 0 too: "[c255]" has a single part and gives pure red.
    if (index >= parts.size()) return 0;
    // The clamp has to come before the narrowing cast, which would otherwise wrap: 300 becomes 255
    // here, not 44.
    const int value = ParseNumber(parts[index]).value_or(0);
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Adds one segment as a single run with one colour and one size. "[c255+0+0][f30]Hi" loses its two
// tags one after the other and is added as "Hi" in red at size 30. Each segment starts again from
// the defaults, so nothing carries over from the one before.
void AppendSegment(const std::shared_ptr<RichText>& richText, std::string_view segment,
                   engine::Color3B defaultColor, int defaultFontSize) {
    // Only a segment that arrives empty becomes a space; one that holds nothing but tags, such as
    // "[f30]", reaches the last call with an empty text.
    if (segment.empty()) {
        RichTextAddText(richText, 0, defaultColor, 255, " ", defaultFontSize);
        return;
    }
    engine::Color3B color = defaultColor;
    int fontSize = defaultFontSize;
    std::string rest(segment);
    for (int i = 0; i < kMaxTagExaminations; ++i) {
        const std::optional<Tag> tag = FindFirstTag(rest);
        if (!tag) break;
        const char letter = rest[tag->open + 1];
        // An unknown tag therefore stays in the text as written and also hides the tags behind it:
        // "[x][f30]Hi" is added whole, at the default size.
        if (letter != 'c' && letter != 'f') continue;  // the same tag is found again, to no effect
        // The part between the letter and the closing bracket: "255+0+0" for "[c255+0+0]". The
        // view points into rest, so it must not be used after the erase below.
        const std::string_view inside =
            std::string_view(rest).substr(tag->open + 2, tag->close - tag->open - 2);
        if (letter == 'c') {
            const std::vector<std::string> parts = string_split(inside, "+");
            color = {ColourComponent(parts, 0), ColourComponent(parts, 1),
                     ColourComponent(parts, 2)};
        } else if (const std::optional<int> size = ParseNumber(inside); size && *size > 0) {
            // A size that cannot be drawn keeps the size found so far.
            fontSize = *size;
        }
        // Everything up to the closing bracket goes, including text in front of the tag, so
        // formatting tags belong at the start of a segment.
        rest.erase(0, tag->close + 1);
    }
    RichTextAddText(richText, 0, color, 255, rest, fontSize);
}

constexpr float kGoodsCellSide = 80.0f;
constexpr float kCountInset = 5.0f;
constexpr int kCountFontSize = 20;
constexpr float kHeroCellSide = 100.0f;
// The height takes four symbols at kStarStep: 4 x 20 = 80.
constexpr engine::Size kEquipStarPanel{25.0f, 80.0f};
constexpr std::uint8_t kEquipCoverOpacity = 170;
constexpr float kStarStep = 20.0f;
constexpr int kHeroStarPlaces = 4;
constexpr const char* kMoonImage = "rankMoon.png";
constexpr const char* kStarImage = "rankStar.png";
constexpr double kRedSignFrameDelay = 0.3;

std::string GoodsImage(int resID) {
    return "goods/" + std::to_string(resID) + ".png";
}

// Returns null for an ID outside 1..GOODS_ID_LIMIT - 1 or without a table row, so 0 can stand for
// "no goods". The pointer refers to the table's own entry and must not outlive it.
const tables::GoodsInfo* FindGoods(int goodsID) {
    if (goodsID <= 0 || goodsID >= GOODS_ID_LIMIT) return nullptr;
    const auto it = g_goodsInfo.find(goodsID);
    return it == g_goodsInfo.end() ? nullptr : &it->second;
}

// Shows the goods' icon, at resScale x resScale units when the table asks for a size other
// than the cell's 80.
void ShowGoodsIcon(engine::ui::ImageView& image, const tables::GoodsInfo& goods) {
    // The image is left as it was when the goods have no icon; a caller that reuses an image
    // clears it first.
    if (goods.resID2 <= 0) return;
    image.loadTexture(GoodsImage(goods.resID2));
    if (goods.resScale && *goods.resScale != kGoodsCellSide) {
        const auto side = static_cast<float>(*goods.resScale);
        image.setContentSize({side, side});
    }
}

// The image starts without a texture. The tag is what later calls use to find it and fill it in.
std::shared_ptr<engine::ui::ImageView> AddCentredImage(engine::Node& parent, int tag,
                                                       engine::Vec2 centre) {
    auto image = engine::ui::ImageView::create();
    image->setAnchorPoint({0.5f, 0.5f});
    image->setPosition(centre);
    parent.addChild(image, 0, tag);
    return image;
}

// Symbols stack upwards from the container's bottom: index 0 sits at y = 0, index 2 at y = 40.
std::shared_ptr<engine::ui::ImageView> AddStarSymbol(engine::Node& container, const char* image,
                                                     int index, int tag) {
    auto symbol = engine::ui::ImageView::create(image);
    symbol->setAnchorPoint({0.0f, 0.0f});
    symbol->setPosition({0.0f, kStarStep * static_cast<float>(index)});
    container.addChild(symbol, 0, tag);
    return symbol;
}

// Nine frames of 0.3 s make a cycle of 2.7 s, of which the last picture takes 1.2 s.
std::shared_ptr<engine::Animation> RedSignAnimation() {
    std::vector<std::string> frames;
    for (int i = 1; i <= 6; ++i)
        frames.push_back("redSign/" + std::to_string(i) + ".png");
    // The last frame is held three more beats.
    for (int i = 0; i < 3; ++i)
        frames.emplace_back("redSign/6.png");
    return engine::Animation::create(frames, kRedSignFrameDelay);
}

}  // namespace

std::shared_ptr<engine::ui::Panel> CreateSingleGoodsLayout(int goodsID, int count) {
    auto cell = engine::ui::Panel::create({kGoodsCellSide, kGoodsCellSide});
    cell->setName("goods");
    cell->setTouchEnabled(true);
    AddCentredImage(*cell, GOODSCELL_TAG_IMAGE, {kGoodsCellSide / 2, kGoodsCellSide / 2});

    auto countLabel = engine::ui::Text::create("", kCountFontSize);
    countLabel->setAnchorPoint({1.0f, 0.0f});
    countLabel->setPosition({kGoodsCellSide - kCountInset, kCountInset});
    cell->addChild(countLabel, 1, GOODSCELL_TAG_COUNT);

    // The children must already be attached, because the setter looks them up by tag and gives up
    // when either is missing.
    SetSingleGoodsLayout(*cell, goodsID, count);
    return cell;
}

// Refills a cell made by CreateSingleGoodsLayout. The goods ID is stored as the cell's own tag,
// even when the ID is unknown to the table.
void SetSingleGoodsLayout(engine::ui::Panel& cell, int goodsID, int count) {
    cell.setTag(goodsID);
    const auto image = cell.getChildByTag<engine::ui::ImageView>(GOODSCELL_TAG_IMAGE);
    const auto countLabel = cell.getChildByTag<engine::ui::Text>(GOODSCELL_TAG_COUNT);
    if (!image || !countLabel) return;
    // A number is shown only from 2 upwards; 1, 0 and negative counts leave the label blank.
    countLabel->setString(count > 1 ? std::to_string(count) : "");
    const tables::GoodsInfo* goods = FindGoods(goodsID);
    cell.setBackGroundImage(goods ? GoodsImage(goods->resID1) : "");
    // Cleared before the lookup result is used, since unknown goods or goods without an icon load
    // nothing and a reused cell would keep its previous picture.
    image->clearTexture();
    if (goods) ShowGoodsIcon(*image, *goods);
}

// Rebuilds the column from nothing, removing every child of the container, so the container must
// hold only stars. Three stars make one moon: 7 gives two moons and a star at y = 0, 20 and 40.
// Zero or less leaves it empty, and there is no upper limit on the symbols.
void SetStarItem(engine::Node* container, int starCount) {
    if (container == nullptr) return;
    container->removeAllChildren();
    if (starCount <= 0) return;
    const int moons = starCount / 3;
    const int stars = starCount % 3;
    int index = 0;
    for (int i = 0; i < moons; ++i, ++index)
        AddStarSymbol(*container, kMoonImage, index, engine::kInvalidTag);
    for (int i = 0; i < stars; ++i, ++index)
        AddStarSymbol(*container, kStarImage, index, engine::kInvalidTag);
}

// Unlike SetStarItem, this updates the symbols in place and leaves other children alone. Tags 1 to
// 4 in the container are reserved for the four places. For 7, places 1 and 2 get moons, place 3 a
// star, and whatever stood in place 4 is removed. Symbols beyond the fourth place are not shown.
void SetHeroItemStar(engine::Node* container, int starCount) {
    if (container == nullptr) return;
    int moons = std::max(starCount, 0) / 3;
    int stars = std::max(starCount, 0) % 3;
    for (int place = 1; place <= kHeroStarPlaces; ++place) {
        const char* symbol = nullptr;
        if (moons > 0) {
            symbol = kMoonImage;
            --moons;
        } else if (stars > 0) {
            symbol = kStarImage;
            --stars;
        }
        auto existing = container->getChildByTag<engine::ui::ImageView>(place);
        if (symbol == nullptr) {
            if (existing) existing->removeFromParent();
        } else if (existing) {
            existing->loadTexture(symbol);
        } else {
            AddStarSymbol(*container, symbol, place - 1, place);
        }
    }
}

// The head is blank until SetHeroItemHead loads a portrait.
std::shared_ptr<engine::ui::Panel> CreateSingleHeroItem() {
    auto cell = engine::ui::Panel::create({kHeroCellSide, kHeroCellSide});
    cell->setName("hero");
    cell->setTouchEnabled(true);
    AddCentredImage(*cell, HEROCELL_TAG_HEAD, {kHeroCellSide / 2, kHeroCellSide / 2});
    return cell;
}

// A null item or one without a head child is ignored; headID goes into the file name unchecked.
void SetHeroItemHead(engine::Node* heroItem, int headID) {
    if (heroItem == nullptr) return;
    if (auto head = heroItem->getChildByTag<engine::ui::ImageView>(HEROCELL_TAG_HEAD)) {
        head->loadTexture("head/" + std::to_string(headID) + ".png");
    }
}

void SetHeroItemHeadGray(engine::Node* heroItem, int gray) {
    if (heroItem == nullptr) return;
    if (auto head = heroItem->getChildByTag(HEROCELL_TAG_HEAD)) SetSpriteGray(head.get(), gray);
}

std::shared_ptr<engine::ui::Panel> CreateSingleHeroEquipLayout(int heroID, int slot) {
    auto cell = engine::ui::Panel::create({kGoodsCellSide, kGoodsCellSide});
    cell->setName("equip");
    // The cell is placed by its top left corner.
    cell->setAnchorPoint({0.0f, 1.0f});
    cell->setTouchEnabled(true);
    const engine::Vec2 centre{kGoodsCellSide / 2, kGoodsCellSide / 2};
    auto frame = AddCentredImage(*cell, EQUIPCELL_TAG_FRAME, centre);
    auto icon = AddCentredImage(*cell, EQUIPCELL_TAG_ICON, centre);
    auto cover = engine::ui::ImageView::create("empty.png");
    cover->setAnchorPoint({0.0f, 0.0f});
    cover->setContentSize({kGoodsCellSide, kGoodsCellSide});
    cover->setColor(engine::Color3B::black());
    cover->setOpacity(kEquipCoverOpacity);
    cell->addChild(cover, 0, EQUIPCELL_TAG_COVER);
    auto starPanel = engine::ui::Panel::create(kEquipStarPanel);
    cell->addChild(starPanel, 0, EQUIPCELL_TAG_STARS);

    const auto hero = g_heroData.find(heroID);
    if (hero == g_heroData.end() || slot < 1 || slot > 6) return cell;
    const HeroData& data = hero->second;
    const tables::GoodsInfo* goods = nullptr;
    // The table key joins hero and rank: hero 12 at rank 3 is 12003. Without a row, or with
    // unknown goods in the slot, the pictures stay blank but the worn state below is still
    // applied.
    if (const auto equipment = g_jinjieInfo.find(heroID * 1000 + data.rank);
        equipment != g_jinjieInfo.end()) {
        goods = FindGoods(equipment->second[SlotIndex(slot)]);
    }
    if (goods) {
        frame->loadTexture(GoodsImage(goods->resID1));
        ShowGoodsIcon(*icon, *goods);
    }
    // A worn piece loses the cover and gets stars for the enchant level reached with its
    // experience; goods without a rank count as rank 0. A piece not worn stays covered, with frame
    // and icon turned gray.
    if (data.hasEquip[SlotIndex(slot)] > 0) {
        cover->setVisible(false);
        const int rank = goods && goods->rank ? *goods->rank : 0;
        SetStarItem(starPanel.get(),
                    GetEnchantRankByExp(rank, data.equipExp[SlotIndex(slot)]).level);
    } else {
        cover->setVisible(true);
        SetSpriteGray(frame.get(), 1);
        SetSpriteGray(icon.get(), 1);
    }
    return cell;
}

// Can be called repeatedly with the same state: the badge is found by REDSIGN_BASETAG + key, so
// keys must differ within one parent. A badge already shown stays where it is, and a new position
// is not applied until it has been hidden and shown again.
void UpdateRedSign(int key, bool show, engine::Node* parent, engine::Vec2 position) {
    if (parent == nullptr) return;
    const int tag = REDSIGN_BASETAG + key;
    const auto existing = parent->getChildByTag(tag);
    if (!existing && show) {
        auto badge = engine::Sprite::createWithSpriteFrameName("redSign/1.png");
        badge->setName("redSign");
        // The position names the badge's top right corner.
        badge->setAnchorPoint({1.0f, 1.0f});
        badge->setPosition(position);
        badge->runAction(engine::Animate::createLooping(RedSignAnimation()));
        parent->addChild(badge, REDSIGN_DEPTH, tag);
    } else if (existing && !show) {
        existing->removeFromParent();
    }
}

// Cuts the markup at "[n]" into lines and each line at "[e]" into segments. "[c255+0+0]Hi[e]
// all[n]Bye" gives a red "Hi", " all" in the default colour, a line end, then "Bye" and another
// line end. A null richText is ignored.
void FormatRichText(const std::shared_ptr<RichText>& richText, std::string_view markup,
                    engine::Color3B defaultColor, int defaultFontSize) {
    if (!richText) return;
    for (const std::string& line : string_split(markup, "[n]", 3)) {
        // Lines of one byte or none are dropped together with their line end, so two "[n]" in a
        // row do not make a blank line.
        if (line.size() <= 1) continue;
        for (const std::string& segment : string_split(line, "[e]", 3)) {
            AppendSegment(richText, segment, defaultColor, defaultFontSize);
        }
        RichTextAddText(richText);
    }
}

std::shared_ptr<engine::ui::ImageView> AddPopupBackdrop(engine::Node& root,
                                                        std::function<void()> onTouch) {
    auto backdrop = engine::ui::ImageView::create("empty.png");
    backdrop->setName("backdrop");
    backdrop->setAnchorPoint({0.0f, 0.0f});
    backdrop->setContentSize(VisibleRect::getSize());
    // Converted into the root's space so that the backdrop covers the visible area wherever the
    // root stands. The root's own position must therefore be set before this call.
    backdrop->setPosition(root.convertToNodeSpace(VisibleRect::leftBottom()));
    backdrop->setColor(engine::Color3B::black());
    backdrop->setOpacity(128);
    backdrop->setTouchEnabled(true);
    backdrop->setTouchPriority(engine::kMenuTouchPriority);
    // Calling an empty std::function throws, so without a handler no listener is added; the
    // backdrop stays touch-enabled either way.
    if (onTouch) {
        backdrop->addClickEventListener(
            [onTouch = std::move(onTouch)](engine::ui::Widget&) { onTouch(); });
    }
    // Depth -1 keeps it behind the root's other pieces, which the helpers here add at depth 0 or
    // by default, whatever the order of the calls.
    root.addChild(backdrop, -1);
    return backdrop;
}

std::shared_ptr<engine::ui::Panel> AddPopupPanel(engine::Node& root, engine::Size size,
                                                 const std::string& image) {
    auto panel = engine::ui::Panel::create(size);
    panel->setName("panel");
    panel->setBackGroundImage(image);
    panel->setAnchorPoint({0.5f, 0.5f});
    // Used as root coordinates without conversion, so the panel is centred on the screen when the
    // root's origin is the world's.
    panel->setPosition(VisibleRect::center());
    panel->setTouchEnabled(true);
    panel->setTouchPriority(engine::kMenuTouchPriority);
    root.addChild(panel);
    return panel;
}

// The label is returned without a parent; the caller has to add it, unlike with the AddPopup
// helpers.
std::shared_ptr<engine::ui::Text> CreateNamedText(std::string_view text, const char* name,
                                                  int fontSize, engine::Vec2 anchor,
                                                  engine::Vec2 position) {
    auto label = engine::ui::Text::create(std::string(text), fontSize);
    label->setName(name);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    return label;
}

// The text is centred both ways inside a fixed area, and topCentre is the middle of that area's
// top edge.
std::shared_ptr<engine::ui::Text> AddPopupText(engine::Node& root, std::string_view text,
                                               int fontSize, engine::Size area,
                                               engine::Vec2 topCentre) {
    auto label = engine::ui::Text::create(std::string(text), fontSize);
    label->setName("text");
    label->setTextAreaSize(area);
    label->setTextHorizontalAlignment(engine::TextHAlign::Center);
    label->setTextVerticalAlignment(engine::TextVAlign::Center);
    label->setAnchorPoint({0.5f, 1.0f});
    label->setPosition(topCentre);
    root.addChild(label);
    return label;
}

namespace {

// Common part of the popup buttons. onClick must hold a function, because it is called without a
// check. The name matters beyond display: bot::AutoPlayer::closePopup looks for buttons called
// "cancel", "close" or "ok", in that order.
std::shared_ptr<engine::ui::Button> AddMenuButton(engine::Node& root, const char* name,
                                                  const std::string& normal,
                                                  const std::string& pressed, engine::Vec2 position,
                                                  std::function<void()> onClick) {
    auto button = engine::ui::Button::create(normal, pressed);
    button->setName(name);
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(position);
    button->setTouchPriority(engine::kMenuTouchPriority);
    button->addClickEventListener(
        [onClick = std::move(onClick)](engine::ui::Widget&) { onClick(); });
    root.addChild(button);
    return button;
}

}  // namespace

// image is a stem, not a file name: "okBtn" loads "okBtn1.png" as the normal picture and
// "okBtn2.png" as the pressed one.
std::shared_ptr<engine::ui::Button> AddPopupButton(engine::Node& root, const char* name,
                                                   const std::string& image, engine::Vec2 position,
                                                   std::function<void()> onClick) {
    return AddMenuButton(root, name, image + "1.png", image + "2.png", position,
                         std::move(onClick));
}

// Here image is the complete file name, and no pressed picture is given.
std::shared_ptr<engine::ui::Button> AddPopupImageButton(engine::Node& root, const char* name,
                                                        const std::string& image,
                                                        engine::Vec2 position,
                                                        std::function<void()> onClick) {
    return AddMenuButton(root, name, image, "", position, std::move(onClick));
}

// The field gets a tag but no name, so code that reads the input has to find it by tag or keep the
// returned pointer.
std::shared_ptr<engine::ui::TextField> AddPopupTextField(
    engine::Node& root, int tag, const std::string& placeholder, int fontSize, engine::Size size,
    std::size_t maxChars, engine::Color3B color, engine::Vec2 position) {
    auto field = engine::ui::TextField::create(placeholder, fontSize, size);
    field->setMaxLength(maxChars);
    field->setOneLine(true);
    field->setTextColor(color);
    field->setTextHorizontalAlignment(engine::TextHAlign::Center);
    field->setAnchorPoint({0.5f, 0.5f});
    field->setPosition(position);
    field->setTouchPriority(engine::kMenuTouchPriority);
    root.addChild(field, 0, tag);
    return field;
}

std::shared_ptr<engine::ui::Button> AddPopupCloseButton(engine::Node& root, engine::Vec2 position,
                                                        std::function<void()> onClick) {
    return AddPopupImageButton(root, "close", "closeBtn.png", position, std::move(onClick));
}

std::shared_ptr<engine::ui::Text> AddPopupTitle(engine::Node& root, std::string_view text,
                                                int fontSize, engine::Color3B color,
                                                engine::Vec2 position) {
    auto title = engine::ui::Text::create(std::string(text), fontSize);
    title->setName("title");
    title->setTextColor(color);
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition(position);
    root.addChild(title);
    return title;
}

// The inner container is not sized here; for rich text FitScrollToRichText does that once the
// content is known.
std::shared_ptr<engine::ui::ScrollView> AddPopupScroll(engine::Node& root, engine::Size size,
                                                       engine::Vec2 topCentre, int tag) {
    auto scroll = engine::ui::ScrollView::create(size, engine::ui::ScrollDirection::Vertical);
    scroll->setName("scroll");
    scroll->setAnchorPoint({0.5f, 1.0f});
    scroll->setPosition(topCentre);
    scroll->setTouchPriority(engine::kMenuTouchPriority);
    root.addChild(scroll, 0, tag);
    return scroll;
}

// The row comes back without a parent. Its own tag identifies the row, while headTag identifies
// the portrait inside it, so the portrait can be found and changed later.
std::shared_ptr<engine::ui::Panel> CreatePortraitRow(const std::string& name, int tag,
                                                     engine::Size size, const std::string& base,
                                                     int headTag, int headNumber,
                                                     engine::Vec2 headPos) {
    auto row = engine::ui::Panel::create(size);
    row->setName(name);
    row->setTag(tag);
    row->setBackGroundImage(base);
    auto head = engine::ui::ImageView::create("head/" + std::to_string(headNumber) + ".png");
    head->setName("head");
    head->setAnchorPoint({0.5f, 0.5f});
    head->setPosition(headPos);
    row->addChild(head, 0, headTag);
    return row;
}

// Call it after the text has been filled, as the height is measured here, and with a text that is
// not null. It does not attach the text to the scroll view. With a real height of 120, a least
// height of 200 and a padding of 10, the text is placed at y = 200 in a container 210 high; a real
// height of 300 gives 300 and 310.
void FitScrollToRichText(engine::ui::ScrollView& scroll, const std::shared_ptr<RichText>& text,
                         float leastHeight, float left, float padding) {
    const float height = std::max(RichTextGetRealHeight(text), leastHeight);
    text->setPosition({left, height});
    scroll.setInnerContainerSize({scroll.contentSize().width, height + padding});
    // Must follow the resize, since where the top lies depends on the inner height.
    scroll.jumpToTop();
}

// Has nothing to set up, as the helpers above share only constants.
void InitFunctionsUnit() {}
