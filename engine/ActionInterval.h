#pragma once
// Actions that take time: motion, scale, rotation, fading, tint, delay, and the composites
// (sequence, spawn, repeat, repeat forever). Create them with their static create functions;
// each returns a std::shared_ptr ready for Node::runAction.
//
// Progress-based actions apply update(progress) with progress 0..1. "By" actions are relative
// to the target's state when the action starts; "To" actions interpolate from that state to
// the given end. FadeIn and FadeOut fade from the current opacity to 255 and to 0.

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"

namespace engine {

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return done_; }
    // Applies the state at this fraction (0..1) of the action.
    virtual void update(double progress) = 0;
    double elapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(double duration) : FiniteTimeAction(duration) {}
    double elapsed_ = 0.0;
    bool done_ = false;
};

using ActionIntervalPtr = std::shared_ptr<ActionInterval>;

class MoveBy : public ActionInterval {
public:
    static std::shared_ptr<MoveBy> create(double duration, Vec2 delta);
    MoveBy(double duration, Vec2 delta) : ActionInterval(duration), delta_(delta) {}
    void startWithTarget(Node* target) override;
    void update(double progress) override;

protected:
    Vec2 delta_;
    Vec2 start_;
};

class MoveTo : public MoveBy {
public:
    static std::shared_ptr<MoveTo> create(double duration, Vec2 position);
    MoveTo(double duration, Vec2 position) : MoveBy(duration, {}), end_(position) {}
    void startWithTarget(Node* target) override;

private:
    Vec2 end_;
};

class ScaleTo : public ActionInterval {
public:
    static std::shared_ptr<ScaleTo> create(double duration, float scale);
    static std::shared_ptr<ScaleTo> create(double duration, float scaleX, float scaleY);
    ScaleTo(double duration, float scaleX, float scaleY)
        : ActionInterval(duration), endX_(scaleX), endY_(scaleY) {}
    void startWithTarget(Node* target) override;
    void update(double progress) override;

protected:
    float endX_;
    float endY_;
    float startX_ = 1.0f;
    float startY_ = 1.0f;
};

// Multiplies the scale the target has when the action starts.
class ScaleBy : public ScaleTo {
public:
    static std::shared_ptr<ScaleBy> create(double duration, float factor);
    static std::shared_ptr<ScaleBy> create(double duration, float factorX, float factorY);
    ScaleBy(double duration, float factorX, float factorY)
        : ScaleTo(duration, 1.0f, 1.0f), factorX_(factorX), factorY_(factorY) {}
    void startWithTarget(Node* target) override;

private:
    float factorX_;
    float factorY_;
};

class RotateBy : public ActionInterval {
public:
    static std::shared_ptr<RotateBy> create(double duration, float degrees);
    RotateBy(double duration, float degrees) : ActionInterval(duration), delta_(degrees) {}
    void startWithTarget(Node* target) override;
    void update(double progress) override;

protected:
    float delta_;
    float start_ = 0.0f;
};

// Turns the short way round to the given angle.
class RotateTo : public RotateBy {
public:
    static std::shared_ptr<RotateTo> create(double duration, float degrees);
    RotateTo(double duration, float degrees) : RotateBy(duration, 0.0f), end_(degrees) {}
    void startWithTarget(Node* target) override;

private:
    float end_;
};

class FadeTo : public ActionInterval {
public:
    static std::shared_ptr<FadeTo> create(double duration, std::uint8_t opacity);
    FadeTo(double duration, std::uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    void startWithTarget(Node* target) override;
    void update(double progress) override;

private:
    std::uint8_t end_;
    std::uint8_t start_ = 255;
};

struct FadeIn {
    static std::shared_ptr<FadeTo> create(double duration) { return FadeTo::create(duration, 255); }
};
struct FadeOut {
    static std::shared_ptr<FadeTo> create(double duration) { return FadeTo::create(duration, 0); }
};

class TintTo : public ActionInterval {
public:
    static std::shared_ptr<TintTo> create(double duration, Color3B color);
    TintTo(double duration, Color3B color) : ActionInterval(duration), end_(color) {}
    void startWithTarget(Node* target) override;
    void update(double progress) override;

private:
    Color3B end_;
    Color3B start_;
};

class DelayTime : public ActionInterval {
public:
    static std::shared_ptr<DelayTime> create(double duration);
    explicit DelayTime(double duration) : ActionInterval(duration) {}
    void update(double /*progress*/) override {}
};

// The composites step their inner actions themselves, so update(progress) catches up to that
// point of the whole by stepping.
class ActionComposite : public ActionInterval {
public:
    void update(double progress) final;

protected:
    using ActionInterval::ActionInterval;
    static std::vector<FiniteTimeActionPtr> withoutNulls(std::vector<FiniteTimeActionPtr> actions);
};

// Sequence and Spawn: a group of actions, created from a list or from the actions themselves;
// null entries are dropped. The group's duration comes from its actions by durationOf.
template <class Group>
class ActionGroup : public ActionComposite {
public:
    using Actions = std::vector<FiniteTimeActionPtr>;

    static std::shared_ptr<Group> create(Actions actions) {
        return std::make_shared<Group>(std::move(actions));
    }
    template <class... A>
    static std::shared_ptr<Group> create(std::shared_ptr<A>... actions) {
        return create(Actions{std::move(actions)...});
    }

protected:
    ActionGroup(Actions actions, double (*durationOf)(const Actions&))
        : ActionComposite(durationOf(withoutNulls(actions))),
          actions_(withoutNulls(std::move(actions))) {}
    Actions actions_;
};

// Runs actions one after the other; time left over by one is handed to the next, so instant
// actions at the end of a step run at the exact moment the previous action ends.
class Sequence : public ActionGroup<Sequence> {
public:
    explicit Sequence(Actions actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    double step(double dt) override;

private:
    std::size_t index_ = 0;
    bool currentStarted_ = false;
};

// Runs actions together; it ends with the longest.
class Spawn : public ActionGroup<Spawn> {
public:
    explicit Spawn(Actions actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    double step(double dt) override;
};

// Runs an action `times` times; each run starts again from the target's state at that moment.
class Repeat : public ActionComposite {
public:
    static std::shared_ptr<Repeat> create(FiniteTimeActionPtr action, unsigned times);
    Repeat(FiniteTimeActionPtr action, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    double step(double dt) override;

private:
    FiniteTimeActionPtr inner_;
    unsigned times_;
    unsigned count_ = 0;
};

// Runs an action again and again until stopped. An inner action without duration runs once per
// frame.
class RepeatForever : public Action {
public:
    static std::shared_ptr<RepeatForever> create(FiniteTimeActionPtr action);
    explicit RepeatForever(FiniteTimeActionPtr action) : inner_(std::move(action)) {}
    void startWithTarget(Node* target) override;
    void stop() override;
    double step(double dt) override;
    bool isDone() const override { return false; }
    const FiniteTimeActionPtr& inner() const { return inner_; }

private:
    FiniteTimeActionPtr inner_;
};

}  // namespace engine
