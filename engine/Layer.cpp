#include "engine/Layer.h"

#include "engine/Director.h"

namespace engine {

Layer::Layer() {
    setContentSize(Director::instance().visibleSize());
    Node::setTouchEnabled(false);
}

Layer::~Layer() {
    unregisterTouches();
    if (keypadEnabled_) Director::instance().keypadDispatcher().remove(this);
}

void Layer::setTouchEnabled(bool enabled) {
    Node::setTouchEnabled(enabled);
    if (enabled) {
        registerTouches();
    } else {
        unregisterTouches();
    }
}

void Layer::setTouchPriority(int priority) {
    touchPriority_ = priority;
    if (touchHandler_ != 0)
        Director::instance().touchDispatcher().setPriority(touchHandler_, priority);
}

void Layer::setSwallowsTouches(bool swallows) {
    swallowsTouches_ = swallows;
    if (touchHandler_ != 0) registerTouches();
}

void Layer::registerTouches() {
    unregisterTouches();
    TouchHandler handler;
    handler.began = [this](const Touch& t) { return onTouchBegan(t); };
    handler.moved = [this](const Touch& t) { onTouchMoved(t); };
    handler.ended = [this](const Touch& t) { onTouchEnded(t); };
    handler.cancelled = [this](const Touch& t) { onTouchCancelled(t); };
    touchHandler_ = Director::instance().touchDispatcher().addTargetedHandler(
        this, std::move(handler), touchPriority_, swallowsTouches_);
}

void Layer::unregisterTouches() {
    if (touchHandler_ == 0) return;
    Director::instance().touchDispatcher().removeHandler(touchHandler_);
    touchHandler_ = 0;
}

void Layer::setKeypadEnabled(bool enabled) {
    KeypadDispatcher& keypad = Director::instance().keypadDispatcher();
    keypadEnabled_ = enabled;
    if (enabled) {
        keypad.add(this, [this](KeypadKey key) {
            return key == KeypadKey::Back ? onKeyBack() : onKeyMenu();
        });
    } else {
        keypad.remove(this);
    }
}

bool Layer::onTouchBegan(const Touch& /*touch*/) {
    return false;
}
void Layer::onTouchMoved(const Touch& /*touch*/) {}
void Layer::onTouchEnded(const Touch& /*touch*/) {}
void Layer::onTouchCancelled(const Touch& /*touch*/) {}
bool Layer::onKeyBack() {
    return false;
}
bool Layer::onKeyMenu() {
    return false;
}

}  // namespace engine
