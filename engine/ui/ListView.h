#pragma once
// A scroll view whose items stand in one column (vertical, first item at the top) or one row
// (horizontal, first item at the left), `itemsMargin` units apart, placed across the list by
// its gravity (centred unless set).
// The inner container grows with the items; layout is redone on every change.
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

// Where items stand across the list: Start is the left of a vertical list and the bottom of a
// horizontal one.
enum class ListGravity { Start, Center, End };

class ListView : public ScrollView {
public:
    using Ptr = std::shared_ptr<ListView>;

    ListView() = default;
    static Ptr create(Size viewSize = {}, ScrollDirection direction = ScrollDirection::Vertical);

    void pushBackCustomItem(Node::Ptr item);
    // Inserts before the item at `index` (at the end when index >= the item count).
    void insertCustomItem(Node::Ptr item, std::size_t index);
    void removeItem(std::size_t index);
    void removeLastItem();
    void removeAllItems();
    const std::vector<Node::Ptr>& items() const { return items_; }
    Node* item(std::size_t index) const;
    std::optional<std::size_t> indexOf(const Node* item) const;

    void setGravity(ListGravity gravity);
    ListGravity gravity() const { return gravity_; }
    void setItemsMargin(float margin);
    float itemsMargin() const { return margin_; }
    void setContentSize(Size size) override;
    // Lays the items out again (after an item changed its size).
    void refreshView();

private:
    std::vector<Node::Ptr> items_;
    float margin_ = 0;
    ListGravity gravity_ = ListGravity::Center;
};

}  // namespace engine::ui
