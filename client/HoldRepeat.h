#pragma once
// Press and hold on a control, as the experience goods and the enchant materials use it. A
// touch released on the control makes one step. A touch held for HOLD_REPEAT_WAIT seconds
// then makes a step every `interval` seconds until it is released (one more step) or leaves
// the control (no more steps). Each step carries an amount: 1 at every touch start, raised by
// 1 after every HOLD_REPEAT_STEPS_PER_AMOUNT steps made at it. All on the engine clock.

#include <functional>

namespace engine::ui {
class Widget;
}

inline constexpr double HOLD_REPEAT_WAIT = 1.0;
inline constexpr int HOLD_REPEAT_STEPS_PER_AMOUNT = 11;

// One step with the current amount. The action may lower the amount (to what is left) and
// returns whether it made the step; a step it refused does not count towards the next amount.
using HoldRepeatAction = std::function<bool(int& amount)>;

// Makes the widget's touches drive action (replacing its touch listener). The timers are the
// widget's own, so they end with it.
void AttachHoldRepeat(engine::ui::Widget& widget, double interval, HoldRepeatAction action);
