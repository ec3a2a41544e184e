#pragma once
// A label drawn from an image of glyphs in a row: cell k of width glyphWidth holds the
// character firstChar + k ("mainlayer/BlueNumber.png", 13 x 16, first character "0").
// Characters without a cell are skipped.
#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/render/Texture.h"

namespace engine {

class LabelAtlas : public Node {
public:
    using Ptr = std::shared_ptr<LabelAtlas>;

    LabelAtlas() = default;
    static Ptr create(const std::string& text, const std::string& imageName, int glyphWidth,
                      int glyphHeight, char firstChar = '0');

    const std::string& string() const { return text_; }
    void setString(const std::string& text);
    // Number of glyphs the sheet holds.
    int glyphCount() const;

    void draw(Renderer& renderer, const AffineTransform& world) override;

private:
    std::string text_;
    std::shared_ptr<Texture> texture_;
    int glyphWidth_ = 0;
    int glyphHeight_ = 0;
    char firstChar_ = '0';
};

}  // namespace engine
