#pragma once
// The table of gift codes: a text file, one code a line, "CODE,money,diamond,goods" where goods
// is "goodsID+count+goodsID+count..." (may be empty). Lines starting with '#' are comments.
// Codes are letters and digits, matched without regard to case; each account may use each code
// once.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/tables/TableTypes.h"

namespace server {

struct GiftReward {
    int money = 0;
    int diamond = 0;
    std::vector<tables::GoodsCount> goods;
};

class GiftCodeTable {
public:
    // Reads the file; a missing file gives an empty table. A malformed line is an error naming
    // it.
    static std::optional<GiftCodeTable> Load(const std::filesystem::path& path, std::string& error);
    static std::optional<GiftCodeTable> Parse(std::string_view text, std::string& error);

    // The code as stored (upper case, surrounding spaces dropped), or nothing when the text
    // cannot be a code.
    static std::optional<std::string> Normalise(std::string_view typed);

    const GiftReward* find(std::string_view normalisedCode) const;
    std::size_t size() const { return codes_.size(); }

private:
    std::map<std::string, GiftReward, std::less<>> codes_;
};

}  // namespace server
