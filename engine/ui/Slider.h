#pragma once
// A slider: a bar, the filled part up to the percentage and a thumb the player drags (a
// touch on the bar also moves the thumb there). Reports each change of the percentage.
#include <functional>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Slider : public Widget {
public:
    using Ptr = std::shared_ptr<Slider>;
    using PercentCallback = std::function<void(Slider& sender, float percent)>;

    Slider();
    static Ptr create(const std::string& bar, const std::string& progress,
                      const std::string& thumb);

    void loadTextures(const std::string& bar, const std::string& progress,
                      const std::string& thumb);
    float percent() const { return percent_; }
    // Clamped to 0..100; does not report.
    void setPercent(float percent);
    void addEventListener(PercentCallback callback) { callback_ = std::move(callback); }
    bool hitTest(Vec2 worldPoint) const override;

protected:
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;

private:
    void follow(Vec2 worldPoint);
    void layout();

    Sprite::Ptr bar_, thumb_;
    LoadingBar::Ptr progress_;
    float percent_ = 0;
    PercentCallback callback_;
};

}  // namespace engine::ui
