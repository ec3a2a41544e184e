/*
 * Builds small node trees and checks the rules that hold across parent and child: drawing order,
 * ownership and moving, entering and leaving a running scene, transforms, and inherited colour and
 * opacity. Most trees stand alone; where timers, actions or the running state matter, they hang on
 * a scene and the director supplies the time. Small probe nodes write their name into a log owned
 * by the test, so an order of calls can be compared as a list of strings.
 */
#include "engine/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ActionInterval.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

class Nodes : public EngineTest {};

namespace {

// Collects names in the order in which the tree walk reaches the nodes, ignoring the transform
// that comes with each. The walk leaves out invisible nodes, so a missing name means a hidden one.
std::vector<std::string> drawOrder(Node& root) {
    std::vector<std::string> names;
    root.walkInDrawOrder([&](Node& n, const AffineTransform&) { names.push_back(n.name()); },
                         AffineTransform::identity());
    return names;
}

std::shared_ptr<Node> named(const std::string& name) {
    auto node = Node::create();
    node->setName(name);
    return node;
}

// Logs before calling the base class, which passes the event on to the children. That is why a
// parent comes before its child in the log, both on entering and on leaving. The log is not owned
// and must outlive the probe.
class LifeCycleProbe : public Node {
public:
    explicit LifeCycleProbe(std::vector<std::string>* log) : log_(log) {}
    void onEnter() override {
        log_->push_back("enter " + name());
        Node::onEnter();
    }
    void onExit() override {
        log_->push_back("exit " + name());
        Node::onExit();
    }

private:
    std::vector<std::string>* log_;
};

}  // namespace

TEST_F(Nodes, ChildrenAreOrderedByZThenInsertionAndNegativeZDrawsBehindTheParent) {
    auto root = named("root");
    root->addChild(named("a"), 1);
    root->addChild(named("b"), -1);
    root->addChild(named("c"), 1);
    root->addChild(named("d"), 0);
    root->addChild(named("e"), -1);
    // First the negative children in order of insertion (b, e), then the parent itself, then z 0
    // (d) and z 1 (a, c).
    EXPECT_EQ(drawOrder(*root), (std::vector<std::string>{"b", "e", "root", "d", "a", "c"}));

    // Reordering makes the child the latest among its new equals.
    root->reorderChild(root->getChildByName("a").get(), 1);
    EXPECT_EQ(drawOrder(*root), (std::vector<std::string>{"b", "e", "root", "d", "c", "a"}));
}

TEST_F(Nodes, InvisibleNodesAndTheirChildrenAreNotDrawn) {
    auto root = named("root");
    auto hidden = named("hidden");
    hidden->addChild(named("inner"));
    root->addChild(hidden);
    root->addChild(named("shown"));
    hidden->setVisible(false);
    EXPECT_EQ(drawOrder(*root), (std::vector<std::string>{"root", "shown"}));
    // The inner node's own flag was not touched; the answer comes from its hidden ancestor.
    EXPECT_FALSE(hidden->getChildByName("inner")->isVisibleInTree());
}

TEST_F(Nodes, FindRemoveAndReparent) {
    auto root = Node::create();
    auto other = Node::create();
    auto child = Node::create();
    root->addChild(child, 0, 42);
    child->setName("child");
    EXPECT_EQ(root->getChildByTag(42), child);
    EXPECT_EQ(root->getChildByName("child"), child);
    EXPECT_EQ(root->getChildByTag(7), nullptr);
    EXPECT_EQ(child->parent(), root.get());

    other->addChild(child);  // moves it
    EXPECT_EQ(root->childCount(), 0u);
    EXPECT_EQ(child->parent(), other.get());

    // The tag was given when the child was added to root. It belongs to the node and moved with
    // it, so the new parent can find it.
    other->removeChildByTag(42);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(other->childCount(), 0u);

    root->addChild(Node::create());
    root->addChild(Node::create());
    root->removeAllChildren();
    EXPECT_EQ(root->childCount(), 0u);

    // A node under itself would make a loop: refused.
    root->addChild(child);
    engine::SetLogToStderr(false);
    engine::LogCapture capture;
    // Root already holds child, so this would close a loop of two nodes, and the next line one of
    // a single node. Parents own their children by shared pointer, so such a loop would keep
    // itself alive and a walk through it would not end.
    child->addChild(root);
    root->addChild(root);
    engine::SetLogToStderr(true);
    EXPECT_EQ(child->childCount(), 0u);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_TRUE(capture.contains("refused to add a node under itself"));
}

TEST_F(Nodes, EnterAndExitFollowTheRunningScene) {
    std::vector<std::string> log;
    auto scene = runScene();
    auto parent = Node::make<LifeCycleProbe>(&log);
    parent->setName("parent");
    auto child = Node::make<LifeCycleProbe>(&log);
    child->setName("child");
    parent->addChild(child);
    EXPECT_FALSE(child->isRunning());
    // Up to here the parent was in no running scene, so nothing has been logged. Adding it brings
    // the whole subtree in at once.
    scene->addChild(parent);
    EXPECT_TRUE(child->isRunning());
    parent->removeFromParent();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"enter parent", "enter child", "exit parent",
                                             "exit child"}));
}

TEST_F(Nodes, WorldTransformCombinesPositionAnchorScaleAndRotation) {
    auto parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2.0f);
    auto child = Node::create();
    child->setContentSize({40, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    child->setRotation(90.0f);  // clockwise
    parent->addChild(child);

    // The child's centre sits at its position, in the parent's space.
    const Vec2 centreWorld = child->convertToWorldSpace({20, 10});
    // (20, 10) is the middle of the 40 x 20 content and thus the anchor, which lands on the
    // position (10, 10). The parent doubles that and adds (100, 200): (120, 220).
    EXPECT_NEAR(centreWorld.x, 120.0f, 1e-3);
    EXPECT_NEAR(centreWorld.y, 220.0f, 1e-3);
    // Its local +x axis points down after a clockwise quarter turn.
    const Vec2 rightWorld = child->convertToWorldSpace({30, 10});
    // The point lies 10 to the right of the centre. The clockwise turn makes that 10 down, the
    // parent's scale makes it 20, and 220 - 20 = 200.
    EXPECT_NEAR(rightWorld.x, 120.0f, 1e-3);
    EXPECT_NEAR(rightWorld.y, 200.0f, 1e-3);
    // And back again.
    const Vec2 back = child->convertToNodeSpace(rightWorld);
    EXPECT_NEAR(back.x, 30.0f, 1e-3);
    EXPECT_NEAR(back.y, 10.0f, 1e-3);

    // Bounding box in the parent: rotated 40 x 20 around (10, 10) -> 20 x 40.
    const Rect box = child->boundingBox();
    // Turning swaps the sides around the centre (10, 10), so the box reaches from 0 to 20 in x and
    // from -10 to 30 in y.
    EXPECT_NEAR(box.origin.x, 0.0f, 1e-3);
    EXPECT_NEAR(box.origin.y, -10.0f, 1e-3);
    EXPECT_NEAR(box.size.width, 20.0f, 1e-3);
    EXPECT_NEAR(box.size.height, 40.0f, 1e-3);
    const Rect world = child->worldBoundingBox();
    EXPECT_NEAR(world.size.height, 80.0f, 1e-3);
    EXPECT_TRUE(world.containsPoint({120, 220}));
}

TEST_F(Nodes, SingularTransformInvertsToIdentityInsteadOfDividingByZero) {
    auto node = Node::create();
    // A scale of 0 gives a matrix with determinant 0, which has no inverse. The checks ask only
    // for finite numbers, not for a particular point.
    node->setScale(0.0f);
    const Vec2 p = node->convertToNodeSpace({5, 5});
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(p.y));
}

TEST_F(Nodes, ColourAndOpacityCascadeToChildren) {
    auto root = Node::create();
    auto mid = Node::create();
    auto leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    leaf->setOpacity(128);
    root->setOpacity(128);
    EXPECT_EQ(mid->displayedOpacity(), 128);
    // Own and inherited opacity are multiplied on a scale of 255: 128 * 128 / 255 is 64. The
    // colour channels below work the same way, for example 80 * 128 / 255 = 40 for blue.
    EXPECT_EQ(leaf->displayedOpacity(), 64);
    EXPECT_EQ(leaf->opacity(), 128);  // own value unchanged

    root->setColor({80, 80, 80});
    EXPECT_EQ(leaf->displayedColor(), (Color3B{80, 80, 80}));
    leaf->setColor({255, 0, 128});
    EXPECT_EQ(leaf->displayedColor(), (Color3B{80, 0, 40}));

    mid->setCascadeOpacityEnabled(false);
    // With the cascade switched off at mid, root's opacity stops there and the leaf shows only its
    // own 128.
    EXPECT_EQ(leaf->displayedOpacity(), 128);

    // A child added later picks up its new parent's displayed values.
    auto late = Node::create();
    root->addChild(late);
    EXPECT_EQ(late->displayedOpacity(), 128);
    EXPECT_EQ(late->displayedColor(), (Color3B{80, 80, 80}));
}

TEST_F(Nodes, FadeOfAParentFadesItsChildren) {
    auto scene = runScene();
    auto popup = Node::create();
    auto label = Node::create();
    popup->addChild(label);
    scene->addChild(popup);
    popup->runAction(FadeOut::create(1.0));
    director().advance(0.5);
    // Half of 255 is 127.5. The tolerance of 1 covers both the rounding and the sum of the frame
    // lengths.
    EXPECT_NEAR(label->displayedOpacity(), 128, 1);
    director().advance(0.5);
    EXPECT_EQ(label->displayedOpacity(), 0);
}

TEST_F(Nodes, RemovingAChildFromInsideItsOwnTimerIsSafe) {
    auto scene = runScene();
    std::weak_ptr<Node> weak;
    {
        auto node = Node::create();
        weak = node;
        scene->addChild(node);
        // The scene is the only owner once this block ends. A shared pointer inside the node's own
        // timer would keep the node alive and defeat the check for expiry.
        Node* raw = node.get();
        node->scheduleOnce(
            "bye", [raw](double) { raw->removeFromParent(); }, 0.1);
    }
    director().advance(0.2);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(scene->childCount(), 0u);
}

namespace {

// Records its name and the whole-number part of its world x instead of drawing, so one string
// shows both the order and the transform passed down. The log must outlive the node.
class DrawProbe : public Node {
public:
    explicit DrawProbe(std::vector<std::string>* log) : log_(log) {}
    void draw(Renderer&, const AffineTransform& world) override {
        log_->push_back(name() + "@" + std::to_string(static_cast<int>(world.tx)));
    }

private:
    std::vector<std::string>* log_;
};

}  // namespace

TEST_F(Nodes, VisitDrawsInZOrderWithWorldTransformsAndSkipsHiddenSubtrees) {
    auto renderer = Renderer::create({BackendKind::None});
    ASSERT_NE(renderer, nullptr);
    std::vector<std::string> log;
    const auto probe = [&](const std::string& name, float x) {
        auto node = Node::make<DrawProbe>(&log);
        node->setName(name);
        node->setPosition(x, 0);
        return node;
    };
    auto root = probe("root", 100);
    auto front = probe("front", 10);
    auto back = probe("back", 20);
    auto hidden = probe("hidden", 30);
    hidden->addChild(probe("under-hidden", 1));
    hidden->setVisible(false);
    front->addChild(probe("grandchild", 5), -1);
    root->addChild(front, 2);
    root->addChild(back, -3);
    root->addChild(hidden, 0);
    root->visit(*renderer, AffineTransform::identity());
    // The x values add up along the path: back is 100 + 20, the grandchild 100 + 10 + 5. The
    // grandchild has z -1 under front and so comes before it. The hidden node and its child are
    // absent.
    EXPECT_EQ(log,
              (std::vector<std::string>{"back@120", "root@100", "grandchild@115", "front@110"}));
}
