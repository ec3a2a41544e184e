#pragma once
// The task reward popup: a title, the two reward lines and, for a doubled reward, the line that
// names the player's VIP level, with an OK button, on a dark backdrop. The OK button or a touch
// on the backdrop closes it. At most one is shown: a reward that comes while one is open is not
// displayed.
// Node names: the popup "TaskFinish", its panel "panel" holding "title", "line1", "line2",
// "vipLine" (only when doubled) and the button "ok".

#include <memory>
#include <string>

namespace engine {
class Layer;
}

// The popup for the reward; while one is shown, returns that one unchanged.
std::shared_ptr<engine::Layer> CreateTaskFinishLayer(const std::string& title,
                                                     const std::string& line1,
                                                     const std::string& line2, int doubled);

// Forgets the popup shown. Creates no widget.
void InitTaskFinishUnit();
