#pragma once
// The player's state as the server keeps it: the account record, the heroes, the bag and the
// task book.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "server/TaskBook.h"

namespace server {

struct Actor {
    std::int64_t actorID = 0;
    std::string device;  // the store's device account this player belongs to
    std::string name;    // empty until the player chooses one
    int headID = 1;
    int level = 1;
    int exp = 0;
    int money = 0;
    int diamond = 0;
    int honor = 0;
    int medal = 0;
    int payValue = 0;
};

inline constexpr int kEquipSlots = 6;
inline constexpr int kHeroSkills = 3;

struct Hero {
    int heroID = 0;
    int level = 1;
    int exp = 0;
    int star = 0;
    int rank = 0;
    int equipBits = 0;  // bit i set: equipment of slot i + 1 worn
    std::array<int, kEquipSlots> equipExp{};
    std::array<int, kHeroSkills> skillLv{};
};

// Bag counts travel as 16-bit values, so no goods is held more often than this.
inline constexpr int kMaxGoodsCount = 65535;

struct Player {
    Actor actor;
    std::map<int, Hero> heroes;  // owned heroes by hero ID
    std::map<int, int> bag;      // goods ID -> count, counts above 0 only
    TaskBook tasks;              // daily tasks, achievements and sign-in
};

}  // namespace server
