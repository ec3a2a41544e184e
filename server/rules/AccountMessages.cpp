#include <algorithm>
#include <limits>

#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {

std::vector<protocol::Value> ActorInfoValues(const Actor& a) {
    return {a.actorID,
            a.name,
            std::int64_t{a.headID},
            std::int64_t{a.level},
            std::int64_t{a.money},
            std::int64_t{a.diamond},
            std::int64_t{a.exp},
            std::int64_t{ActorNextExp(a.level)},
            std::int64_t{a.honor},
            std::int64_t{a.medal},
            std::int64_t{a.payValue}};
}

std::vector<protocol::Value> PackageInfoValues(const Player& player) {
    std::vector<protocol::Value> values{static_cast<std::int64_t>(player.bag.size())};
    for (const auto& [goodsID, count] : player.bag) {
        values.emplace_back(std::int64_t{goodsID});
        values.emplace_back(std::int64_t{std::min(count, kMaxGoodsCount)});
    }
    return values;
}

std::vector<protocol::Value> HeroInfoValues(const Player& player, const GameData& data) {
    std::vector<protocol::Value> values{static_cast<std::int64_t>(player.heroes.size())};
    for (const auto& [heroID, hero] : player.heroes) {
        HeroStats stats = ComputeHeroStats(hero, data);
        for (int v : {hero.heroID, hero.level, hero.exp, HeroNextExp(hero.level), hero.star,
                      hero.rank, hero.equipBits}) {
            values.emplace_back(std::int64_t{v});
        }
        for (int v : hero.equipExp)
            values.emplace_back(std::int64_t{v});
        for (int v : hero.skillLv)
            values.emplace_back(std::int64_t{v});
        values.emplace_back(std::int64_t{0});  // attribute 0 is not used
        for (int v : stats.prop)
            values.emplace_back(std::int64_t{v});
        values.emplace_back(std::int64_t{stats.strength});
    }
    return values;
}

void SendFloat(Session& session, const std::string& text) {
    session.send("MSG_SC_FLOATMSG", {text});
}

void SendBusy(Session& session) {
    SendFloat(session, "服务器繁忙，请稍后再试");
}

int AddGoods(Player& player, int goodsID, int count) {
    int& held = player.bag[goodsID];
    held =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{held} + count, 0, kMaxGoodsCount));
    int result = held;
    if (held == 0) player.bag.erase(goodsID);
    return result;
}

int AddCapped(int value, int amount) {
    return static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{value} + amount, 0, std::numeric_limits<int>::max()));
}

}  // namespace server
