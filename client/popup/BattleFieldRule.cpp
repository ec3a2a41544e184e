/*
 * Fills the big information box from a table of ten lines, two of them spacers. The box is created
 * first, its rich text is filled line by line, and the box is refreshed last.
 */
#include "client/popup/BattleFieldRule.h"

#include <array>
#include <string>

#include "bridge/RichText.h"
#include "client/popup/InfoBoxBig.h"
#include "client/strings.h"

namespace {

constexpr engine::Color3B kGreen{100, 255, 100};
constexpr engine::Color3B kWhite = engine::Color3B::white();

// Points at its text instead of copying it, so the string must outlive the table.
struct RuleLine {
    const std::string* text;
    engine::Color3B color;
    int size;
};

const std::string kSpacer = " ";

}  // namespace

std::shared_ptr<engine::Layer> CreateBattleFieldRuleLayer() {
    const std::array<RuleLine, 10> lines{{
        {&strBattleFieldRule1, kGreen, 20},
        {&kSpacer, kWhite, 16},
        {&strBattleFieldRule2, kWhite, 24},
        {&strBattleFieldRule3, kGreen, 20},
        {&strBattleFieldRule4, kGreen, 20},
        {&strBattleFieldRule5, kGreen, 20},
        {&kSpacer, kWhite, 16},
        {&strBattleFieldRule6, kWhite, 24},
        {&strBattleFieldRule7, kGreen, 20},
        {&strBattleFieldRule8, kGreen, 20},
    }};
    auto box = CreateInfoBoxBigLayer(strBattleFieldRule);
    if (!box) return nullptr;
    const auto text = GetInfoBoxBigRichText(box);
    for (const RuleLine& line : lines) {
        RichTextAddText(text, 0, line.color, 255, *line.text, line.size);
        // The call without a text ends the line; without it the next entry would run on.
        RichTextAddText(text);
    }
    // Comes after the loop so that the refresh sees the complete text.
    ReflushInfoBoxLayer(box);
    return box;
}
