#pragma once
// The result popup of a challenge mode's battle (the arena's and the battlefield's prize popups
// are its two members): "won" for result 1, "lost" for any other value, and one button. Its
// backdrop takes touches without closing it. The button closes it and, while the mode's battle
// screen is shown, switches back to the mode's own screen. At most one per mode is shown.
// Node names: the popup (the member's name), its text "text", its button "ok".

#include <memory>
#include <string_view>

namespace engine {
class Layer;
}

struct ChallengePrizeMode {
    std::string_view nodeName;  // "ArenaPrize", "BattleFieldPrize"
    int battleScreenID;         // the mode's battle screen
    int modeScreenID;           // the mode's own screen
};

// The popup of mode with the result; while one of that mode is shown, returns that one.
std::shared_ptr<engine::Layer> CreateChallengePrizeLayer(const ChallengePrizeMode& mode,
                                                         int result);

// Forgets the popups shown. Creates no widget.
void InitChallengePrizeUnit();
