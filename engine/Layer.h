#pragma once
// A node that can take touches and the back and menu keys.
//
// setTouchEnabled(true) registers the layer's onTouch* methods with the director's touch
// dispatcher at the layer's touch priority (kDefaultTouchPriority unless set) and swallowing
// mode (off unless set); false removes them. Layers start with touches off.
// setKeypadEnabled(true) registers onKeyBack/onKeyMenu with the keypad dispatcher; enabling
// again makes this layer the most recent one.
// The content size is the visible size at creation.

#include <memory>

#include "engine/KeypadDispatcher.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

namespace engine {

class Layer : public Node {
public:
    Layer();
    ~Layer() override;
    static std::shared_ptr<Layer> create() { return make<Layer>(); }

    void setTouchEnabled(bool enabled) override;
    // Changing these while touches are on re-registers the layer.
    void setTouchPriority(int priority);
    int touchPriority() const { return touchPriority_; }
    void setSwallowsTouches(bool swallows);
    bool swallowsTouches() const { return swallowsTouches_; }

    void setKeypadEnabled(bool enabled);
    bool isKeypadEnabled() const { return keypadEnabled_; }

    // Touch callbacks (began claims the touch by returning true). Default: claim nothing.
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);

    // Key callbacks; return true when the key was used. Default: not used.
    virtual bool onKeyBack();
    virtual bool onKeyMenu();

private:
    void registerTouches();
    void unregisterTouches();

    int touchPriority_ = kDefaultTouchPriority;
    bool swallowsTouches_ = false;
    bool keypadEnabled_ = false;
    TouchDispatcher::HandlerId touchHandler_ = 0;
};

}  // namespace engine
