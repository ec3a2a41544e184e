/*
 * Turns a horizontal touch position into a percentage and shows it with three child nodes. Touches
 * go through follow, which stores the value by setPercent and then calls the listener; setPercent
 * itself only runs layout, which places the bar, fill and thumb.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

namespace engine::ui {

Slider::Slider() : bar_(Sprite::create()), thumb_(Sprite::create()), progress_(make<LoadingBar>()) {
    Node::setTouchEnabled(true);
    bar_->setAnchorPoint({0, 0.5f});
    thumb_->setAnchorPoint({0.5f, 0.5f});
    progress_->setAnchorPoint({0, 0.5f});
    addChild(bar_, -3);
    addChild(progress_, -2);
    addChild(thumb_, -1);
}

Slider::Ptr Slider::create(const std::string& bar, const std::string& progress,
                           const std::string& thumb) {
    auto s = make<Slider>();
    s->loadTextures(bar, progress, thumb);
    return s;
}

void Slider::loadTextures(const std::string& bar, const std::string& progress,
                          const std::string& thumb) {
    bar_->setTexture(bar);
    progress_->loadTexture(progress);
    thumb_->setTexture(thumb);
    Size b = bar_->contentSize(), t = thumb_->contentSize();
    // The taller of bar and thumb sets the height: a 200 by 10 bar with a 30 by 40 thumb gives 200
    // by 40. layout() must follow, as it centres the parts in this size.
    setContentSize(Size(b.width, std::max(b.height, t.height)));
    layout();
}

void Slider::setPercent(float percent) {
    percent_ = std::clamp(percent, 0.0f, 100.0f);
    layout();
}

void Slider::layout() {
    Size own = contentSize();
    bar_->setPosition(0, own.height / 2);
    progress_->setPosition(0, own.height / 2);
    progress_->setPercent(percent_);
    thumb_->setPosition(own.width * percent_ / 100.0f, own.height / 2);
}

// With a 200-unit bar and a 40-unit thumb, x = -15 is accepted, and the base test then gets x = 0.
bool Slider::hitTest(Vec2 worldPoint) const {
    // The thumb reaches half its width beyond the bar's ends.
    Vec2 local = convertToNodeSpace(worldPoint);
    Size own = contentSize();
    float reach = thumb_->contentSize().width / 2;
    return local.x >= -reach && local.x <= own.width + reach && local.y >= 0 &&
           local.y <= own.height &&
           Widget::hitTest(convertToWorldSpace({std::clamp(local.x, 0.0f, own.width), local.y}));
}

bool Slider::onTouchBegan(const Touch& touch) {
    if (!Widget::onTouchBegan(touch)) return false;
    follow(touch.location);
    return true;
}

void Slider::onTouchMoved(const Touch& touch) {
    // Dragging the thumb may leave the bar's rectangle; the drag goes on.
    if (isHighlighted()) follow(touch.location);
}

void Slider::follow(Vec2 worldPoint) {
    float width = contentSize().width;
    if (width <= 0) return;
    // x = 50 on a 200-unit bar gives 25; points beyond an end give 0 or 100.
    float p = std::clamp(convertToNodeSpace(worldPoint).x / width * 100.0f, 0.0f, 100.0f);
    if (p == percent_) return;
    // Stored before the call, so the listener already reads the new value from the slider.
    setPercent(p);
    if (callback_) callback_(*this, percent_);
}

}  // namespace engine::ui
