#pragma once
// The nine data tables, read with the client's table reader from the encoded data files, so
// that server and client agree on every goods, hero and level. Read once at start, then only
// read (also from the HTTP thread).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/tables/TableTypes.h"

namespace server {

struct GameData {
    tables::GoodsTable goods;
    tables::EnchantGoodsInfo enchantGoods;
    tables::SkillTable skills;
    tables::HeroTable heroes;
    tables::MonsterTable monsters;
    tables::MapTable maps;
    tables::BossList bosses;
    tables::JinJieTable jinjie;
    tables::EnchantExpTable enchantExp;
    tables::VIPTable vip;
    tables::RandNameInfo randNames;
};

// The data file names, in load order ("scripts/Goods.script", ...).
const std::vector<std::string>& DataFileNames();

// Loads every table from the first root holding each file. Every file must be present and
// undamaged, and the hero table must not be empty: the server cannot make players without it.
// Returns nothing and sets error (naming the file) otherwise.
std::optional<GameData> LoadGameData(const std::vector<std::filesystem::path>& roots,
                                     std::string& error);

}  // namespace server
