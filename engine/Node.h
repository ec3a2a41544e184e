#pragma once
// The scene-graph node.
//
// Ownership: nodes live in std::shared_ptr. A parent owns its children (shared_ptr); parent()
// is a plain, non-owning pointer. Create nodes with `Node::create()` or, for any subclass,
// `Node::make<T>(constructor args...)` (a thin std::make_shared; constructors must not call
// shared_from_this). Subclasses may add their own static `create(...)` built on make<T>.
//
// Coordinates: y points up. position() is where the anchor point lies in the parent's space;
// the anchor point is normalised ((0,0) bottom-left .. (1,1) top-right of the content size;
// default (0,0)). nodeToParentTransform() = translate(position) * rotate(rotation, clockwise
// degrees) * scale(scaleX, scaleY) * translate(-anchor in points).
//
// Drawing order (visit): children are kept sorted by local z-order; among equal z-orders by
// insertion order (the later-added child is drawn later, i.e. in front). visit() draws children
// with z < 0, then the node itself (draw()), then children with z >= 0. An invisible node draws
// nothing, and neither do its descendants.
//
// Life cycle: a node is "running" while it is part of the running scene (onEnter .. onExit).
// Actions and timers of a node that is not running are paused and resume when it enters.
// Removing a child with cleanup (the default) stops all its actions and timers, recursively.
// A destroyed node drops every action, timer, touch handler, keypad registration and
// notification observer bound to it.
//
// Colour and opacity: color()/opacity() are the node's own values; displayedColor() and
// displayedOpacity() are own x parent's displayed value / 255 when the parent cascades
// (cascading is on by default). Subclasses that cache derived colours override
// updateDisplayedColor / updateDisplayedOpacity and call the base.
//
// Flip: flippedX/flippedY mirror the node's own content when it draws itself (a sprite flips
// its image); they change neither the transform nor the children.
//
// Frame animation: the Animate action calls setDisplayFrameName(name) on its target; a sprite
// overrides it to show the frame of that name (call the base so displayFrameName() stays true).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Renderer;
class Action;

constexpr int kInvalidTag = -1;

class Node : public std::enable_shared_from_this<Node> {
public:
    using Ptr = std::shared_ptr<Node>;
    using TimerCallback = std::function<void(double dt)>;

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    template <class T = Node, class... A>
    static std::shared_ptr<T> make(A&&... args) {
        static_assert(std::is_base_of_v<Node, T>, "make<T> builds nodes");
        return std::make_shared<T>(std::forward<A>(args)...);
    }
    static Ptr create() { return make<Node>(); }

    // --- identity ---
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // --- tree ---
    Node* parent() const { return parent_; }
    // Children in drawing order (z-order, then insertion order).
    const std::vector<Ptr>& children() const;
    std::size_t childCount() const { return children_.size(); }

    void addChild(Ptr child);
    void addChild(Ptr child, int localZOrder);
    void addChild(Ptr child, int localZOrder, int tag);
    // Removes a direct child; with cleanup its actions and timers stop (recursively).
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    // The first direct child with the tag / name (in drawing order), or null.
    Ptr getChildByTag(int tag) const;
    Ptr getChildByName(std::string_view name) const;
    template <class T>
    std::shared_ptr<T> getChildByTag(int tag) const {
        return std::dynamic_pointer_cast<T>(getChildByTag(tag));
    }
    template <class T>
    std::shared_ptr<T> getChildByName(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(getChildByName(name));
    }

    int localZOrder() const { return localZOrder_; }
    // Changes the z-order; the node then counts as the latest added among its equals.
    void setLocalZOrder(int z);
    void reorderChild(Node* child, int localZOrder);

    // --- flags ---
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible);
    // True when this node and every ancestor are visible.
    bool isVisibleInTree() const;
    // Touch handlers bound to a node that is not touch-enabled get nothing. On by default.
    bool isTouchEnabled() const { return touchEnabled_; }
    virtual void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isRunning() const { return running_; }

    // --- geometry ---
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Vec2 anchor);
    Vec2 anchorPointInPoints() const {
        return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    }
    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size size);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // The uniform scale; meaningful when scaleX == scaleY (returns scaleX).
    float scale() const { return scaleX_; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float sx);
    void setScaleY(float sy);
    float rotation() const { return rotation_; }
    void setRotation(float degrees);
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    virtual void setFlippedX(bool flipped);
    virtual void setFlippedY(bool flipped);

    AffineTransform nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // The content rectangle in the parent's space (axis-aligned bounds).
    Rect boundingBox() const;
    // The content rectangle in world space (axis-aligned bounds).
    Rect worldBoundingBox() const;

    // --- colour and opacity ---
    Color3B color() const { return color_; }
    virtual void setColor(Color3B color);
    std::uint8_t opacity() const { return opacity_; }
    virtual void setOpacity(std::uint8_t opacity);
    Color3B displayedColor() const { return displayedColor_; }
    std::uint8_t displayedOpacity() const { return displayedOpacity_; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool enabled);
    void setCascadeOpacityEnabled(bool enabled);
    // Recomputes the displayed value from the parent's displayed value and pushes it down.
    virtual void updateDisplayedColor(Color3B parentColor);
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity);

    // --- frames (see Animate) ---
    virtual void setDisplayFrameName(const std::string& frameName) { frameName_ = frameName; }

    // --- redrawing ---
    // A counter that moves whenever a node on stage changes how it looks (tree, geometry,
    // colour, visibility, or content: subclasses call changedLook() when what they draw
    // changes). The director draws a frame only when it moved since the last drawn frame.
    static std::uint64_t drawRevision();
    // Something outside the node tree changed how the screen looks.
    static void markDrawChanged();
    const std::string& displayFrameName() const { return frameName_; }

    // --- drawing ---
    // Draws this node only (children are drawn by visit). Does nothing in Node.
    virtual void draw(Renderer& renderer, const AffineTransform& world);
    // Draws the node and its visible children in drawing order.
    virtual void visit(Renderer& renderer, const AffineTransform& parentWorld);
    // Walks the visible tree in drawing order, calling fn(node, world) where visit would call
    // draw. Used for hit ordering and by tools that need world transforms without a renderer.
    void walkInDrawOrder(const std::function<void(Node&, const AffineTransform&)>& fn,
                         const AffineTransform& parentWorld);

    // --- life cycle (overrides must call the base) ---
    virtual void onEnter();
    virtual void onExit();
    // Stops all actions and timers of this node and its descendants.
    virtual void cleanup();

    // --- actions (run by the director's action manager) ---
    // Runs the action on this node and returns it.
    std::shared_ptr<Action> runAction(std::shared_ptr<Action> action);
    void stopAllActions();
    void stopAction(const std::shared_ptr<Action>& action);
    void stopActionByTag(int tag);
    std::shared_ptr<Action> getActionByTag(int tag) const;
    std::size_t numberOfRunningActions() const;

    // --- timers (run by the director's scheduler, bound to this node) ---
    // Calls cb every `interval` seconds, first after `delay` seconds (a negative delay means
    // one interval), `times` times in all (kRepeatForever: until unscheduled). Scheduling the
    // same key again replaces the pending timer and starts its delay again.
    void schedule(const std::string& key, TimerCallback cb, double interval, double delay = -1.0,
                  unsigned times = 0xFFFFFFFFu);
    // Calls cb once after `delay` seconds. Again with the same key = debounce: the pending
    // call is cancelled and the delay starts again.
    void scheduleOnce(const std::string& key, TimerCallback cb, double delay);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Calls cb every frame with the frame's time; lower priority values run first.
    void scheduleUpdate(TimerCallback cb, int priority = 0, const std::string& key = "update");
    void unscheduleUpdate(const std::string& key = "update");
    void unscheduleAllCallbacks();

protected:
    // What this node draws changed (only counts while the node is on stage).
    void changedLook() const;

private:
    void insertChild(Ptr child, int localZOrder);
    void sortChildrenIfNeeded() const;
    void detachChild(Node& child, bool cleanup);

    int tag_ = kInvalidTag;
    std::string name_;
    Node* parent_ = nullptr;
    mutable std::vector<Ptr> children_;
    mutable bool childrenDirty_ = false;
    int localZOrder_ = 0;
    std::uint64_t orderOfArrival_ = 0;

    bool visible_ = true;
    bool touchEnabled_ = true;
    bool running_ = false;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool flippedX_ = false;
    bool flippedY_ = false;
    mutable AffineTransform localTransform_;
    mutable bool transformDirty_ = true;

    Color3B color_;
    Color3B displayedColor_;
    std::uint8_t opacity_ = 255;
    std::uint8_t displayedOpacity_ = 255;
    bool cascadeColor_ = true;
    bool cascadeOpacity_ = true;

    std::string frameName_;
};

}  // namespace engine
