#pragma once
// An image widget. Its drawable image is a Sprite (virtualRenderer(), what greying acts on).
// The widget's size is the image's size unless setContentSize stretches it.
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class ImageView : public Widget {
public:
    using Ptr = std::shared_ptr<ImageView>;

    ImageView();
    static Ptr create(const std::string& imageName = "");

    // An image file or an atlas frame by name.
    bool loadTexture(const std::string& imageName);
    // Shows nothing (a cell bound again to an entry without an image); the size becomes 0.
    void clearTexture();
    const std::string& imageName() const { return imageName_; }
    void setContentSize(Size size) override;
    Sprite* virtualRenderer() const { return sprite_.get(); }

    void setFlippedX(bool flipped) override;
    void setFlippedY(bool flipped) override;

private:
    void layoutSprite();
    Sprite::Ptr sprite_;
    std::string imageName_;
};

}  // namespace engine::ui
