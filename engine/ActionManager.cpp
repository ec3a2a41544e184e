/*
 * Keeps the running actions grouped by target node and steps them once per update. elements_ owns
 * one Element per node, while order_ holds plain pointers to the same elements in the order they
 * were added. Callbacks may add or remove actions in the middle of an update, so the lists are not
 * shrunk then: removed actions leave null slots, new ones wait in pending, and removed elements
 * move to graveyard_. compact() settles all of this once the loop has ended.
 */
#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

ActionManager::Element* ActionManager::find(const Node* target) const {
    const auto it = elements_.find(target);
    return it == elements_.end() ? nullptr : it->second.get();
}

void ActionManager::addAction(ActionPtr action, Node* target, bool paused) {
    if (!action || target == nullptr) return;
    Element* element = find(target);
    // The paused argument counts only when the node gets a new element; for a node already known,
    // its current pause state stays.
    if (element == nullptr) {
        auto created = std::make_unique<Element>();
        created->target = target;
        created->paused = paused;
        element = created.get();
        elements_.emplace(target, std::move(created));
        order_.push_back(element);
    }
    // The action captures the node's state now, even if the target is paused or the action has to
    // wait in pending.
    action->startWithTarget(target);
    // An action added during an update takes its first step in the next one.
    if (updating_) {
        element->pending.push_back(std::move(action));
    } else {
        element->actions.push_back(std::move(action));
    }
}

void ActionManager::clearSlot(Element& element, std::size_t index) {
    // The slot is emptied before stop() runs, so nothing reached from there finds the action
    // again. It is nulled, not erased, because update() may be walking this vector by index.
    ActionPtr action = std::move(element.actions[index]);
    element.actions[index] = nullptr;
    dirty_ = true;
    if (action) action->stop();
}

void ActionManager::removeAction(const ActionPtr& action) {
    if (!action) return;
    Element* element = find(action->originalTarget());
    if (element == nullptr) return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) {
        if (element->actions[i] == action) {
            clearSlot(*element, i);
            break;
        }
    }
    std::erase_if(element->pending, [&](const ActionPtr& a) { return a == action; });
    if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    Element* element = find(target);
    if (element == nullptr) return;
    // Only the first match is removed, and running actions are searched before pending ones.
    for (std::size_t i = 0; i < element->actions.size(); ++i) {
        if (element->actions[i] && element->actions[i]->tag() == tag) {
            clearSlot(*element, i);
            if (!updating_) compact();
            return;
        }
    }
    const auto it = std::find_if(element->pending.begin(), element->pending.end(),
                                 [tag](const ActionPtr& a) { return a->tag() == tag; });
    if (it != element->pending.end()) element->pending.erase(it);
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    const auto it = elements_.find(target);
    if (it == elements_.end()) return;
    Element& element = *it->second;
    for (std::size_t i = 0; i < element.actions.size(); ++i)
        if (element.actions[i]) clearSlot(element, i);
    element.pending.clear();
    element.target = nullptr;  // marks the element for removal
    dirty_ = true;
    if (updating_) {
        // update() may still hold a pointer to this element, and order_ does too, so it must
        // outlive the loop. With the map entry gone, adding an action to the same node creates a
        // fresh element.
        graveyard_.push_back(std::move(it->second));
        elements_.erase(it);
    } else {
        // The pointer leaves order_ first, since erasing the map entry destroys the element.
        std::erase(order_, it->second.get());
        elements_.erase(it);
    }
}

void ActionManager::removeAllActions() {
    // The keys are copied because each removal erases from the map being read.
    std::vector<const Node*> targets;
    for (const auto& [target, element] : elements_)
        targets.push_back(target);
    for (const Node* target : targets)
        removeAllActionsFromTarget(target);
}

ActionPtr ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = find(target);
    if (element == nullptr) return nullptr;
    for (const ActionPtr& a : element->actions)
        if (a && a->tag() == tag) return a;
    for (const ActionPtr& a : element->pending)
        if (a->tag() == tag) return a;
    return nullptr;
}

std::size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    if (element == nullptr) return 0;
    const auto live = std::count_if(element->actions.begin(), element->actions.end(),
                                    [](const ActionPtr& a) { return a != nullptr; });
    return static_cast<std::size_t>(live) + element->pending.size();
}

std::size_t ActionManager::actionCount() const {
    std::size_t total = 0;
    for (const auto& [target, element] : elements_)
        total += numberOfRunningActionsInTarget(target);
    return total;
}

void ActionManager::pauseTarget(const Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

void ActionManager::update(double dt) {
    updating_ = true;
    // Indexed with the size read each time, because a callback may append to order_. An element
    // added this way is visited in this pass, but its actions are still pending, so none of them
    // steps.
    for (std::size_t e = 0; e < order_.size(); ++e) {
        Element* element = order_[e];
        if (element->target == nullptr || element->paused) continue;
        // Keep the target alive while its actions step: an action may remove it from the tree.
        const std::shared_ptr<Node> keep = element->target->weak_from_this().lock();
        for (std::size_t i = 0; i < element->actions.size(); ++i) {
            // A copy, so the action survives its own step even if that step clears the slot.
            const ActionPtr action = element->actions[i];
            if (!action) continue;
            action->step(dt);
            // The step may have removed this action, all actions or the target.
            if (element->target == nullptr) break;
            // The slot is compared again because the step may have removed the action, which has
            // then been stopped already.
            if (i < element->actions.size() && element->actions[i] == action && action->isDone())
                clearSlot(*element, i);
        }
    }
    updating_ = false;
    compact();
}

// Must not run during the update loop, as it shifts indexes and destroys elements; callers check
// updating_ first.
void ActionManager::compact() {
    for (Element* element : order_) {
        if (element->target == nullptr) continue;
        if (dirty_) std::erase(element->actions, nullptr);
        for (ActionPtr& a : element->pending)
            element->actions.push_back(std::move(a));
        element->pending.clear();
    }
    dirty_ = false;
    // Targets without actions leave the update list.
    std::erase_if(order_, [this](Element* element) {
        if (element->target != nullptr && !element->actions.empty()) return false;
        // This destroys the element, so the pointer must not be used afterwards; returning true
        // drops it from order_. Elements with a null target have left the map already.
        if (element->target != nullptr) elements_.erase(element->target);
        return true;
    });
    // Comes last: until the erase above, order_ still pointed at these elements and their targets
    // were read.
    graveyard_.clear();
}

}  // namespace engine
