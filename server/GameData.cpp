/*
 * Turns the encoded data files into one GameData: for each name it searches the roots in order,
 * decodes the first readable copy and passes the text to the parser at the same index. The first
 * failure ends the load with an error text, and the partly filled tables are discarded.
 */
#include "server/GameData.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "game/ScriptCodec.h"
#include "game/tables/TableParsers.h"

namespace server {
namespace {

// Binary mode keeps the encoded bytes unchanged on platforms that translate line ends. An empty
// file gives an empty string, not nullopt, so it counts as found and goes on to the decoder.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

}  // namespace

const std::vector<std::string>& DataFileNames() {
    static const std::vector<std::string> names = {
        "scripts/Goods.script",   "scripts/Skill.script", "scripts/Hero.script",
        "scripts/Monster.script", "scripts/Map.script",   "scripts/JinJie.script",
        "scripts/FuMo.script",    "scripts/Vip.script",   "scripts/RandName.script",
    };
    return names;
}

std::optional<GameData> LoadGameData(const std::vector<std::filesystem::path>& roots,
                                     std::string& error) {
    GameData data;
    // Parsers pair with DataFileNames() by position, so a file added, removed or moved there needs
    // the same change here. The lambdas write straight into data; the goods and map parsers fill
    // two tables each.
    const std::vector<std::function<void(std::string_view)>> parsers = {
        [&](std::string_view t) { tables::ParseGoodsScript(t, data.goods, data.enchantGoods); },
        [&](std::string_view t) { tables::ParseSkillScript(t, data.skills); },
        [&](std::string_view t) { tables::ParseHeroScript(t, data.heroes); },
        [&](std::string_view t) { tables::ParseMonsterScript(t, data.monsters); },
        [&](std::string_view t) { tables::ParseMapScript(t, data.maps, data.bosses); },
        [&](std::string_view t) { tables::ParseJinJieScript(t, data.jinjie); },
        [&](std::string_view t) { tables::ParseFuMoScript(t, data.enchantExp); },
        [&](std::string_view t) { tables::ParseVipScript(t, data.vip); },
        [&](std::string_view t) { tables::ParseRandNameScript(t, data.randNames); },
    };
    const auto& names = DataFileNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::optional<std::string> encoded;
        std::filesystem::path found;
        // Earlier roots win. The search stops at the first copy that can be read, so when that
        // copy fails to decode, the load fails without trying the remaining roots.
        for (const auto& root : roots) {
            found = root / names[i];
            encoded = ReadFile(found);
            if (encoded) break;
        }
        if (!encoded) {
            error = "data file " + names[i] + " not found in the asset folders";
            return std::nullopt;
        }
        auto plain = scriptcodec::Decode(*encoded);
        if (!plain) {
            error = "data file " + found.string() + " is damaged or not an encoded data file";
            return std::nullopt;
        }
        parsers[i](*plain);
    }
    if (data.heroes.empty()) {
        error = "the hero table is empty";
        return std::nullopt;
    }
    return data;
}

}  // namespace server
