#pragma once
// The confirmation box: a question with OK and Cancel on a dark backdrop that takes every touch.
// At most one exists; it remembers its confirm action until it closes. The caller adds the
// returned box to the current scene at depth 100; the box removes itself when closed.
// Node names: the box "ConfirmBox", its buttons "ok" and "cancel".

#include <functional>
#include <memory>
#include <string_view>

namespace engine {
class Layer;
class Node;
}  // namespace engine

// A button of a two-button box: node name, image stem ("<image>1.png", "<image>2.png") and
// what a click does.
struct BoxButton {
    const char* name;
    const char* image;
    std::function<void()> onClick;
};

// Lays out the confirmation box's panel, text and two buttons (left, right) on root, which
// already holds its backdrop; other two-button popups share the box this way.
void AddTwoButtonBox(engine::Node& root, std::string_view text, BoxButton left, BoxButton right);

// Returns the confirmation box showing text; OK runs onConfirm, then closes the box. If a
// confirmation box is already shown, returns that one unchanged (text and action are ignored).
std::shared_ptr<engine::Layer> CreateConfirmBoxLayer(std::function<void()> onConfirm,
                                                     std::string_view text);

// Forgets the box and its action (the box itself is not removed from its scene).
void InitConfirmBoxUnit();
