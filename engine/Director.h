#pragma once
// The director: the one running scene, the clock and the frame loop.
//
// Clock: all engine time is the scheduler's time, which advances only through frames.
//   - mainLoop() measures the real time between frames (the window backend's loop);
//   - step(dt) runs one frame of dt seconds (the manual clock);
//   - advance(seconds, frameStep) runs frames of frameStep (1/60 s by default) until exactly
//     `seconds` have passed (the last frame takes the remainder).
// A frame: the scheduler runs (timers in time order, then the action manager, then per-frame
// callbacks by priority), then the draw hook draws the running scene, but only when something
// changed how it looks since the last drawn frame (Node::drawRevision, a scene switch, or
// requestRedraw()); an unchanged screen is left as it was presented. While paused (the app is
// in the background) time stands still and nothing is drawn: no timer, action or per-frame
// callback runs.
//
// Scenes: runWithScene/replaceScene switch at once, without transition. The old scene leaves
// the stage (onExit, cleanup) immediately; it is destroyed only after the current frame, so a
// callback of the old scene may replace its own scene safely.
//
// Design surface: 640 units wide, portrait; the visible size defaults to 640 x 1136 at origin
// (0, 0) and is set by the window backend.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Scene;
class Scheduler;
class ActionManager;
class TouchDispatcher;
class KeypadDispatcher;

class Director {
public:
    static constexpr float kDesignWidth = 640.0f;
    static constexpr Size kDefaultVisibleSize{640.0f, 1136.0f};
    static constexpr double kDefaultFrameStep = 1.0 / 60.0;

    using DrawHook = std::function<void(Scene& scene)>;

    // The one director. It is never destroyed, so nodes that outlive main stay safe.
    static Director& instance();

    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actionManager() { return *actionManager_; }
    TouchDispatcher& touchDispatcher() { return *touchDispatcher_; }
    KeypadDispatcher& keypadDispatcher() { return *keypadDispatcher_; }

    // --- scenes ---
    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene);
    Scene* runningScene() const { return runningScene_.get(); }
    std::shared_ptr<Scene> runningSceneShared() const { return runningScene_; }

    // --- background / foreground ---
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- visible area of the design surface ---
    Size visibleSize() const { return visibleSize_; }
    Vec2 visibleOrigin() const { return visibleOrigin_; }
    Rect visibleRect() const { return {visibleOrigin_, visibleSize_}; }
    void setVisibleSize(Size size) { visibleSize_ = size; }
    void setVisibleOrigin(Vec2 origin) { visibleOrigin_ = origin; }

    // --- frames ---
    void step(double dt);
    void advance(double seconds, double frameStep = kDefaultFrameStep);
    // Engine time in seconds (the scheduler's clock).
    double time() const;
    std::uint64_t frameCount() const { return frames_; }
    // Frames the draw hook drew.
    std::uint64_t framesDrawn() const { return framesDrawn_; }

    // A new hook draws the next frame whatever changed.
    void setDrawHook(DrawHook hook);
    // The next frame is drawn even when no node changed (a new render target, a resized
    // window, a lost GPU device).
    void requestRedraw() { redrawRequested_ = true; }

    // The real-time loop: until end() is called or pollEvents returns false, calls pollEvents
    // (the window backend's event pump), runs one frame with the measured time, and waits for
    // the rest of the frame interval.
    void mainLoop(const std::function<bool()>& pollEvents);
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double animationInterval() const { return animationInterval_; }
    void end() { ending_ = true; }

    // Drops the scene and everything scheduled, and puts the clock, the visible area and the
    // dispatchers back to their initial state (used between tests).
    void reset();

private:
    Director();
    ~Director();
    void stepNanoseconds(std::int64_t dtNs);
    void retire(std::shared_ptr<Scene> scene);
    void releaseRetired();

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<TouchDispatcher> touchDispatcher_;
    std::unique_ptr<KeypadDispatcher> keypadDispatcher_;
    std::shared_ptr<Scene> runningScene_;
    std::vector<std::shared_ptr<Scene>> retired_;

    Size visibleSize_ = kDefaultVisibleSize;
    Vec2 visibleOrigin_;
    bool paused_ = false;
    bool inFrame_ = false;
    bool ending_ = false;
    bool resetRealClock_ = false;
    double animationInterval_ = kDefaultFrameStep;
    std::uint64_t frames_ = 0;
    std::uint64_t framesDrawn_ = 0;
    std::uint64_t drawnRevision_ = 0;
    bool redrawRequested_ = true;
    DrawHook drawHook_;
};

}  // namespace engine
