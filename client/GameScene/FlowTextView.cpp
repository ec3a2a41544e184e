/*
 * Shows short messages that start at a base position, rise and fade, and then remove themselves.
 * Each message is a holder node with a label inside: the label runs the timed actions, while the
 * holder is moved when a newer message needs room. The view lists its running messages from oldest
 * to newest, and the end of a rise takes its message off that list and off the parent.
 */
#include "client/GameScene/FlowTextView.h"

#include <algorithm>
#include <string>

#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/ColorContrast.h"
#include "engine/Node.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"

namespace {

// Where a message stands: the holder carries the pushes, the label the rise.
engine::Vec2 ItemPosition(const engine::Node& holder) {
    // The sum of both movements: a holder pushed to 330 whose label has risen 12 stands at 342.
    const auto& children = holder.children();
    const engine::Vec2 rise = children.empty() ? engine::Vec2{} : children.front()->position();
    return holder.position() + rise;
}

// A plain white image tinted to the plate colour, stretched under the label's text.
void AddPlate(engine::Label& label, engine::Color3B textColor) {
    auto plate = engine::Sprite::create("empty.png");
    plate->setName("FlowTextPlate");
    plate->setColor(FlowTextPlateColor(textColor));
    const engine::Size text = label.textSize();
    const engine::Size image = plate->contentSize();
    // An image without a size would cause a division by zero, so it stays unscaled. Padding counts
    // on both sides: text 100 wide with padding 5 on an image 10 wide gives a scale of 11.
    if (image.width > 0 && image.height > 0) {
        plate->setScale((text.width + 2 * FlowTextView::kPlatePadding) / image.width,
                        (text.height + 2 * FlowTextView::kPlatePadding) / image.height);
    }
    plate->setAnchorPoint({0.5f, 0.5f});
    plate->setPosition(label.contentSize().width / 2, label.contentSize().height / 2);
    label.addChild(plate, -1);
}

}  // namespace

engine::Color3B FlowTextPlateColor(engine::Color3B text) {
    return engine::ContrastingBacking(text);
}

FlowTextView::FlowTextView(const std::shared_ptr<engine::Node>& parent, engine::Vec2 basePos)
    : parent_(parent), basePos_(basePos), alive_(std::make_shared<bool>(true)) {}

// Clearing the flag first keeps a late end callback from calling forget on the destroyed view.
FlowTextView::~FlowTextView() {
    *alive_ = false;
    for (const auto& item : live_)
        item->removeFromParent();
}

// Messages already shown stay where they are; the next one starts here.
void FlowTextView::SetBasePos(engine::Vec2 basePos) {
    basePos_ = basePos;
}

void FlowTextView::FlowText(std::string_view text, engine::Color3B color) {
    const std::shared_ptr<engine::Node> parent = parent_.lock();
    if (!parent) return;

    auto holder = engine::Node::create();
    holder->setName("FlowText");
    holder->setPosition(basePos_);
    auto label = engine::Label::create(std::string(text), kFontSize);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setColor(color);
    label->setCascadeOpacityEnabled(true);  // the plate fades with its text
    AddPlate(*label, color);
    holder->addChild(label);
    parent->addChild(holder);

    std::weak_ptr<bool> alive = alive_;
    // A raw pointer is enough, since the action runs on the holder's own child. A shared one would
    // make the holder own itself through its label.
    engine::Node* holderPtr = holder.get();
    label->runAction(engine::Sequence::create(
        engine::MoveBy::create(kLifetime, {0.0f, kRise}), engine::CallFunc::create([=, this] {
            // Keeps the holder alive until the callback ends, after both the list and the parent
            // have let go of it.
            const std::shared_ptr<engine::Node> keep = holderPtr->shared_from_this();
            if (auto stillAlive = alive.lock(); stillAlive && *stillAlive) forget(holderPtr);
            keep->removeFromParent();
        })));
    label->runAction(engine::FadeTo::create(kLifetime, kEndOpacity));

    // Messages whose node was taken away with its parent's children never finish: drop them.
    std::erase_if(live_, [](const auto& item) { return item->parent() == nullptr; });
    // Older messages give way upward so that the newest two stand at least 30 units apart.
    if (!live_.empty()) {
        // If the previous message stands 12 above the base, all older ones move up by 18, which
        // keeps the gaps between them.
        const float distance = ItemPosition(*live_.back()).y - basePos_.y;
        if (distance < kMinSpacing) {
            const float push = kMinSpacing - distance;
            for (const auto& item : live_)
                item->setPosition(item->position() + engine::Vec2{0, push});
        }
    }
    // Appended only after the push, which takes the last entry to be the previous message.
    live_.push_back(std::move(holder));
}

std::vector<engine::Vec2> FlowTextView::livePositions() const {
    std::vector<engine::Vec2> positions;
    positions.reserve(live_.size());
    for (const auto& item : live_)
        positions.push_back(ItemPosition(*item));
    return positions;
}

// Compares addresses only; an item not in the list changes nothing.
void FlowTextView::forget(const engine::Node* item) {
    std::erase_if(live_, [item](const auto& live) { return live.get() == item; });
}

void InitFlowTextViewUnit() {}
