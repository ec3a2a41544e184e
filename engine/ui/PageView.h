#pragma once
// Pages side by side, one shown at a time. A swipe (a drag of more than a sixth of the width,
// or a quick flick) turns to the next or previous page; otherwise the view settles back.
// The page-changed event fires when the shown page changes.
#include <functional>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

class PageView : public ScrollView {
public:
    using Ptr = std::shared_ptr<PageView>;
    using PageCallback = std::function<void(PageView& sender, std::size_t page)>;
    static constexpr float kTurnTime = 0.3f;
    static constexpr float kFlickSpeed = 600.0f;  // units per second

    PageView() = default;
    static Ptr create(Size viewSize = {});

    // A page is a panel of the view's size (made so when added).
    void addPage(Panel::Ptr page);
    void insertPage(Panel::Ptr page, std::size_t index);
    void removePageAtIndex(std::size_t index);
    void removeAllPages();
    const std::vector<Panel::Ptr>& pages() const { return pages_; }

    std::size_t currentPageIndex() const { return current_; }
    // Animated turn to a page (clamped to the last page).
    void scrollToPage(std::size_t index, float time = kTurnTime);
    // Shows a page at once.
    void setCurrentPageIndex(std::size_t index) { scrollToPage(index, 0); }
    void addPageChangedListener(PageCallback callback) { pageCallback_ = std::move(callback); }

    void setContentSize(Size size) override;

protected:
    void handleRelease(const Touch& touch) override;
    void handlePress(const Touch& touch) override;

private:
    void layoutPages();
    void setCurrent(std::size_t index);

    std::vector<Panel::Ptr> pages_;
    std::size_t current_ = 0;
    Vec2 pressInner_;
    PageCallback pageCallback_;
};

}  // namespace engine::ui
