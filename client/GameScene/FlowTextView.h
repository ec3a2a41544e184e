#pragma once
// Floating text: short messages that appear at a base point, rise 300 units and fade to
// opacity 50 in 3 s, then remove themselves. Messages are never queued: a new one pushes the
// live ones up so that the newest two stand at least 30 units apart. Each message stands on a
// plate of its own, so that its colour stays readable whatever the screen shows beneath it.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"

namespace engine {
class Node;
}

class FlowTextView {
public:
    static constexpr engine::Color3B kDefaultColor{50, 255, 50};
    static constexpr float kRise = 300.0f;       // units risen over a message's life
    static constexpr double kLifetime = 3.0;     // seconds a message lives
    static constexpr float kMinSpacing = 30.0f;  // between the newest message and the one before
    static constexpr std::uint8_t kEndOpacity = 50;
    static constexpr int kFontSize = 28;
    static constexpr float kPlatePadding = 6.0f;  // plate margin around the text, each side

    // The view draws its messages as children of parent; it does not keep parent alive and
    // shows nothing once parent is gone.
    FlowTextView(const std::shared_ptr<engine::Node>& parent, engine::Vec2 basePos);
    ~FlowTextView();
    FlowTextView(const FlowTextView&) = delete;
    FlowTextView& operator=(const FlowTextView&) = delete;

    // Shows one floating message in color.
    void FlowText(std::string_view text, engine::Color3B color = kDefaultColor);
    void SetBasePos(engine::Vec2 basePos);
    engine::Vec2 basePos() const { return basePos_; }

    // The live messages, oldest first: each item is a holder node (the part that is pushed up)
    // whose one child, the label, rises and fades, its plate (named "FlowTextPlate") with it.
    const std::vector<std::shared_ptr<engine::Node>>& liveItems() const { return live_; }
    // Where each live message stands now in the parent's space, oldest first.
    std::vector<engine::Vec2> livePositions() const;

private:
    void forget(const engine::Node* item);

    std::weak_ptr<engine::Node> parent_;
    engine::Vec2 basePos_;
    std::vector<std::shared_ptr<engine::Node>> live_;
    std::shared_ptr<bool> alive_;  // lets pending removals see that the view is gone
};

// The plate behind a message of text colour: black behind light colours, white behind dark ones.
engine::Color3B FlowTextPlateColor(engine::Color3B text);

// The unit keeps no state beyond its views (the game scene's view belongs to GameScene).
void InitFlowTextViewUnit();
