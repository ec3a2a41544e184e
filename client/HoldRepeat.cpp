/*
 * Turns a widget's touch events into steps of growing amount, using one timer on the widget and a
 * state shared by the touch listener and the timer callback.
 */
#include "client/HoldRepeat.h"

#include <memory>

#include "engine/ui/Widget.h"

namespace {

const char* const kRepeatKey = "holdRepeat";

// Held by a shared pointer in both callbacks, so it outlives AttachHoldRepeat.
struct HoldState {
    double interval = 0;
    HoldRepeatAction action;
    int amount = 1;
    int made = 0;  // steps made at the current amount
};

void Step(HoldState& hold) {
    if (!hold.action(hold.amount)) return;
    // Steps 1 to 11 carry amount 1 and step 12 carries 2. The action gets the amount by reference,
    // so a value it lowers stays lowered for the following steps.
    if (++hold.made >= HOLD_REPEAT_STEPS_PER_AMOUNT) {
        hold.made = 0;
        ++hold.amount;
    }
}

}  // namespace

void AttachHoldRepeat(engine::ui::Widget& widget, double interval, HoldRepeatAction action) {
    auto hold = std::make_shared<HoldState>();
    hold->interval = interval;
    hold->action = std::move(action);
    widget.addTouchEventListener(
        [hold](engine::ui::Widget& sender, engine::ui::TouchEventType type) {
            using engine::ui::TouchEventType;
            switch (type) {
                case TouchEventType::Began:
                    hold->amount = 1;
                    hold->made = 0;
                    // The first repetition comes one interval after the wait.
                    sender.schedule(
                        kRepeatKey, [hold](double) { Step(*hold); }, hold->interval,
                        HOLD_REPEAT_WAIT + hold->interval);
                    break;
                case TouchEventType::Ended:
                    // The final step uses the amount the hold has reached; after a short tap that
                    // is still 1.
                    sender.unschedule(kRepeatKey);
                    Step(*hold);
                    break;
                case TouchEventType::Canceled:
                    sender.unschedule(kRepeatKey);
                    break;
                case TouchEventType::Moved:
                    break;
            }
        });
}
