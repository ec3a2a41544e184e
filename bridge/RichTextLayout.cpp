// Line layout of rich text: runs flow on a line and wrap at the box width.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/RichText.h"

namespace {

constexpr int kFallbackFontSize = 20;

// The byte length of the UTF-8 sequence that starts with lead (1 for a stray byte).
std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

bool IsWordByte(char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != ' ' && c != '\n';
}

// Splits a run's text into the units that a line may not break inside: a Latin word, one space,
// one line feed, or one non-ASCII character.
std::vector<std::string_view> BreakUnits(std::string_view text) {
    std::vector<std::string_view> units;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        if (IsWordByte(text[i])) {
            while (end < text.size() && IsWordByte(text[end]))
                ++end;
        } else {
            end = std::min(text.size(), i + Utf8Length(static_cast<unsigned char>(text[i])));
        }
        units.push_back(text.substr(i, end - i));
        i = end;
    }
    return units;
}

// The characters of a unit, for breaking a word wider than the whole line.
std::vector<std::string_view> Characters(std::string_view unit) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < unit.size();) {
        const std::size_t n =
            std::min(unit.size() - i, Utf8Length(static_cast<unsigned char>(unit[i])));
        chars.push_back(unit.substr(i, n));
        i += n;
    }
    return chars;
}

class LineBuilder {
public:
    LineBuilder(float width, const RichTextMetrics& metrics) : width_(width), metrics_(metrics) {}

    void addRun(const RichTextRun& run) {
        lastFontSize_ = run.fontSize;
        for (std::string_view unit : BreakUnits(run.text)) {
            if (unit == "\n") {
                endLine();
                continue;
            }
            if (fits(run, unit)) {
                append(run, unit);
            } else if (unit == " ") {
                // A space that does not fit ends the line and is not carried over.
                endLine();
            } else if (!lineHasContent() || !wrapAllowed()) {
                appendByCharacter(run, unit);
            } else {
                endLine();
                if (fits(run, unit)) {
                    append(run, unit);
                } else {
                    appendByCharacter(run, unit);
                }
            }
        }
    }

    void endLine() {
        float lineHeight = 0.0f;
        for (std::size_t i = lineStart_; i < pieces_.size(); ++i) {
            lineHeight = std::max(lineHeight, pieces_[i].height);
        }
        if (lineHeight == 0.0f) lineHeight = metrics_.lineHeight(lastFontSize_);
        // Runs of different sizes on one line stand on a common bottom edge.
        for (std::size_t i = lineStart_; i < pieces_.size(); ++i) {
            pieces_[i].top = y_ + lineHeight - pieces_[i].height;
        }
        y_ += lineHeight;
        x_ = 0.0f;
        lineStart_ = pieces_.size();
        openPiece_ = false;
    }

    // The last line counts only when something stands on it.
    float finish() {
        if (lineHasContent()) endLine();
        return y_;
    }

    std::vector<RichTextPiece> takePieces() { return std::move(pieces_); }

private:
    bool wrapAllowed() const { return width_ > 0.0f; }
    bool lineHasContent() const { return pieces_.size() > lineStart_; }

    // The text of the piece that unit would join, with unit appended.
    std::string candidate(const RichTextRun& run, std::string_view unit) const {
        if (openPiece_ && sameStyle(pieces_.back(), run))
            return pieces_.back().text + std::string(unit);
        return std::string(unit);
    }

    bool fits(const RichTextRun& run, std::string_view unit) const {
        if (!wrapAllowed()) return true;
        const bool joins = openPiece_ && sameStyle(pieces_.back(), run);
        const float start = joins ? pieces_.back().x : x_;
        return start + metrics_.width(candidate(run, unit), run.fontSize) <= width_;
    }

    void appendByCharacter(const RichTextRun& run, std::string_view unit) {
        for (std::string_view ch : Characters(unit)) {
            if (!fits(run, ch) && lineHasContent()) endLine();
            append(run, ch);
        }
    }

    void append(const RichTextRun& run, std::string_view unit) {
        if (!openPiece_ || !sameStyle(pieces_.back(), run)) {
            RichTextPiece piece;
            piece.color = run.color;
            piece.opacity = run.opacity;
            piece.fontSize = run.fontSize;
            piece.x = x_;
            piece.height = metrics_.lineHeight(run.fontSize);
            pieces_.push_back(std::move(piece));
            openPiece_ = true;
        }
        RichTextPiece& piece = pieces_.back();
        piece.text += unit;
        piece.width = metrics_.width(piece.text, piece.fontSize);
        x_ = piece.x + piece.width;
    }

    static bool sameStyle(const RichTextPiece& piece, const RichTextRun& run) {
        return piece.color == run.color && piece.opacity == run.opacity &&
               piece.fontSize == run.fontSize;
    }

    float width_;
    const RichTextMetrics& metrics_;
    std::vector<RichTextPiece> pieces_;
    std::size_t lineStart_ = 0;
    float x_ = 0.0f;
    float y_ = 0.0f;
    int lastFontSize_ = kFallbackFontSize;
    bool openPiece_ = false;
};

}  // namespace

std::vector<RichTextPiece> LayoutRichText(const std::vector<RichTextElement>& elements, float width,
                                          const RichTextMetrics& metrics, float& realHeight) {
    LineBuilder builder(width, metrics);
    for (const RichTextElement& element : elements) {
        if (const auto* run = std::get_if<RichTextRun>(&element)) {
            builder.addRun(*run);
        } else {
            builder.endLine();
        }
        // A new run after a line break never joins a piece of the line before.
    }
    realHeight = builder.finish();
    return builder.takePieces();
}
