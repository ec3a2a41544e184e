/*
 * Lines up items of differing sizes along one axis of a scroll view. items_ holds the order and
 * the inner container holds the same nodes as children, so each insertion or removal updates both.
 * Changes to the items, gravity, margin or size end in refreshView, which measures everything
 * again and repositions every item.
 */
#include "engine/ui/ListView.h"

namespace engine::ui {

ListView::Ptr ListView::create(Size viewSize, ScrollDirection direction) {
    auto list = make<ListView>();
    // Items follow a single axis, so a request for both directions becomes vertical.
    list->setDirection(direction == ScrollDirection::Both ? ScrollDirection::Vertical : direction);
    list->setContentSize(viewSize);
    return list;
}

void ListView::pushBackCustomItem(Node::Ptr item) {
    insertCustomItem(std::move(item), items_.size());
}

void ListView::insertCustomItem(Node::Ptr item, std::size_t index) {
    if (!item) return;
    // An index beyond the end appends: 9 in a list of 3 becomes 3.
    index = std::min(index, items_.size());
    // Must precede the insertion, which moves the pointer out of item.
    innerContainer()->addChild(item);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    refreshView();
}

void ListView::removeItem(std::size_t index) {
    if (index >= items_.size()) return;
    // This copy keeps the node alive after the erase, so that it can still be detached from its
    // parent.
    Node::Ptr item = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    item->removeFromParent();
    refreshView();
}

void ListView::removeLastItem() {
    if (!items_.empty()) removeItem(items_.size() - 1);
}

void ListView::removeAllItems() {
    for (auto& item : items_)
        item->removeFromParent();
    items_.clear();
    refreshView();
}

Node* ListView::item(std::size_t index) const {
    return index < items_.size() ? items_[index].get() : nullptr;
}

std::optional<std::size_t> ListView::indexOf(const Node* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return i;
    return std::nullopt;
}

void ListView::setGravity(ListGravity gravity) {
    gravity_ = gravity;
    refreshView();
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    refreshView();
}

void ListView::setContentSize(Size size) {
    ScrollView::setContentSize(size);
    refreshView();
}

void ListView::refreshView() {
    bool vertical = direction() != ScrollDirection::Horizontal;
    Size view = contentSize();
    float total = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Rect box = items_[i]->boundingBox();
        // The margin counts only between items: three of 50 with margin 10 total 170.
        total += (vertical ? box.size.height : box.size.width) + (i > 0 ? margin_ : 0);
    }
    setInnerContainerSize(vertical ? Size(view.width, total) : Size(total, view.height));
    Size inner = innerContainerSize();
    // y grows upwards, so a vertical list starts at the top and works down: with an inner height
    // of 170, items of 50 and margin 10 have their bottoms at 120, 60 and 0.
    float cursor = vertical ? inner.height : 0;
    // Offset across the list for the room an item leaves: with 40 to spare, Start gives 0, Center
    // 20 and the remaining case 40.
    auto across = [this](float room) {
        if (gravity_ == ListGravity::Start) return 0.0f;
        return gravity_ == ListGravity::Center ? room / 2 : room;
    };
    for (auto& item : items_) {
        // Place by the bounding box so that any anchor point and scale work.
        Rect box = item->boundingBox();
        // Distance from the box corner to the anchor: a position of (50, 50) with a box origin of
        // (30, 40) gives (20, 10). Adding it to the target corner puts the box, not the anchor,
        // there.
        Vec2 shift = item->position() - box.origin;
        if (vertical) {
            cursor -= box.size.height;
            item->setPosition(Vec2{across(inner.width - box.size.width), cursor} + shift);
            cursor -= margin_;
        } else {
            item->setPosition(Vec2{cursor, across(inner.height - box.size.height)} + shift);
            cursor += box.size.width + margin_;
        }
    }
}

}  // namespace engine::ui
