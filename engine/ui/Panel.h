#pragma once
// A container with an optional background (an image stretched to the panel, or a colour)
// and optional clipping of its children to its rectangle.
#include <optional>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Panel : public Widget {
public:
    using Ptr = std::shared_ptr<Panel>;

    Panel() = default;
    static Ptr create(Size size = {});

    // The image is stretched over the whole panel; an empty name removes it.
    void setBackGroundImage(const std::string& imageName);
    const std::string& backGroundImage() const { return backgroundName_; }
    // A solid colour behind everything (drawn under the image, if any).
    void setBackGroundColor(Color4B color) {
        backgroundColor_ = color;
        changedLook();
    }
    void removeBackGroundColor() { backgroundColor_.reset(); }

    void setClippingEnabled(bool enabled) {
        clipping_ = enabled;
        changedLook();
    }
    bool isClippingEnabled() const { return clipping_; }
    // Whether a world point is inside the panel's clipping rectangle.
    bool clipsPointIn(Vec2 worldPoint) const;

    void draw(Renderer& renderer, const AffineTransform& world) override;
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override;

private:
    std::string backgroundName_;
    SpriteFrame background_;
    std::optional<Color4B> backgroundColor_;
    bool clipping_ = false;
};

}  // namespace engine::ui
