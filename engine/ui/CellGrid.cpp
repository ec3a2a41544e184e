/*
 * Shows a long list through a small set of reused cells. Changes of count or view size pass
 * through resizeContent, which sizes the inner container; scrolling arrives through onInnerMoved.
 * These paths lead to showCells, which takes the visible rows from rowsInView, moves cells that
 * left into spare_, and places and binds cells for the entries now in view. The cells are children
 * of one CellLayer, which interleaves their drawing.
 */
#include "engine/ui/CellGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine::ui {

// Holds the cells and draws them piece by piece across cells.
class CellGrid::CellLayer : public Node {
public:
    // Flattens each visible cell into its nodes in draw order, then draws by rank across cells.
    // Cells of frame, icon, text and frame, text go out as frame, frame, icon, text, text: ranks
    // are matched by position, not by kind.
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override {
        if (!isVisible()) return;
        const AffineTransform world = parentWorld * nodeToParentTransform();
        pieces_.clear();
        std::size_t longest = 0;
        for (const Node::Ptr& cell : children()) {
            if (!cell->isVisible()) continue;
            const AffineTransform at = world * cell->nodeToParentTransform();
            // The test uses the cell's content rectangle, so anything a cell draws outside it
            // vanishes along with the cell.
            if (renderer.isClippedAway(at.apply(Rect{Vec2{}, cell->contentSize()}))) continue;
            auto& sequence = pieces_.emplace_back();
            cell->walkInDrawOrder(
                [&sequence](Node& node, const AffineTransform& w) {
                    sequence.push_back({&node, w});
                },
                world);
            longest = std::max(longest, sequence.size());
        }
        for (std::size_t k = 0; k < longest; ++k)
            for (const auto& sequence : pieces_)
                if (k < sequence.size()) sequence[k].node->draw(renderer, sequence[k].world);
    }

private:
    // The raw node pointer is read only during the visit that collected it; pieces_ is refilled on
    // the next one.
    struct Piece {
        Node* node;
        AffineTransform world;
    };
    std::vector<std::vector<Piece>> pieces_;
};

CellGrid::CellGrid() : layer_(Node::make<CellLayer>()) {
    innerContainer()->addChild(layer_);
}

CellGrid::Ptr CellGrid::create(Size viewSize, Layout layout, MakeCell make, BindCell bind) {
    auto grid = Node::make<CellGrid>();
    grid->layout_ = layout;
    // rowCount and cellOrigin divide by the column count, so it must be at least 1.
    grid->layout_.columns = std::max(1, layout.columns);
    grid->make_ = std::move(make);
    grid->bind_ = std::move(bind);
    // Comes after layout_ and the callbacks are set, because it runs resizeContent, which needs
    // them.
    grid->setContentSize(viewSize);
    return grid;
}

void CellGrid::setContentSize(Size size) {
    ScrollView::setContentSize(size);
    if (layer_) resizeContent();
}

std::size_t CellGrid::rowCount() const {
    const auto columns = static_cast<std::size_t>(layout_.columns);
    // Rounds up so that a partly filled row counts: 10 entries in 4 columns give 13 / 4 = 3 rows.
    return (count_ + columns - 1) / columns;
}

void CellGrid::resizeContent() {
    const auto rows = static_cast<float>(rowCount());
    // Spacing lies only between rows: 3 rows of 80 with spacing 10 make 260. Without the zero
    // case, an empty grid would get a height of minus one spacing.
    const float height =
        rows > 0 ? rows * layout_.cellSize.height + (rows - 1) * layout_.spacing.height : 0.0f;
    const auto columns = static_cast<float>(layout_.columns);
    const float width = columns * layout_.cellSize.width + (columns - 1) * layout_.spacing.width;
    setInnerContainerSize({width, height});  // calls onInnerMoved
}

Vec2 CellGrid::cellOrigin(std::size_t index) const {
    const auto columns = static_cast<std::size_t>(layout_.columns);
    const auto row = static_cast<float>(index / columns);
    const auto column = static_cast<float>(index % columns);
    const float top = innerContainerSize().height;
    // y grows upwards while rows run down, so the offset is taken from the top: at height 260 with
    // cells of 80 and spacing 10, row 1 starts at 260 - 90 - 80 = 90.
    return {
        column * (layout_.cellSize.width + layout_.spacing.width),
        top - row * (layout_.cellSize.height + layout_.spacing.height) - layout_.cellSize.height};
}

std::pair<std::size_t, std::size_t> CellGrid::rowsInView() const {
    const std::size_t rows = rowCount();
    if (rows == 0) return {0, 0};
    // The part of the inner container the view shows, measured down from its top.
    const float top = innerContainerSize().height;
    // With inner height 260, view height 170 and inner y -90, the view shows 0 to 170 from the
    // top. At a pitch of 90 that gives floor(0) = 0 and ceil(1.89) = 2, so rows 0 and 1.
    const float shownTop = top - (contentSize().height - innerPosition().y);
    const float shownBottom = top + innerPosition().y;
    const float pitch = layout_.cellSize.height + layout_.spacing.height;
    // Pulling the list beyond its top makes shownTop negative, and converting a negative float to
    // an unsigned type is undefined, hence the clamp first. The upper bound is applied on return.
    const auto first = static_cast<std::size_t>(std::max(0.0f, std::floor(shownTop / pitch)));
    const auto last = static_cast<std::size_t>(std::max(0.0f, std::ceil(shownBottom / pitch)));
    return {std::min(first, rows), std::min(last, rows)};
}

void CellGrid::setCount(std::size_t count) {
    count_ = count;
    resizeContent();
    // The pass triggered by resizeContent binds only newly shown entries; this one also rebinds
    // those that stayed in view.
    showCells(true);
}

void CellGrid::reloadData() {
    showCells(true);
}

void CellGrid::onInnerMoved() {
    if (layer_) showCells(false);
}

Node* CellGrid::cellAt(std::size_t index) const {
    auto it = shown_.find(index);
    return it == shown_.end() ? nullptr : it->second.get();
}

void CellGrid::showCells(bool bindAll) {
    if (!make_ || !bind_) return;
    layer_->setContentSize(innerContainerSize());
    const auto columns = static_cast<std::size_t>(layout_.columns);
    const auto [firstRow, lastRow] = rowsInView();
    const std::size_t first = firstRow * columns;
    // The last row may be partly filled, so the end is capped at the number of entries.
    const std::size_t last = std::min(count_, lastRow * columns);
    // Cells whose entries left the view become spare.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->first < first || it->first >= last) {
            // A spare cell remains a child of the layer and is merely hidden, so reusing it needs
            // no second addChild.
            it->second->setVisible(false);
            spare_.push_back(std::move(it->second));
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    // Runs after the sweep above, so cells that just left the view are available before make_ is
    // asked for new ones.
    for (std::size_t index = first; index < last; ++index) {
        auto [it, added] = shown_.try_emplace(index);
        if (added) {
            if (!spare_.empty()) {
                it->second = std::move(spare_.back());
                spare_.pop_back();
            } else {
                it->second = make_();
                if (!it->second) {
                    // Takes back the slot just inserted, as the sweep and later passes dereference
                    // every cell in shown_. The entry is tried again on the next pass.
                    shown_.erase(it);
                    continue;
                }
                ++made_;
                layer_->addChild(it->second);
            }
        }
        Node& cell = *it->second;
        cell.setContentSize(layout_.cellSize);
        // Done for cells that stayed as well, since a new inner height moves every origin. A
        // node's position is that of its anchor, so the anchor offset is added to the bottom-left
        // corner.
        cell.setPosition(cellOrigin(index) + cell.anchorPointInPoints());
        cell.setVisible(true);
        // While scrolling, a cell still on the same entry is not bound again.
        if (added || bindAll) bind_(cell, index);
    }
}

}  // namespace engine::ui
