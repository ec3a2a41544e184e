/*
 * Feeds the hero details popup tests from the static tables to the screen. FillTables lays down
 * hero, skill and goods rows, then ReceiveHero sends a whole hero as a server message, and
 * OpenFromRoster or the test itself puts the popup up. From there Popup, Find, Part and TextOf
 * look widgets up by name on every call, so a test reads the current tree after each redraw. The
 * tables are globals, as is the player's money, which ReceiveHero sets directly.
 */
#pragma once
// The roster's game scene with hero 1 ready for its details popup: growth 1.5 / 0.75 / 1, skills
// 11, 12, 13 ("伤害%d", 100 + 10 per level), soul goods 1, and an enchant threshold (10, 20) for
// goods rank 2, the rank of piece 602. Heroes arrive with every field through MSG_SC_HEROINFO.

#include "client/popup/HeroStats.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "tests/client/HeroLayerFixture.h"

// Defaults describe a complete hero, so a test names just the fields it cares about. Designated
// initializers must follow declaration order, so moving a field here breaks callers.
struct FullHero {
    int heroID = 1;
    int level = 30;
    int exp = 25;
    int nextExp = 100;
    int star = 2;
    int rank = 1;
    // Bit 0 stands for slot 1 and bit 5 for slot 6, so 0b011111 leaves slot 6 empty.
    int equipBits = 0;
    std::array<int, 6> equipExp{};
    std::array<int, 3> skillLv{1, 0, 0};
    int strength = 1500;
};

class HeroStatsFixture : public HeroLayerFixture {
protected:
    void FillTables() override {
        // The base rows go in first so that the values set below are the ones that remain.
        HeroLayerFixture::FillTables();
        tables::HeroInfo& hero = g_heroInfo[1];
        hero.strGrow = 1.5;
        hero.intGrow = 0.75;
        hero.agiGrow = 1.0;
        hero.skill = {11, 12, 13};
        g_heroInfo[2].skill = {14, 15, 16};
        for (int id = 11; id <= 16; ++id) {
            tables::SkillInfo skill;
            skill.name = "技能" + std::to_string(id);
            skill.resID = id;
            skill.param1 = 100;
            skill.param2 = 10;
            skill.desc = "伤害%d";
            g_skillInfo[id] = skill;
        }
        g_goodsInfo[602].rank = 2;
        g_enchantExpInfo[2] = {10, 20};
    }

    // Builds the values in the message's fixed order: a leading 1, seven header fields, six
    // enchant experiences, three skill levels, attributes 0 to 10 and the strength. Adding or
    // moving one shifts everything after it.
    void ReceiveHero(const FullHero& h, int money = 1000000) {
        g_actorData.money = money;
        std::vector<protocol::Value> values{std::int64_t{1}};
        for (int v : {h.heroID, h.level, h.exp, h.nextExp, h.star, h.rank, h.equipBits})
            values.emplace_back(std::int64_t{v});
        for (int v : h.equipExp)
            values.emplace_back(std::int64_t{v});
        for (int v : h.skillLv)
            values.emplace_back(std::int64_t{v});
        values.emplace_back(std::int64_t{0});  // attribute 0
        // Each attribute gets a value of its own, 11 times its number, so a swapped label shows:
        // attribute 1 reads 11 and attribute 10 reads 110.
        for (int prop = 1; prop <= 10; ++prop)
            values.emplace_back(std::int64_t{prop * 11});
        values.emplace_back(std::int64_t{h.strength});
        Receive("MSG_SC_HEROINFO", values);
    }

    // Opens the popup the way the player does: a touch on the hero's roster cell.
    std::shared_ptr<engine::Node> OpenFromRoster(int heroID) {
        ChangeMainMutexLayer(GAMELAYER_HERO);
        Advance(0.3);
        TapCentre(*Cell(heroID));
        const auto popups = Popups("HeroStats");
        return popups.empty() ? nullptr : popups.back();
    }

    // Searches depth first, starting with the root itself, and returns the first match. A null
    // root gives null, which lets lookups be chained.
    static std::shared_ptr<engine::Node> Find(const std::shared_ptr<engine::Node>& root,
                                              std::string_view name) {
        if (!root) return nullptr;
        if (root->name() == name) return root;
        for (const auto& child : root->children())
            if (auto found = Find(child, name)) return found;
        return nullptr;
    }

    static std::shared_ptr<engine::Node> Popup() {
        const auto popups = Popups("HeroStats");
        return popups.empty() ? nullptr : popups.back();
    }

    // Names such as "learn" and "cost" repeat in every skill row, so `inside` narrows the search
    // to one row or slot first. The result is null when the popup, the container or the part is
    // absent, or when the part is not a T.
    template <typename T = engine::Node>
    static std::shared_ptr<T> Part(std::string_view name, std::string_view inside = "") {
        auto root = Popup();
        if (!inside.empty()) root = Find(root, inside);
        return std::dynamic_pointer_cast<T>(Find(root, name));
    }

    // A missing text yields a marker naming it, so the comparison fails readably instead of
    // dereferencing null.
    static std::string TextOf(std::string_view name, std::string_view inside = "") {
        const auto text = Part<engine::ui::Text>(name, inside);
        return text ? text->string() : "<missing " + std::string(name) + ">";
    }

    // Looks at the widget's own flags, not its ancestors': a button inside a hidden parent can
    // still count as touchable.
    static bool Touchable(const std::shared_ptr<engine::ui::Widget>& widget) {
        return widget && widget->isVisible() && widget->isEnabled() && widget->isTouchEnabled();
    }

    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (const auto& message : server.TakeSentMessages())
            names.push_back(message.name);
        return names;
    }
};
