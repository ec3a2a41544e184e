// Frame cost of the engine core: a tree of 2,000 nodes with 500 running actions and 200
// timers, stepped with the manual clock. Prints the figures as one JSON line at the end.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"

using namespace engine;

namespace {

constexpr int kNodes = 2000;
// Action i goes to node i * 3 + 1, and the list holds kNodes - 1 = 1999 nodes, so at most 666
// actions fit; 500 reach index 1498.
constexpr int kActions = 500;
// Timer i goes to node i * 7 + 2, so at most 286 fit; 200 reach index 1395.
constexpr int kTimers = 200;
constexpr double kFrame = 1.0 / 60.0;

struct Tree {
    std::shared_ptr<Scene> scene;
    // In creation order without the scene itself, so the loop index that made a node also finds it
    // here.
    std::vector<std::shared_ptr<Node>> nodes;
    long timerCalls = 0;
};

// 20 screens of 99 widgets each, like the game's hidden exclusive screens.
Tree buildTree() {
    Tree tree;
    tree.scene = Scene::create();
    Director::instance().runWithScene(tree.scene);
    std::shared_ptr<Node> screen;
    // The scene counts as one of the kNodes, hence one pass fewer.
    for (int i = 0; i < kNodes - 1; ++i) {
        auto node = Node::create();
        node->setContentSize({80, 80});
        node->setPosition(static_cast<float>(i % 8) * 80.0f, static_cast<float>(i % 14) * 80.0f);
        // Index 0 takes this branch, so a screen exists before the first widget needs a parent.
        // Screens fall on 0, 100, up to 1900.
        if (i % 100 == 0) {
            tree.scene->addChild(node, i % 3);
            screen = node;
        } else {
            screen->addChild(node, i % 5, i);
        }
        tree.nodes.push_back(node);
    }
    for (int i = 0; i < kActions; ++i) {
        Node& node = *tree.nodes[static_cast<std::size_t>(i * 3 + 1)];
        switch (i % 4) {
            case 0:
                // The two moves cancel out, so the node is back at its start after each second and
                // does not drift however long the run.
                node.runAction(RepeatForever::create(
                    Sequence::create(MoveBy::create(0.5, {10, 0}), MoveBy::create(0.5, {-10, 0}))));
                break;
            case 1:
                node.runAction(RepeatForever::create(RotateBy::create(1.0, 360.0f)));
                break;
            case 2:
                node.runAction(RepeatForever::create(
                    Sequence::create(FadeTo::create(0.3, 100), FadeTo::create(0.3, 255))));
                break;
            default:
                node.runAction(RepeatForever::create(Sequence::create(ScaleTo::create(0.2, 1.2f),
                                                                      ScaleTo::create(0.2, 1.0f),
                                                                      CallFunc::create([] {}))));
                break;
        }
    }
    for (int i = 0; i < kTimers; ++i) {
        Node& node = *tree.nodes[static_cast<std::size_t>(i * 7 + 2)];
        // Intervals run from 0.05 to 0.54 s, all longer than a frame of about 0.017 s, so the
        // timers come due on different frames instead of all on each one.
        const double interval = 0.05 + 0.01 * (i % 50);
        node.schedule(
            "tick", [&tree](double) { ++tree.timerCalls; }, interval);
    }
    return tree;
}

// Mean over the frames of one run. The draw hook is set or cleared before the clock starts, so a
// plain run never inherits the walk of the run before it.
double microsecondsPerFrame(int frames, bool walk, Tree& tree) {
    Director& director = Director::instance();
    std::size_t visited = 0;
    if (walk) {
        director.setDrawHook([&visited](Scene& scene) {
            scene.walkInDrawOrder([&visited](Node&, const AffineTransform&) { ++visited; },
                                  AffineTransform::identity());
        });
    } else {
        director.setDrawHook(nullptr);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        director.step(kFrame);
    const auto end = std::chrono::steady_clock::now();
    (void)tree;
    return std::chrono::duration<double, std::micro>(end - start).count() / frames;
}

// Sorts its own copy. The list must not be empty; of seven values it takes index 3, and an even
// count would give the upper of the middle two.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    SetLogToStderr(false);
    Tree tree = buildTree();
    // 120 frames are 2 s of scene time, enough for the longest action loop (1 s) to repeat and the
    // slowest timer (0.54 s) to come due before anything is measured.
    microsecondsPerFrame(120, false, tree);  // warm up
    std::vector<double> step;
    std::vector<double> walk;
    // Plain and walking runs alternate on the same tree, so a slow spell of the machine tends to
    // touch both figures, and the median drops a stray run.
    for (int run = 0; run < 7; ++run) {
        step.push_back(microsecondsPerFrame(600, false, tree));
        walk.push_back(microsecondsPerFrame(600, true, tree));
    }
    const double stepUs = median(step);
    const double walkUs = median(walk);
    std::fprintf(stderr, "nodes %d, actions %zu, timer calls %ld\n", kNodes,
                 Director::instance().actionManager().actionCount(), tree.timerCalls);
    std::printf("step: %.2f us/frame; step + transform walk: %.2f us/frame\n", stepUs, walkUs);
    std::printf("{\"engine_tree_frame_us\": %.2f, \"engine_tree_frame_walk_us\": %.2f}\n", stepUs,
                walkUs);
    Director::instance().reset();
    return 0;
}
