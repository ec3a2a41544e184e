#pragma once
// The game scene with the goods the task and achievement rewards name, and the messages of the
// task screens built through the catalogue.

#include <string>

#include "client/GameScene/TaskLayer.h"
#include "client/popup/SignIn.h"
#include "client/popup/TaskFinish.h"
#include "engine/ui/ListView.h"
#include "tests/client/BattleFixture.h"

// The fields of MSG_SC_TASKDATA and MSG_SC_ACHIEVEDATA.
struct TaskEntryFields {
    int id = 0;
    std::string proc = "0/1";
    int canGet = 0;
    int goods1 = 7;
    int count1 = 1;
    int goods2 = 0;
    int count2 = 0;
};

inline std::vector<protocol::Value> TaskEntryValues(const TaskEntryFields& f) {
    return {std::int64_t{f.id},
            "entry " + std::to_string(f.id),
            std::string("Win battles on the idle map."),
            f.proc,
            std::int64_t{f.canGet},
            std::int64_t{f.goods1},
            std::int64_t{f.count1},
            std::int64_t{f.goods2},
            std::int64_t{f.count2}};
}

// A sign-in calendar of `days` prizes (goods 7, counts 1, 2, ...), then 0 for the other days.
inline std::vector<protocol::Value> SignInValues(int month, int days, int signNum, int canSign) {
    std::vector<protocol::Value> values{std::int64_t{month}};
    for (int day = 1; day <= 31; ++day) {
        values.emplace_back(std::int64_t{day <= days ? 7 : 0});
        values.emplace_back(std::int64_t{day <= days ? day : 0});
    }
    values.emplace_back(std::int64_t{signNum});
    values.emplace_back(std::int64_t{canSign});
    return values;
}

template <class Base>
class TaskFixtureOf : public Base {
protected:
    void Task(const TaskEntryFields& f) { this->Receive("MSG_SC_TASKDATA", TaskEntryValues(f)); }
    void Achievement(const TaskEntryFields& f) {
        this->Receive("MSG_SC_ACHIEVEDATA", TaskEntryValues(f));
    }

    // The tags of a list's items, top to bottom.
    static std::vector<int> Order(const engine::ui::ListView* list) {
        std::vector<int> tags;
        if (list)
            for (const auto& item : list->items())
                tags.push_back(item->tag());
        return tags;
    }
    static std::shared_ptr<engine::Node> Item(const engine::ui::ListView* list, int id) {
        if (!list) return nullptr;
        for (const auto& item : list->items())
            if (item->tag() == id) return item;
        return nullptr;
    }
    static std::shared_ptr<engine::Node> SignInDays() {
        const auto popups = GameSceneFixture::Popups("SignIn");
        if (popups.empty()) return nullptr;
        const auto panel = popups.back()->getChildByName("panel");
        return panel ? panel->getChildByTag(SIGNIN_TAG_DAYS) : nullptr;
    }
};
