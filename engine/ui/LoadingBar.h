#pragma once
// A progress bar: the image is shown from its left (or right) edge up to the percentage,
// cropped rather than squeezed.
#include <string>

#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class LoadingBar : public Widget {
public:
    using Ptr = std::shared_ptr<LoadingBar>;
    enum class Direction { LeftToRight, RightToLeft };

    LoadingBar() = default;
    static Ptr create(const std::string& imageName, float percent = 0);

    bool loadTexture(const std::string& imageName);
    // Clamped to 0..100.
    void setPercent(float percent);
    float percent() const { return percent_; }
    void setDirection(Direction direction) {
        direction_ = direction;
        changedLook();
    }
    Direction direction() const { return direction_; }

    void draw(Renderer& renderer, const AffineTransform& world) override;

private:
    SpriteFrame frame_;
    float percent_ = 0;
    Direction direction_ = Direction::LeftToRight;
};

}  // namespace engine::ui
