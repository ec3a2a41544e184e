#pragma once
// Small native helpers the screens use: grey drawing, the on-screen keyboard, the touch priority
// of a text input box and the system clipboard.

#include <string>

namespace engine {
class Node;
namespace ui {
class EditBox;
}
}  // namespace engine

// Draws the image of node in grey (gray 1) or in its own colours again (0). Nodes without an
// image are left alone.
void SetSpriteGray(engine::Node* node, int gray);

// Hides the on-screen keyboard: the focused text field loses the focus and text input ends.
void CloseIME();

// Sets the touch priority of a text input box (lower values get touches first; the chat box
// puts its box ahead of popups).
void SetEditBoxTouchPriority(engine::ui::EditBox* editBox, int priority);

// The text on the system clipboard; empty when there is none or it cannot be read.
std::string GetParseString();
