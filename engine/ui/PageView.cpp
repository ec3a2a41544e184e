/*
 * Lays panels out in a row inside a scroll view's inner container and keeps the offset on page
 * boundaries. Each change of the page list runs layoutPages, which sizes the container that scroll
 * offsets are clamped to. Turns go through scrollToPage, which records the index before it starts
 * the movement.
 */
#include "engine/ui/PageView.h"

#include <cmath>

namespace engine::ui {

PageView::Ptr PageView::create(Size viewSize) {
    auto view = make<PageView>();
    view->setDirection(ScrollDirection::Horizontal);
    view->setInertiaScrollEnabled(false);
    view->setContentSize(viewSize);
    return view;
}

void PageView::setContentSize(Size size) {
    ScrollView::setContentSize(size);
    layoutPages();
}

void PageView::addPage(Panel::Ptr page) {
    insertPage(std::move(page), pages_.size());
}

void PageView::insertPage(Panel::Ptr page, std::size_t index) {
    if (!page) return;
    index = std::min(index, pages_.size());
    // The child is added first because the next line moves `page` away.
    innerContainer()->addChild(page);
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(index), std::move(page));
    layoutPages();
}

void PageView::removePageAtIndex(std::size_t index) {
    if (index >= pages_.size()) return;
    pages_[index]->removeFromParent();
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    layoutPages();
    // With three pages and the last one shown, removing it makes index 1 current and reports that;
    // scrollToPage then finds the index unchanged and does not report again.
    if (current_ >= pages_.size() && !pages_.empty()) setCurrent(pages_.size() - 1);
    scrollToPage(current_, 0);
}

void PageView::removeAllPages() {
    for (auto& p : pages_)
        p->removeFromParent();
    pages_.clear();
    current_ = 0;
    layoutPages();
}

void PageView::layoutPages() {
    Size view = contentSize();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setAnchorPoint({0, 0});
        pages_[i]->setContentSize(view);
        pages_[i]->setPosition(view.width * static_cast<float>(i), 0);
    }
    // Counting at least one page keeps the container as wide as the view when the list is empty.
    setInnerContainerSize(Size(
        view.width * static_cast<float>(std::max<std::size_t>(1, pages_.size())), view.height));
}

void PageView::setCurrent(std::size_t index) {
    if (index == current_) return;
    current_ = index;
    if (pageCallback_) pageCallback_(*this, current_);
}

// The listener runs before the movement, not at its end. Page 2 of a 320-unit view lies at x =
// -640.
void PageView::scrollToPage(std::size_t index, float time) {
    if (pages_.empty()) return;
    index = std::min(index, pages_.size() - 1);
    setCurrent(index);
    startAutoScroll({-contentSize().width * static_cast<float>(index), 0}, time);
}

void PageView::handlePress(const Touch& touch) {
    ScrollView::handlePress(touch);
    pressInner_ = innerPosition();
}

void PageView::handleRelease(const Touch& touch) {
    // Read before the base call, which clears the dragging flag.
    bool wasDragging = isDragging();
    Vec2 velocity = releaseVelocity();
    ScrollView::handleRelease(touch);
    if (!wasDragging || pages_.empty()) return;
    float moved = innerPosition().x - pressInner_.x;  // negative: towards later pages
    float width = contentSize().width;
    std::size_t target = current_;
    // In a 600-unit view, a move of -120 passes the -100 limit and turns forward.
    bool forward = moved < -width / 6 || velocity.x < -kFlickSpeed;
    bool backward = moved > width / 6 || velocity.x > kFlickSpeed;
    if (forward && current_ + 1 < pages_.size()) target = current_ + 1;
    if (backward && current_ > 0) target = current_ - 1;
    scrollToPage(target);
}

}  // namespace engine::ui
