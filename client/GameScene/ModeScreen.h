#pragma once
// What the challenge modes' own screens (boss selection, arena, battlefield) are built from: the
// frame of backdrop and title bar, their texts and buttons, and the screen notifications.

#include <functional>
#include <memory>
#include <string>

#include "engine/Geometry.h"

namespace engine {
class Node;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

// The backdrop "<folder>/back.png" standing on the bottom menu and the title bar
// "<folder>/titleBar.png" (node "title", tag titleTag) hanging from the top of the visible area.
void AddModeScreenFrame(engine::Node& screen, const std::string& folder, int titleTag);

// An empty text of fontSize named name, tagged tag, at position (anchored at anchor).
std::shared_ptr<engine::ui::Text> AddModeText(engine::Node& parent, int tag, const char* name,
                                              engine::Vec2 position, int fontSize,
                                              engine::Vec2 anchor = {0.0f, 0.5f});

// A button of image named name, tagged tag, centred at position; onClick runs on a click.
std::shared_ptr<engine::ui::Button> AddModeButton(engine::Node& parent, int tag, const char* name,
                                                  const std::string& image, engine::Vec2 position,
                                                  std::function<void()> onClick);
