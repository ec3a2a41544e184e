/*
 * Draws a cropped share of one sprite frame as a progress bar. Loading sets the frame and the
 * widget's size, setPercent sets the share, and draw reads both on each pass.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/render/Renderer.h"

namespace engine::ui {

LoadingBar::Ptr LoadingBar::create(const std::string& imageName, float percent) {
    auto bar = make<LoadingBar>();
    bar->loadTexture(imageName);
    bar->setPercent(percent);
    return bar;
}

// On an unknown name the earlier frame and size stay as they were and false comes back.
bool LoadingBar::loadTexture(const std::string& imageName) {
    auto frame = SpriteFrameCache::instance().spriteFrame(imageName);
    if (!frame) {
        Log("LoadingBar, image not found, " + imageName);
        return false;
    }
    frame_ = *frame;
    setContentSize(frame_.rect.size);
    changedLook();
    return true;
}

void LoadingBar::setPercent(float percent) {
    const float clamped = std::clamp(percent, 0.0f, 100.0f);
    if (clamped == percent_) return;
    percent_ = clamped;
    changedLook();
}

void LoadingBar::draw(Renderer& renderer, const AffineTransform& world) {
    if (!frame_.texture || percent_ <= 0) return;
    Size full = contentSize();
    float share = percent_ / 100.0f;
    Rect src = frame_.rect;
    Size shown{full.width * share, full.height};
    AffineTransform at = world;
    float cropped = src.size.width * share;
    if (direction_ == Direction::LeftToRight) {
        src.size.width = cropped;
    } else {
        // The right end of the image is kept and moved right to match: at 25% of a 200-unit image,
        // src starts 150 further in, and a 100-unit bar draws 25 units from x = 75.
        src.origin.x += src.size.width - cropped;
        src.size.width = cropped;
        at = world * AffineTransform::translation(full.width - shown.width, 0);
    }
    Color3B c = displayedColor();
    renderer.drawTexture(*frame_.texture, src, at, shown, Color4B(c, displayedOpacity()));
}

}  // namespace engine::ui
