#pragma once
// The one instance of a popup that stands at most once on the stage. The stage owns the popup;
// the slot only remembers it, so a popup taken off by anyone else is simply gone. Opening it
// again while it stands gives the same popup back.

#include <memory>
#include <string>

#include "engine/Layer.h"

template <class PopupLayer = engine::Layer>
class PopupSlot {
public:
    // The popup while it stands on the stage; null once it was taken off or never opened.
    std::shared_ptr<PopupLayer> shown() const {
        auto popup = popup_.lock();
        return popup && popup->parent() ? popup : nullptr;
    }

    // The popup while anything still holds it, on the stage or not.
    std::shared_ptr<PopupLayer> get() const { return popup_.lock(); }

    // A new, empty popup root named name, remembered as the slot's popup.
    std::shared_ptr<PopupLayer> open(const std::string& name) {
        auto root = engine::Node::make<PopupLayer>();
        root->setName(name);
        popup_ = root;
        return root;
    }

    // Remembers a popup built elsewhere as the slot's popup.
    void hold(const std::shared_ptr<PopupLayer>& popup) { popup_ = popup; }

    // Takes the popup off the stage and forgets it.
    void close() {
        if (const auto popup = popup_.lock()) popup->removeFromParent();
        popup_.reset();
    }

    // Forgets the popup and leaves the stage alone (the unit's reset).
    void forget() { popup_.reset(); }

    // The popup's box (its child "panel"), or null.
    std::shared_ptr<engine::Node> panel() const {
        const auto popup = popup_.lock();
        return popup ? popup->getChildByName("panel") : nullptr;
    }

    // The child tagged tag of the popup's box, or null.
    template <class Child>
    std::shared_ptr<Child> panelChild(int tag) const {
        const auto box = panel();
        return box ? box->template getChildByTag<Child>(tag) : nullptr;
    }

private:
    std::weak_ptr<PopupLayer> popup_;
};
