#pragma once
// Widgets and helpers that every screen shares: the goods cell, star rows, the hero portrait
// cell, the equipment cell, the animated attention badge and the rich-text markup.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Geometry.h"
#include "game/string_split.h"

class RichText;
namespace engine {
class Node;
namespace ui {
class Button;
class ImageView;
class Panel;
class ScrollView;
class Text;
class TextField;
}  // namespace ui
}  // namespace engine

// Goods IDs drawn as goods: above 0 and below this (other IDs give an empty cell).
inline constexpr int GOODS_ID_LIMIT = 2000;
// Tags inside the shared cells.
inline constexpr int GOODSCELL_TAG_COUNT = 1;
inline constexpr int GOODSCELL_TAG_IMAGE = 2;
inline constexpr int HEROCELL_TAG_HEAD = 10;
inline constexpr int EQUIPCELL_TAG_FRAME = 1;
inline constexpr int EQUIPCELL_TAG_ICON = 2;
inline constexpr int EQUIPCELL_TAG_COVER = 3;
inline constexpr int EQUIPCELL_TAG_STARS = 4;
// Depth of an attention badge above its parent's other children.
inline constexpr int REDSIGN_DEPTH = 5;

// A new 80 x 80 touchable goods cell tagged goodsID: the goods' frame as background, its icon
// (tag 2) in the middle and the count (tag 1, size 20) at the bottom-right corner when above 1.
std::shared_ptr<engine::ui::Panel> CreateSingleGoodsLayout(int goodsID, int count);
// Shows another goods and count in a goods cell made by CreateSingleGoodsLayout (cells of a
// list are bound again as it scrolls, never made again).
void SetSingleGoodsLayout(engine::ui::Panel& cell, int goodsID, int count);

// Fills container with a star row of any length: floor(n / 3) moons then n mod 3 stars, stacked
// from the bottom up 20 units apart. Everything container held before is removed.
void SetStarItem(engine::Node* container, int starCount);

// Updates, in place, a row of at most four symbols (places 1 to 4, tagged with the place): moons
// first, then stars, then nothing.
void SetHeroItemStar(engine::Node* container, int starCount);

// A new 100 x 100 touchable hero cell holding an empty portrait image (tag 10).
std::shared_ptr<engine::ui::Panel> CreateSingleHeroItem();
// Shows portrait "head/<headID>.png" in the cell.
void SetHeroItemHead(engine::Node* heroItem, int headID);
// Greys the cell's portrait (1) or restores it (0).
void SetHeroItemHeadGray(engine::Node* heroItem, int gray);

// A new 80 x 80 touchable equipment cell (anchored at its top-left corner) for slot 1 to 6 of
// the hero: frame (tag 1) and icon (tag 2) of the slot's goods for the hero's rank, a dark cover
// (tag 3) and the enchant stars panel (tag 4). A worn slot shows its enchant level in stars; an
// empty one is covered and greyed.
std::shared_ptr<engine::ui::Panel> CreateSingleHeroEquipLayout(int heroID, int slot);

// Adds (show) or removes (!show) the attention badge keyed by key on parent, anchored at its
// top-right corner at position; an existing badge is neither duplicated nor moved.
void UpdateRedSign(int key, bool show, engine::Node* parent, engine::Vec2 position);

// Appends the runs of markup to richText. Lines are split at "[n]" (lines of fewer than two bytes
// are dropped), segments at "[e]"; a segment's leading "[c<r>+<g>+<b>]" and "[f<size>]" tags set
// its colour and font size (text before a tag in the same segment is dropped; tags with other
// letters stay in the drawn text). Each line ends with a line break.
void FormatRichText(const std::shared_ptr<RichText>& richText, std::string_view markup,
                    engine::Color3B defaultColor, int defaultFontSize);

// A text node named name showing text at fontSize, its anchor point at position; added nowhere
// yet. Screens and cells build their labels on it.
std::shared_ptr<engine::ui::Text> CreateNamedText(std::string_view text, const char* name,
                                                  int fontSize, engine::Vec2 anchor,
                                                  engine::Vec2 position);

// The backdrop of popups and dialog boxes: a black image at opacity 128 over the whole visible
// area, added to root behind its other children, that takes every touch at the menu priority.
// onTouch (if given) runs when a touch is released on it. Named "backdrop".
std::shared_ptr<engine::ui::ImageView> AddPopupBackdrop(engine::Node& root,
                                                        std::function<void()> onTouch = {});

// The box of a popup: a panel "panel" of size showing image, centred on the visible area and
// added to root. It takes the touches on itself at the menu priority, so they never reach the
// backdrop.
std::shared_ptr<engine::ui::Panel> AddPopupPanel(engine::Node& root, engine::Size size,
                                                 const std::string& image);

// A popup's text "text" at fontSize, centred in area, hanging from topCentre; added to root.
std::shared_ptr<engine::ui::Text> AddPopupText(engine::Node& root, std::string_view text,
                                               int fontSize, engine::Size area,
                                               engine::Vec2 topCentre);

// A popup's button named name, with images "<image>1.png" (normal) and "<image>2.png"
// (pressed), centred at position and touched at the menu priority; onClick runs on a click.
std::shared_ptr<engine::ui::Button> AddPopupButton(engine::Node& root, const char* name,
                                                   const std::string& image, engine::Vec2 position,
                                                   std::function<void()> onClick);

// The same for a button drawn with one image in both states.
std::shared_ptr<engine::ui::Button> AddPopupImageButton(engine::Node& root, const char* name,
                                                        const std::string& image,
                                                        engine::Vec2 position,
                                                        std::function<void()> onClick);

// A popup's one-line text field, tagged tag, centred at position and typed into at the menu
// priority: at most maxChars characters, centred text of the colour.
std::shared_ptr<engine::ui::TextField> AddPopupTextField(
    engine::Node& root, int tag, const std::string& placeholder, int fontSize, engine::Size size,
    std::size_t maxChars, engine::Color3B color, engine::Vec2 position);

// A popup's close button "close" (image "closeBtn.png") centred at position and touched at the
// menu priority; onClick runs on a click.
std::shared_ptr<engine::ui::Button> AddPopupCloseButton(engine::Node& root, engine::Vec2 position,
                                                        std::function<void()> onClick);

// A popup's title "title" at fontSize in color, centred at position; added to root.
std::shared_ptr<engine::ui::Text> AddPopupTitle(engine::Node& root, std::string_view text,
                                                int fontSize, engine::Color3B color,
                                                engine::Vec2 position);

// A popup's vertical scroll view "scroll" of that size hanging from topCentre, touched at the
// menu priority; added to root with the tag.
std::shared_ptr<engine::ui::ScrollView> AddPopupScroll(engine::Node& root, engine::Size size,
                                                       engine::Vec2 topCentre, int tag);

// A list row named name and tagged tag, of size, on the background image base, holding the
// portrait "head/<headNumber>.png" (node "head", tag headTag) centred at headPos.
std::shared_ptr<engine::ui::Panel> CreatePortraitRow(const std::string& name, int tag,
                                                     engine::Size size, const std::string& base,
                                                     int headTag, int headNumber,
                                                     engine::Vec2 headPos);

// Fits the content of a vertical scroll view to the rich text it holds: the content is as wide
// as the view and as high as the text (but at least leastHeight) plus padding; the text's
// top-left corner stands at (left, that height) and the view is scrolled to its top.
void FitScrollToRichText(engine::ui::ScrollView& scroll, const std::shared_ptr<RichText>& text,
                         float leastHeight, float left, float padding = 0);

// Puts the unit back to its initial state (it keeps none beyond what the engine holds).
void InitFunctionsUnit();
