#pragma once
// The clan home's server messages as tests send them: the clan's details and the join requests,
// each with its used slots first. The unused slots have key 0 and leftover values in the other
// arrays, which the client must drop.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Codec.h"

namespace clanhome {

struct Member {
    int id;
    std::string name;
    int icon;
    int level;
    int battleKill = 0;
};

inline constexpr int kSlots = 20;

// Appends one slot array: the value of each entry, then `unused` up to the slot count.
template <class Entry, class Get>
void AppendSlots(std::vector<protocol::Value>& values, const std::vector<Entry>& entries,
                 protocol::Value unused, Get get) {
    for (int slot = 0; slot < kSlots; ++slot)
        values.push_back(static_cast<std::size_t>(slot) < entries.size()
                             ? get(entries[static_cast<std::size_t>(slot)])
                             : unused);
}

inline protocol::Value Number(int value) {
    return std::int64_t{value};
}
inline const protocol::Value kLeftover = std::int64_t{99};
inline const protocol::Value kLeftoverName = std::string("ghost");

// MSG_SC_MYFACTIONINFO of emblem 12, 1500 diamonds and 82000 gold, with a description that
// looks like markup.
inline std::vector<protocol::Value> FactionInfoValues(int leaderID,
                                                      const std::vector<Member>& members) {
    std::vector<protocol::Value> values{Number(12),          Number(leaderID),
                                        std::string("Wind"), std::string("<b>Welcome</b> [n]"),
                                        Number(1500),        Number(82000)};
    AppendSlots(values, members, Number(0), [](const Member& m) { return Number(m.id); });
    AppendSlots(values, members, kLeftoverName, [](const Member& m) { return m.name; });
    AppendSlots(values, members, kLeftover, [](const Member& m) { return Number(m.icon); });
    AppendSlots(values, members, kLeftover, [](const Member& m) { return Number(m.level); });
    AppendSlots(values, members, kLeftover, [](const Member& m) { return Number(m.battleKill); });
    return values;
}

// MSG_SC_SHENQINGLIST of these applicants (id, name, portrait, level).
inline std::vector<protocol::Value> RequestListValues(const std::vector<Member>& applicants) {
    std::vector<protocol::Value> values;
    AppendSlots(values, applicants, Number(0), [](const Member& m) { return Number(m.id); });
    AppendSlots(values, applicants, kLeftoverName, [](const Member& m) { return m.name; });
    AppendSlots(values, applicants, kLeftover, [](const Member& m) { return Number(m.icon); });
    AppendSlots(values, applicants, kLeftover, [](const Member& m) { return Number(m.level); });
    return values;
}

}  // namespace clanhome
