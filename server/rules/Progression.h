#pragma once
// Levels, experience and hero attributes: the numbers every other rule builds on.

#include <array>

#include "server/GameData.h"
#include "server/Player.h"

namespace server {

inline constexpr int kAttributeCount = 10;  // attribute IDs 1 to 10

// Experience a player of this level needs for the next level.
int ActorNextExp(int level);
// Experience a hero of this level needs for the next level.
int HeroNextExp(int level);

struct HeroStats {
    std::array<int, kAttributeCount> prop{};  // prop[id - 1] for attribute ID id
    int strength = 0;                         // combat power
};

// Attributes from the hero's type, growth, level and stars, plus the bonuses of the equipment
// it wears at its rank (with their enchant levels) and of every earlier rank's six pieces.
HeroStats ComputeHeroStats(const Hero& hero, const GameData& data);

// A hero as it joins a player: level 1, its base stars, rank 0 and its first skill.
Hero NewHero(int heroID, const tables::HeroInfo& info);

// A new account: level 1, experience 0, the first hero of the hero table, its portrait, some
// gold and diamonds, and a few goods for that hero.
Player StartingPlayer(const GameData& data);

}  // namespace server
