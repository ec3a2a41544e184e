/*
 * Runs frames and switches scenes. The manual and the real-time clock both end in stepNanoseconds,
 * which lets the scheduler run and then draws if something changed. Actions advance through an
 * ordinary scheduler entry, registered at system priority. A replaced scene leaves the stage at
 * once but waits in retired_ until the outermost frame ends, or is released immediately when no
 * frame is running.
 */
#include "engine/Director.h"

#include <chrono>
#include <thread>

#include "engine/ActionManager.h"
#include "engine/KeypadDispatcher.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"

namespace engine {

namespace {
// The key under which the action manager's per-frame work is scheduled.
const std::string kActionManagerKey = "engine.actions";
}  // namespace

Director& Director::instance() {
    // Deliberately never destroyed: nodes held by other static objects may die after main
    // returns, and their destructors still unregister themselves here.
    static Director* director = new Director();
    return *director;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      touchDispatcher_(std::make_unique<TouchDispatcher>()),
      keypadDispatcher_(std::make_unique<KeypadDispatcher>()) {
    scheduler_->scheduleUpdate(
        actionManager_.get(), kActionManagerKey, [this](double dt) { actionManager_->update(dt); },
        kSystemPriority);
}

Director::~Director() = default;

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    replaceScene(std::move(scene));
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
    if (scene == runningScene_) return;
    std::shared_ptr<Scene> old = std::move(runningScene_);
    // Set before the old scene exits, so code in its onExit or cleanup that asks for the running
    // scene already gets the new one. A null scene leaves the stage empty, and the draw hook is
    // then not called.
    runningScene_ = scene;
    if (old) {
        // Touches are cancelled before onExit, while the old scene has not yet been taken down.
        touchDispatcher_->cancelAllTouches();
        old->onExit();
        old->cleanup();
        retire(std::move(old));
    }
    if (scene && !scene->isRunning()) scene->onEnter();
    redrawRequested_ = true;
    if (!inFrame_) releaseRetired();
}

void Director::retire(std::shared_ptr<Scene> scene) {
    retired_.push_back(std::move(scene));
}

void Director::releaseRetired() {
    // Destroying a scene may run destructors that retire nothing new, but be safe anyway.
    while (!retired_.empty()) {
        // Swapping into a local means a destructor that retires another scene appends to retired_,
        // not to the vector being destroyed; the loop then picks it up.
        std::vector<std::shared_ptr<Scene>> old;
        old.swap(retired_);
    }
}

void Director::setDrawHook(DrawHook hook) {
    drawHook_ = std::move(hook);
    redrawRequested_ = true;
}

void Director::pause() {
    if (paused_) return;
    paused_ = true;
    touchDispatcher_->cancelAllTouches();
}

void Director::resume() {
    if (!paused_) return;
    paused_ = false;
    // The time spent in the background is not a frame.
    resetRealClock_ = true;
    // The platform may have dropped what was presented.
    redrawRequested_ = true;
}

double Director::time() const {
    return scheduler_->now();
}

void Director::step(double dt) {
    stepNanoseconds(Scheduler::toNanoseconds(dt));
}

void Director::advance(double seconds, double frameStep) {
    // Whole nanoseconds make the steps add up to the total without drift: 0.05 s in steps of 0.02
    // s runs 20, 20 and 10 ms. A total of zero or less runs no frame, and a step of zero or less
    // falls back to the default.
    std::int64_t remaining = Scheduler::toNanoseconds(seconds);
    std::int64_t stepNs = Scheduler::toNanoseconds(frameStep);
    if (stepNs <= 0) stepNs = Scheduler::toNanoseconds(kDefaultFrameStep);
    while (remaining > 0) {
        const std::int64_t dt = remaining < stepNs ? remaining : stepNs;
        stepNanoseconds(dt);
        remaining -= dt;
    }
}

void Director::stepNanoseconds(std::int64_t dtNs) {
    // A callback may step the director again. Only the outermost call releases retired scenes,
    // since the callbacks still on the stack may belong to one of them.
    const bool outer = !inFrame_;
    inFrame_ = true;
    if (!paused_) scheduler_->updateNanoseconds(dtNs);
    // Checked after the scheduler has run, so what this frame's callbacks changed is drawn in the
    // same frame.
    const bool changed = redrawRequested_ || Node::drawRevision() != drawnRevision_;
    if (drawHook_ && runningScene_ && !paused_ && changed) {
        // Both marks are settled before the hook runs, so a change made while drawing still
        // triggers the next frame.
        redrawRequested_ = false;
        drawnRevision_ = Node::drawRevision();
        // This reference keeps the scene alive should the hook replace it.
        const std::shared_ptr<Scene> scene = runningScene_;
        drawHook_(*scene);
        ++framesDrawn_;
    }
    ++frames_;
    if (outer) {
        inFrame_ = false;
        releaseRetired();
    }
}

void Director::mainLoop(const std::function<bool()>& pollEvents) {
    using Clock = std::chrono::steady_clock;
    // Clears an earlier end(), so only a call made once the loop has started stops it.
    ending_ = false;
    auto last = Clock::now();
    while (!ending_) {
        const auto frameStart = Clock::now();
        if (pollEvents && !pollEvents()) break;
        if (ending_) break;
        auto now = Clock::now();
        // After a resume the gap since the last frame covers the pause; moving last up to now
        // makes this frame's time 0.
        if (resetRealClock_) {
            last = now;
            resetRealClock_ = false;
        }
        const std::int64_t dtNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
        last = now;
        stepNanoseconds(dtNs);
        const auto budget = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(animationInterval_));
        const auto spent = Clock::now() - frameStart;
        // Polling counts towards the budget: at 1/60 s, a pass that took 5 ms sleeps about 11.7
        // ms, and one that overran goes straight on.
        if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
}

void Director::reset() {
    std::shared_ptr<Scene> old = std::move(runningScene_);
    if (old) {
        old->onExit();
        old->cleanup();
    }
    // Drops this reference before the dispatchers and the scheduler are cleared, so nodes
    // destroyed here can still unregister themselves.
    old.reset();
    if (!inFrame_) releaseRetired();
    touchDispatcher_->reset();
    keypadDispatcher_->reset();
    actionManager_->removeAllActions();
    scheduler_->reset();
    // The scheduler's reset dropped the action manager's entry too; without registering it again
    // no action would advance.
    scheduler_->scheduleUpdate(
        actionManager_.get(), kActionManagerKey, [this](double dt) { actionManager_->update(dt); },
        kSystemPriority);
    NotificationCenter::instance().reset();
    visibleSize_ = kDefaultVisibleSize;
    visibleOrigin_ = {};
    paused_ = false;
    ending_ = false;
    resetRealClock_ = false;
    animationInterval_ = kDefaultFrameStep;
    frames_ = 0;
    framesDrawn_ = 0;
    redrawRequested_ = true;
    drawHook_ = nullptr;
}

}  // namespace engine
