#pragma once
// A scrolling grid of same-sized cells over a list of any length (bags, rosters, shop and mail
// lists). Only the cells of the rows in view exist: they are made once by the
// owner's `make` and bound to entries by its `bind`, again whenever the list scrolls them onto
// other entries or its data changes, so a list of 300 entries costs the cells of one screen.
//
// Entries run left to right, then top to bottom, `columns` to a row. A cell's content size is
// the grid's cell size; cells are placed by their anchor point.
//
// Drawing: cells never overlap, so the grid draws the first piece of every cell, then the
// second of every cell, and so on: the frames of a screen of cells go out together, then their
// icons, then their texts, in a few submissions instead of a few per cell. What a cell draws
// must therefore not depend on another cell, and a cell must not clip its own content.
#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

class CellGrid : public ScrollView {
public:
    using Ptr = std::shared_ptr<CellGrid>;
    using MakeCell = std::function<Node::Ptr()>;
    using BindCell = std::function<void(Node& cell, std::size_t index)>;

    struct Layout {
        int columns = 1;
        Size cellSize{80, 80};
        Size spacing;  // between neighbouring cells
    };

    CellGrid();
    static Ptr create(Size viewSize, Layout layout, MakeCell make, BindCell bind);

    // The number of entries; every shown cell is bound again.
    void setCount(std::size_t count);
    std::size_t count() const { return count_; }
    // The entries' data changed (same count): every shown cell is bound again.
    void reloadData();
    // The cell showing entry `index`, or null when it is not shown.
    Node* cellAt(std::size_t index) const;
    // Where entry `index` is placed in the inner container (its bottom-left corner).
    Vec2 cellOrigin(std::size_t index) const;
    // Cells made so far (they are reused, never made again).
    std::size_t cellsMade() const { return made_; }
    const Layout& layout() const { return layout_; }

    void setContentSize(Size size) override;

protected:
    void onInnerMoved() override;

private:
    class CellLayer;
    std::size_t rowCount() const;
    // The rows in view, whole or in part: [first, last).
    std::pair<std::size_t, std::size_t> rowsInView() const;
    void resizeContent();
    void showCells(bool bindAll);

    Layout layout_;
    MakeCell make_;
    BindCell bind_;
    std::size_t count_ = 0;
    std::size_t made_ = 0;
    std::shared_ptr<Node> layer_;
    std::map<std::size_t, Node::Ptr> shown_;  // by entry
    std::vector<Node::Ptr> spare_;
};

}  // namespace engine::ui
