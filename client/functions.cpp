#include "client/functions.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "bridge/RichText.h"
#include "client/VisibleRect.h"
#include "engine/TouchDispatcher.h"
#include "engine/ui/ImageView.h"

namespace {

constexpr int kMaxTagExaminations = 10;

struct Tag {
    std::size_t open;   // index of "["
    std::size_t close;  // index of the matching "]"
};

// The first bracketed tag of text, from a "[" to its matching "]" (brackets nest).
std::optional<Tag> FindFirstTag(std::string_view text) {
    const std::size_t open = text.find('[');
    if (open == std::string_view::npos) return std::nullopt;
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '[') {
            ++depth;
        } else if (text[i] == ']' && --depth == 0) {
            return Tag{open, i};
        }
    }
    return std::nullopt;
}

// A decimal number at the start of text (leading spaces allowed), or nothing.
std::optional<int> ParseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return std::nullopt;
    return value;
}

// A colour component: unreadable numbers count as 0, and values are kept within 0..255.
std::uint8_t ColourComponent(const std::vector<std::string>& parts, std::size_t index) {
    if (index >= parts.size()) return 0;
    const int value = ParseNumber(parts[index]).value_or(0);
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void AppendSegment(const std::shared_ptr<RichText>& richText, std::string_view segment,
                   engine::Color3B defaultColor, int defaultFontSize) {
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
        if (letter != 'c' && letter != 'f') continue;  // the same tag is found again, to no effect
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
        rest.erase(0, tag->close + 1);
    }
    RichTextAddText(richText, 0, color, 255, rest, fontSize);
}

}  // namespace

void FormatRichText(const std::shared_ptr<RichText>& richText, std::string_view markup,
                    engine::Color3B defaultColor, int defaultFontSize) {
    if (!richText) return;
    for (const std::string& line : string_split(markup, "[n]", 3)) {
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
    backdrop->setPosition(root.convertToNodeSpace(VisibleRect::leftBottom()));
    backdrop->setColor(engine::Color3B::black());
    backdrop->setOpacity(128);
    backdrop->setTouchEnabled(true);
    backdrop->setTouchPriority(engine::kMenuTouchPriority);
    if (onTouch) {
        backdrop->addClickEventListener(
            [onTouch = std::move(onTouch)](engine::ui::Widget&) { onTouch(); });
    }
    root.addChild(backdrop, -1);
    return backdrop;
}

void InitFunctionsUnit() {}
