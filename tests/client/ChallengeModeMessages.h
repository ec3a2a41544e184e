#pragma once
// The arena's and the battlefield's server messages as the client tests send them.

#include <array>
#include <string>
#include <vector>

#include "protocol/Codec.h"

// An arena record: the own rank, and opponents ranked 5, 6, 7 named A, B, C with portraits
// 20 to 22, levels 40 to 42, strengths 900 to 902 and heroes 1 and 3.
inline std::vector<protocol::Value> ArenaInfoValues(int selfRank) {
    std::vector<protocol::Value> v{std::int64_t{selfRank}};
    for (int i = 0; i < 3; ++i)
        v.emplace_back(std::int64_t{5 + i});
    for (const char* name : {"A", "B", "C"})
        v.emplace_back(std::string(name));
    for (int first : {20, 40, 900})
        for (int i = 0; i < 3; ++i)
            v.emplace_back(std::int64_t{first + i});
    for (int i = 0; i < 3; ++i)
        for (int h : {1, 0, 3, 0, 0})
            v.emplace_back(std::int64_t{h});
    return v;
}

// The top 20: players "p1" to "p20" whose portrait, level and strength are their place, each
// with hero 2 in front.
inline std::vector<protocol::Value> ArenaTopValues() {
    std::vector<protocol::Value> top;
    for (int i = 1; i <= 20; ++i)
        top.emplace_back("p" + std::to_string(i));
    for (int field = 0; field < 3; ++field)
        for (int i = 1; i <= 20; ++i)
            top.emplace_back(std::int64_t{i});
    for (int i = 0; i < 100; ++i)
        top.emplace_back(std::int64_t{i % 5 == 0 ? 2 : 0});
    return top;
}

// A battlefield record; the enemy team is "foe" with portrait 7, level 33, strength 4444.
struct FieldRecord {
    std::array<int, 25> selfHp{};
    int stage = 1;
    std::array<int, 5> enemyIDs{1, 2, 0, 0, 0};
    std::array<int, 5> enemyMax{1000, 0, 0, 0, 0};
    std::array<int, 5> enemyCur{500, 0, 0, 0, 0};
    int canGetPrize = 0;
    int money = 300;
    int medal = 5;
};

// A fresh run: every hero unhurt.
inline FieldRecord Fresh() {
    FieldRecord r;
    r.selfHp.fill(-1);
    return r;
}

inline std::vector<protocol::Value> FieldValues(const FieldRecord& r) {
    std::vector<protocol::Value> v;
    for (int hp : r.selfHp)
        v.emplace_back(std::int64_t{hp});
    v.emplace_back(std::int64_t{r.stage});
    v.emplace_back(std::string("foe"));
    for (int n : {7, 33, 4444})
        v.emplace_back(std::int64_t{n});
    for (const auto* list : {&r.enemyIDs, &r.enemyMax, &r.enemyCur})
        for (int n : *list)
            v.emplace_back(std::int64_t{n});
    for (int n : {r.canGetPrize, r.money, r.medal})
        v.emplace_back(std::int64_t{n});
    return v;
}
