#pragma once
// Easing: wraps a timed action and bends its progress curve; the duration stays the same.

#include <memory>

#include "engine/ActionInterval.h"

namespace engine {

class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double progress) override;
    virtual double ease(double progress) const = 0;

protected:
    explicit ActionEase(ActionIntervalPtr inner);
    ActionIntervalPtr inner_;
};

// progress' = 2^(10 (progress - 1)), exactly 0 at the start and 1 at the end.
class EaseExponentialIn : public ActionEase {
public:
    static std::shared_ptr<EaseExponentialIn> create(ActionIntervalPtr inner);
    explicit EaseExponentialIn(ActionIntervalPtr inner) : ActionEase(std::move(inner)) {}
    double ease(double progress) const override;
};

// progress' = progress^rate.
class EaseIn : public ActionEase {
public:
    static std::shared_ptr<EaseIn> create(ActionIntervalPtr inner, double rate);
    EaseIn(ActionIntervalPtr inner, double rate) : ActionEase(std::move(inner)), rate_(rate) {}
    double ease(double progress) const override;

private:
    double rate_;
};

}  // namespace engine
