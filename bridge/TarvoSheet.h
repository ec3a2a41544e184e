#pragma once
// The store stand-in's own sheet, drawn above the game as a store SDK draws its account and
// quit sheets: a dark backdrop over the whole visible area that takes every touch (ahead of the
// game's popups), and at the bottom a panel with a title, one button per option and a cancel
// button. Choosing closes the sheet, then runs the option's action; cancelling only closes it.
// At most one sheet is shown.
//
// Nodes, by name: "TarvoSheet" (added to the running scene), in it "panel", and in the panel
// "title", "option1" to "optionN" (buttons, their titles the option texts) and "cancel".

#include <functional>
#include <string>
#include <vector>

inline constexpr int TARVO_SHEET_DEPTH = 10000;  // above the game's floating text

struct TarvoSheetOption {
    std::string text;
    std::function<void()> action;
};

// Shows the sheet on the running scene; false (and nothing shown) when a sheet is already shown
// or no scene runs.
bool ShowTarvoSheet(const std::string& title, std::vector<TarvoSheetOption> options,
                    const std::string& cancelText);
bool IsTarvoSheetShown();
// Removes a shown sheet without running any action.
void CloseTarvoSheet();
