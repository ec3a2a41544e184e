#pragma once
// Runs the actions of every node, once per frame (the director schedules it first in the
// frame). Actions are keyed by their target node; a node's actions are paused while it is not
// running. Adding, stopping and removing actions (even the target itself) from inside an
// action's step is safe: a removed action gets no more steps, and an action added during the
// frame gets its first step in the next frame.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Action.h"

namespace engine {

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target (startWithTarget happens now).
    void addAction(ActionPtr action, Node* target, bool paused);
    void removeAction(const ActionPtr& action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    ActionPtr getActionByTag(int tag, const Node* target) const;
    std::size_t numberOfRunningActionsInTarget(const Node* target) const;
    std::size_t actionCount() const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    void update(double dt);

private:
    struct Element {
        Node* target = nullptr;
        std::vector<ActionPtr> actions;  // null slots are removed actions, compacted later
        std::vector<ActionPtr> pending;  // added during update
        bool paused = false;
    };

    Element* find(const Node* target) const;
    void clearSlot(Element& element, std::size_t index);
    void compact();

    std::unordered_map<const Node*, std::unique_ptr<Element>> elements_;
    std::vector<Element*> order_;  // update order: the order in which targets got actions
    std::vector<std::unique_ptr<Element>> graveyard_;  // removed during update
    bool updating_ = false;
    bool dirty_ = false;
};

}  // namespace engine
