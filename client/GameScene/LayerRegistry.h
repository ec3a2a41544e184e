#pragma once
// The exclusive screens and the popups of the game, one row each: what the row's kind is, its
// screen ID, its unit, how it is built and how its unit is reset. The rows drive the game
// scene's build order, MainInit's resets and the test fixtures, so a screen cannot be built
// without being reset, and a new screen is its two files and one row (docs/extending.md).
//
// A row's reset is required: the table does not compile without one, nor a screen row without
// its create function. Popups built anew on every call that keep nothing between calls (the team
// popups) have no row.

#include <memory>
#include <span>
#include <string_view>

namespace engine {
class Layer;
}

enum class LayerKind {
    // Built with the game scene, before it enters the stage, and shown at once (the main screen).
    FirstScreen,
    // Built hidden and untouchable by the game scene's stage handler, in row order, tagged with
    // its ID at depth 0; ChangeMainMutexLayer shows it.
    Screen,
    // Built by its callers (its create function takes their arguments) and placed above the
    // screens with AddPopupAboveScreens; the row only resets its unit.
    Popup,
    // Built hidden by the stage handler in row order, like a screen, but placed untagged at
    // popup depth and shown by its own create function, not by ChangeMainMutexLayer (the chat
    // box, which lives as long as the game scene).
    Overlay,
};

using LayerBuild = std::shared_ptr<engine::Layer>();
using UnitReset = void();

// Rows are written with ScreenRow and PopupRow (LayerRegistry.cpp): a reset is a reference, so a
// row without one does not compile.
struct LayerRow {
    LayerKind kind;
    int id;                 // the GAMELAYER_* ID of a screen; 0 for a popup or an overlay
    std::string_view unit;  // the unit, as in "GameScene/IdleBattleLayer"
    LayerBuild* build;      // a screen's or an overlay's create function; null for a popup
    UnitReset& reset;       // puts the unit's state back
};

// Every row: the popups, then the screens in the order they are built.
std::span<const LayerRow> LayerRows();

// The row of the screen with this ID; null when no screen has it.
const LayerRow* FindScreenRow(int id);

// Runs every row's reset, in row order. Creates no widget.
void ResetLayerUnits();
