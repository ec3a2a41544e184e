#pragma once
// Widgets and helpers that every screen shares: the goods cell, star rows, the hero portrait
// cell, the equipment cell, the animated attention badge and the rich-text markup.

#include <functional>
#include <memory>
#include <string_view>

#include "client/string_split.h"
#include "engine/Geometry.h"

class RichText;
namespace engine {
class Node;
namespace ui {
class ImageView;
}
}  // namespace engine

// Appends the runs of markup to richText. Lines are split at "[n]" (lines of fewer than two bytes
// are dropped), segments at "[e]"; a segment's leading "[c<r>+<g>+<b>]" and "[f<size>]" tags set
// its colour and font size (text before a tag in the same segment is dropped; tags with other
// letters stay in the drawn text). Each line ends with a line break.
void FormatRichText(const std::shared_ptr<RichText>& richText, std::string_view markup,
                    engine::Color3B defaultColor, int defaultFontSize);

// The backdrop of popups and dialog boxes: a black image at opacity 128 over the whole visible
// area, added to root behind its other children, that takes every touch at the menu priority.
// onTouch (if given) runs when a touch is released on it. Named "backdrop".
std::shared_ptr<engine::ui::ImageView> AddPopupBackdrop(engine::Node& root,
                                                        std::function<void()> onTouch = {});

// Puts the unit back to its initial state (it keeps none beyond what the engine holds).
void InitFunctionsUnit();
