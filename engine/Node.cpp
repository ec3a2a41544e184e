#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/KeypadDispatcher.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Global insertion counter: keeps equal z-orders in the order children were added.
std::uint64_t g_nextOrderOfArrival = 1;
// Moves whenever something on stage changes how the scene looks.
std::uint64_t g_drawRevision = 1;

std::uint8_t scaleChannel(std::uint8_t own, std::uint8_t parent) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(own) * parent + 127) / 255);
}

}  // namespace

Node::Node() = default;

void Node::markDrawChanged() {
    ++g_drawRevision;
}

std::uint64_t Node::drawRevision() {
    return g_drawRevision;
}

void Node::changedLook() const {
    if (running_) ++g_drawRevision;
}

void Node::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    changedLook();
}

void Node::setFlippedX(bool flipped) {
    if (flipped == flippedX_) return;
    flippedX_ = flipped;
    changedLook();
}

void Node::setFlippedY(bool flipped) {
    if (flipped == flippedY_) return;
    flippedY_ = flipped;
    changedLook();
}

Node::~Node() {
    for (auto& child : children_)
        child->parent_ = nullptr;
    Director& director = Director::instance();
    director.actionManager().removeAllActionsFromTarget(this);
    director.scheduler().unscheduleAllForTarget(this);
    director.touchDispatcher().removeHandlersFor(this);
    director.keypadDispatcher().remove(this);
    NotificationCenter::instance().removeAllObservers(this);
}

// ----- tree -----

const std::vector<Node::Ptr>& Node::children() const {
    sortChildrenIfNeeded();
    return children_;
}

void Node::addChild(Ptr child) {
    if (!child) return;
    const int z = child->localZOrder_;
    insertChild(std::move(child), z);
}

void Node::addChild(Ptr child, int localZOrder) {
    insertChild(std::move(child), localZOrder);
}

void Node::addChild(Ptr child, int localZOrder, int tag) {
    if (!child) return;
    child->tag_ = tag;
    insertChild(std::move(child), localZOrder);
}

void Node::insertChild(Ptr child, int localZOrder) {
    if (!child) return;
    // A node cannot become its own descendant: the tree would turn into a loop.
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (n == child.get()) {
            Log("Node::addChild, refused to add a node under itself");
            return;
        }
    }
    // A node has one parent: adding it elsewhere moves it.
    if (child->parent_ != nullptr) child->removeFromParent(false);
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = g_nextOrderOfArrival++;
    children_.push_back(child);
    childrenDirty_ = true;
    changedLook();
    child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::white());
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    if (running_) child->onEnter();
}

void Node::detachChild(Node& child, bool cleanup) {
    changedLook();
    if (child.running_) child.onExit();
    if (cleanup) child.cleanup();
    child.parent_ = nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->parent_ != this) return;
    const auto it = std::find_if(children_.begin(), children_.end(),
                                 [child](const Ptr& c) { return c.get() == child; });
    if (it == children_.end()) return;
    const Ptr keep = *it;  // the child may lose its last owner here
    detachChild(*child, cleanup);
    // onExit/cleanup callbacks may have changed the list; look again.
    const auto again = std::find(children_.begin(), children_.end(), keep);
    if (again != children_.end()) children_.erase(again);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    const Ptr child = getChildByTag(tag);
    if (child) removeChild(child.get(), cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    std::vector<Ptr> old;
    old.swap(children_);
    for (const Ptr& child : old)
        detachChild(*child, cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_ == nullptr) return;
    const Ptr keep = weak_from_this().lock();
    parent_->removeChild(this, cleanup);
}

Node::Ptr Node::getChildByTag(int tag) const {
    for (const Ptr& child : children())
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node::Ptr Node::getChildByName(std::string_view name) const {
    for (const Ptr& child : children())
        if (child->name_ == name) return child;
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (parent_ != nullptr) {
        parent_->reorderChild(this, z);
    } else {
        localZOrder_ = z;
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr || child->parent_ != this) return;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = g_nextOrderOfArrival++;
    childrenDirty_ = true;
    changedLook();
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    std::sort(children_.begin(), children_.end(), [](const Ptr& a, const Ptr& b) {
        return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                                  : a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n != nullptr; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

// ----- geometry -----

void Node::setPosition(Vec2 p) {
    if (p == position_) return;
    position_ = p;
    changedLook();
    transformDirty_ = true;
}

void Node::setAnchorPoint(Vec2 anchor) {
    if (anchor == anchorPoint_) return;
    anchorPoint_ = anchor;
    changedLook();
    transformDirty_ = true;
}

void Node::setContentSize(Size size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    changedLook();
    transformDirty_ = true;
}

void Node::setScale(float s) {
    setScale(s, s);
}

void Node::setScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_) return;
    changedLook();
    scaleX_ = sx;
    scaleY_ = sy;
    transformDirty_ = true;
}

void Node::setScaleX(float sx) {
    setScale(sx, scaleY_);
}
void Node::setScaleY(float sy) {
    setScale(scaleX_, sy);
}

void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    changedLook();
    rotation_ = degrees;
    transformDirty_ = true;
}

AffineTransform Node::nodeToParentTransform() const {
    if (!transformDirty_) return localTransform_;
    float cosR = 1.0f;
    float sinR = 0.0f;
    if (rotation_ != 0.0f) {
        const double radians = static_cast<double>(rotation_) * std::numbers::pi / 180.0;
        cosR = static_cast<float>(std::cos(radians));
        sinR = static_cast<float>(std::sin(radians));
    }
    AffineTransform t;
    t.a = cosR * scaleX_;
    t.b = -sinR * scaleX_;
    t.c = sinR * scaleY_;
    t.d = cosR * scaleY_;
    const Vec2 anchor = anchorPointInPoints();
    t.tx = position_.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = position_.y - (t.b * anchor.x + t.d * anchor.y);
    localTransform_ = t;
    transformDirty_ = false;
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_)
        t = p->nodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().apply(Rect{Vec2{}, contentSize_});
}

Rect Node::worldBoundingBox() const {
    return nodeToWorldTransform().apply(Rect{Vec2{}, contentSize_});
}

// ----- colour and opacity -----

void Node::setColor(Color3B color) {
    color_ = color;
    const Color3B parentColor =
        parent_ != nullptr && parent_->cascadeColor_ ? parent_->displayedColor_ : Color3B::white();
    updateDisplayedColor(parentColor);
}

void Node::setOpacity(std::uint8_t opacity) {
    opacity_ = opacity;
    const std::uint8_t parentOpacity =
        parent_ != nullptr && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedColor(Color3B parentColor) {
    const Color3B shown{scaleChannel(color_.r, parentColor.r),
                        scaleChannel(color_.g, parentColor.g),
                        scaleChannel(color_.b, parentColor.b)};
    if (!(shown == displayedColor_)) changedLook();
    displayedColor_ = shown;
    const Color3B down = cascadeColor_ ? displayedColor_ : Color3B::white();
    for (const Ptr& child : children_)
        child->updateDisplayedColor(down);
}

void Node::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    const std::uint8_t shown = scaleChannel(opacity_, parentOpacity);
    if (shown != displayedOpacity_) changedLook();
    displayedOpacity_ = shown;
    const std::uint8_t down = cascadeOpacity_ ? displayedOpacity_ : 255;
    for (const Ptr& child : children_)
        child->updateDisplayedOpacity(down);
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    const Color3B down = cascadeColor_ ? displayedColor_ : Color3B::white();
    for (const Ptr& child : children_)
        child->updateDisplayedColor(down);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    const std::uint8_t down = cascadeOpacity_ ? displayedOpacity_ : 255;
    for (const Ptr& child : children_)
        child->updateDisplayedOpacity(down);
}

// ----- drawing -----

void Node::draw(Renderer& /*renderer*/, const AffineTransform& /*world*/) {}

void Node::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    if (!visible_) return;
    const AffineTransform world = parentWorld * nodeToParentTransform();
    // Inside a clipping ancestor, a node whose box lies wholly outside the clip is skipped with
    // its children (the cells of a long list): content shown must lie within its node's box.
    if (contentSize_.width > 0 && contentSize_.height > 0 &&
        renderer.isClippedAway(world.apply(Rect{Vec2{}, contentSize_})))
        return;
    sortChildrenIfNeeded();
    // Copy: drawing code may change the tree.
    const std::vector<Ptr> kids = children_;
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder_ < 0; ++i)
        kids[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < kids.size(); ++i)
        kids[i]->visit(renderer, world);
}

void Node::walkInDrawOrder(const std::function<void(Node&, const AffineTransform&)>& fn,
                           const AffineTransform& parentWorld) {
    if (!visible_) return;
    const AffineTransform world = parentWorld * nodeToParentTransform();
    sortChildrenIfNeeded();
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->walkInDrawOrder(fn, world);
    fn(*this, world);
    for (; i < children_.size(); ++i)
        children_[i]->walkInDrawOrder(fn, world);
}

// ----- life cycle -----

void Node::onEnter() {
    running_ = true;
    Director& director = Director::instance();
    director.scheduler().resumeTarget(this);
    director.actionManager().resumeTarget(this);
    // Copy: a child's onEnter may change this list.
    const std::vector<Ptr> kids = children_;
    for (const Ptr& child : kids)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onExit() {
    const std::vector<Ptr> kids = children_;
    for (const Ptr& child : kids)
        if (child->parent_ == this && child->running_) child->onExit();
    Director& director = Director::instance();
    director.scheduler().pauseTarget(this);
    director.actionManager().pauseTarget(this);
    running_ = false;
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    const std::vector<Ptr> kids = children_;
    for (const Ptr& child : kids)
        child->cleanup();
}

// ----- actions -----

std::shared_ptr<Action> Node::runAction(std::shared_ptr<Action> action) {
    if (!action) return action;
    Director::instance().actionManager().addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    Director::instance().actionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(const std::shared_ptr<Action>& action) {
    if (action && action->originalTarget() == this)
        Director::instance().actionManager().removeAction(action);
}

void Node::stopActionByTag(int tag) {
    Director::instance().actionManager().removeActionByTag(tag, this);
}

std::shared_ptr<Action> Node::getActionByTag(int tag) const {
    return Director::instance().actionManager().getActionByTag(tag, this);
}

std::size_t Node::numberOfRunningActions() const {
    return Director::instance().actionManager().numberOfRunningActionsInTarget(this);
}

// ----- timers -----

void Node::schedule(const std::string& key, TimerCallback cb, double interval, double delay,
                    unsigned times) {
    Scheduler& scheduler = Director::instance().scheduler();
    scheduler.schedule(this, key, std::move(cb), interval, delay, times);
    if (!running_) scheduler.pauseTarget(this);
}

void Node::scheduleOnce(const std::string& key, TimerCallback cb, double delay) {
    Scheduler& scheduler = Director::instance().scheduler();
    scheduler.scheduleOnce(this, key, std::move(cb), delay);
    if (!running_) scheduler.pauseTarget(this);
}

void Node::unschedule(const std::string& key) {
    Director::instance().scheduler().unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::instance().scheduler().isScheduled(this, key);
}

void Node::scheduleUpdate(TimerCallback cb, int priority, const std::string& key) {
    Scheduler& scheduler = Director::instance().scheduler();
    scheduler.scheduleUpdate(this, key, std::move(cb), priority);
    if (!running_) scheduler.pauseTarget(this);
}

void Node::unscheduleUpdate(const std::string& key) {
    Director::instance().scheduler().unscheduleUpdate(this, key);
}

void Node::unscheduleAllCallbacks() {
    Director::instance().scheduler().unscheduleAllForTarget(this);
}

}  // namespace engine
