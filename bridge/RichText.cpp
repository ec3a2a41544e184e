/*
 * Draws a box of mixed-style text and lays it out only when needed. The editing calls change the
 * element list and mark the layout stale; the next pieces(), realHeight() or draw() runs
 * LayoutRichText once, which fills pieces_ and realHeight_ together. draw() then places each piece
 * from the top of the box, since the layout counts downwards and the node's y axis runs upwards.
 * The free functions wrap these methods and accept a null widget.
 */
#include "bridge/RichText.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextCache.h"

namespace {

// The font's own measurements; without any font every character counts as half its size wide,
// so that the layout still advances.
RichTextMetrics FontMetrics() {
    RichTextMetrics metrics;
    metrics.width = [](std::string_view text, int fontSize) {
        if (engine::FontLibrary::instance().font(fontSize) == nullptr) {
            // size() counts bytes: five Latin letters at size 20 measure 50, one three-byte
            // Chinese character 30.
            return static_cast<float>(text.size()) * static_cast<float>(fontSize) * 0.5f;
        }
        return static_cast<float>(engine::TextCache::measure(text, fontSize));
    };
    metrics.lineHeight = [](int fontSize) {
        TTF_Font* font = engine::FontLibrary::instance().font(fontSize);
        return font ? static_cast<float>(TTF_FontLineSkip(font))
                    : static_cast<float>(fontSize) * 1.25f;
    };
    return metrics;
}

std::uint8_t Modulate(std::uint8_t a, std::uint8_t b) {
    // 255 leaves the other factor unchanged and 0 gives 0; 200 with 128 gives 25600 / 255 = 100.
    return static_cast<std::uint8_t>(static_cast<unsigned>(a) * b / 255u);
}

}  // namespace

RichText::RichText() = default;
RichText::~RichText() = default;

void RichText::setBoxSize(engine::Size size) {
    setContentSize(size);
}

void RichText::setContentSize(engine::Size size) {
    // Only the width decides where lines wrap; draw() reads the height afresh. The comparison must
    // come before the base call, which replaces the old size.
    if (size.width != contentSize().width) dirty_ = true;
    Node::setContentSize(size);
}

void RichText::addRun(RichTextRun run) {
    elements_.emplace_back(std::move(run));
    dirty_ = true;
    changedLook();
}

// A break after text ends that line without adding height of its own; a second one adds an empty
// line as high as the last run's font.
void RichText::addLineBreak() {
    elements_.emplace_back(RichTextLineBreak{});
    dirty_ = true;
    changedLook();
}

void RichText::clear() {
    elements_.clear();
    dirty_ = true;
    changedLook();
}

void RichText::setMetrics(std::optional<RichTextMetrics> metrics) {
    metrics_ = std::move(metrics);
    dirty_ = true;
    changedLook();
}

void RichText::layoutIfNeeded() {
    if (!dirty_) return;
    const RichTextMetrics metrics = metrics_ ? *metrics_ : FontMetrics();
    pieces_ = LayoutRichText(elements_, contentSize().width, metrics, realHeight_);
    dirty_ = false;
}

// The reference stays valid, but its contents are replaced by the next layout.
const std::vector<RichTextPiece>& RichText::pieces() {
    layoutIfNeeded();
    return pieces_;
}

float RichText::realHeight() {
    layoutIfNeeded();
    return realHeight_;
}

void RichText::draw(engine::Renderer& renderer, const engine::AffineTransform& world) {
    layoutIfNeeded();
    const float boxTop = contentSize().height;
    const engine::Color3B tint = displayedColor();
    for (const RichTextPiece& piece : pieces_) {
        auto text = engine::TextCache::instance().get({piece.text, piece.fontSize});
        if (!text) continue;
        const auto h = static_cast<float>(text->height);
        // In a box 100 high, a piece with top 30 and a text 20 high gets its lower edge at 100 -
        // 30 - 20 = 50.
        const engine::AffineTransform at =
            world * engine::AffineTransform::translation(piece.x, boxTop - piece.top - h);
        const engine::Color4B color{
            Modulate(piece.color.r, tint.r), Modulate(piece.color.g, tint.g),
            Modulate(piece.color.b, tint.b), Modulate(piece.opacity, displayedOpacity())};
        text->draw(renderer, at, 1.0f, color);
    }
}

std::shared_ptr<RichText> CreateRichText() {
    return engine::Node::make<RichText>();
}

void SetRichTextSize(const std::shared_ptr<RichText>& richText, float width, float height) {
    if (richText) richText->setBoxSize({width, height});
}

void RichTextAddText(const std::shared_ptr<RichText>& richText, int /*flag*/, engine::Color3B color,
                     std::uint8_t opacity, std::string_view text, int fontSize) {
    if (richText) richText->addRun({std::string(text), color, opacity, fontSize});
}

void RichTextAddText(const std::shared_ptr<RichText>& richText) {
    if (richText) richText->addLineBreak();
}

void RichTextClearText(const std::shared_ptr<RichText>& richText) {
    if (richText) richText->clear();
}

float RichTextGetRealHeight(const std::shared_ptr<RichText>& richText) {
    return richText ? richText->realHeight() : 0.0f;
}
