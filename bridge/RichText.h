#pragma once
// The rich-text widget: runs of text, each with its own colour, opacity and font size, flowing
// one after another on a line and wrapping at the widget's width; explicit line breaks start a
// new line. Wrapping goes by character for Chinese (and any non-ASCII) text and by word for
// Latin text; a word wider than the whole line is broken by character.
//
// The widget is a node: it can be positioned, anchored, tagged and added to any panel or scroll
// view, and draws its runs itself (through the engine's text cache). Its content size is the box
// size given by SetRichTextSize; its runs are laid out from the top-left corner of that box
// downwards, and RichTextGetRealHeight tells how high they really reach (which may be more or less
// than the box height).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Node.h"

struct RichTextRun {
    std::string text;
    engine::Color3B color;
    std::uint8_t opacity = 255;
    int fontSize = 20;
    bool operator==(const RichTextRun&) const = default;
};
struct RichTextLineBreak {
    bool operator==(const RichTextLineBreak&) const = default;
};
using RichTextElement = std::variant<RichTextRun, RichTextLineBreak>;

// One laid-out piece: a part of a run placed on a line, its top-left corner at (x, -top) from
// the widget's top-left corner.
struct RichTextPiece {
    std::string text;
    engine::Color3B color;
    std::uint8_t opacity = 255;
    int fontSize = 20;
    float x = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// How text is measured: the width of a text at a font size and the height of one line.
struct RichTextMetrics {
    std::function<float(std::string_view text, int fontSize)> width;
    std::function<float(int fontSize)> lineHeight;
};

class RichText : public engine::Node {
public:
    RichText();
    ~RichText() override;

    void setBoxSize(engine::Size size);
    void addRun(RichTextRun run);
    void addLineBreak();
    void clear();

    const std::vector<RichTextElement>& elements() const { return elements_; }
    // The laid-out pieces at the current width (laid out again when the content changed).
    const std::vector<RichTextPiece>& pieces();
    // The height the runs really take at the current width.
    float realHeight();

    // Replaces the text measurement (tests use fixed metrics); null restores the font's.
    void setMetrics(std::optional<RichTextMetrics> metrics);

    void draw(engine::Renderer& renderer, const engine::AffineTransform& world) override;
    void setContentSize(engine::Size size) override;

private:
    void layoutIfNeeded();

    std::vector<RichTextElement> elements_;
    std::vector<RichTextPiece> pieces_;
    std::optional<RichTextMetrics> metrics_;
    float realHeight_ = 0.0f;
    bool dirty_ = true;
};

// Lays out elements in a box width wide; returns the pieces and stores the height they take.
std::vector<RichTextPiece> LayoutRichText(const std::vector<RichTextElement>& elements, float width,
                                          const RichTextMetrics& metrics, float& realHeight);

// A new, empty rich text.
std::shared_ptr<RichText> CreateRichText();
// Sets the box: lines wrap at width.
void SetRichTextSize(const std::shared_ptr<RichText>& richText, float width, float height);
// Appends one run after the previous one on the current line. flag is always 0.
void RichTextAddText(const std::shared_ptr<RichText>& richText, int flag, engine::Color3B color,
                     std::uint8_t opacity, std::string_view text, int fontSize);
// Ends the current line; the next run starts a new line.
void RichTextAddText(const std::shared_ptr<RichText>& richText);
// Removes every run and line break.
void RichTextClearText(const std::shared_ptr<RichText>& richText);
// The height the runs really take at the widget's width.
float RichTextGetRealHeight(const std::shared_ptr<RichText>& richText);
