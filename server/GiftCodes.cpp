/*
 * Turns gift code text into a map from code to reward and looks codes up in it. Load reads the
 * file and hands its text to Parse, which builds the table line by line and gives up at the first
 * bad line, returning nothing and leaving the reason in error. Parse stores its keys through
 * Normalise and find compares them exactly, so typed text has to go through Normalise before find.
 */
#include "server/GiftCodes.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "game/string_split.h"

namespace server {
namespace {

constexpr std::size_t kMaxCodeLength = 32;

// Dropping '\r' lets text with CR LF line ends parse, since Parse splits at '\n' alone.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Blank text counts as 0, so "CODE,,5" gives no money and 5 diamonds. The whole text must be used
// up: "12x", a negative number or one too large for int gives nothing.
std::optional<int> ToCount(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return 0;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> GiftCodeTable::Normalise(std::string_view typed) {
    typed = Trim(typed);
    if (typed.empty() || typed.size() > kMaxCodeLength) return std::nullopt;
    std::string code;
    for (char c : typed) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) return std::nullopt;
        code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return code;
}

std::optional<GiftCodeTable> GiftCodeTable::Parse(std::string_view text, std::string& error) {
    GiftCodeTable table;
    int number = 0;
    for (const std::string& raw : string_split(text, "\n")) {
        // Counted before comment lines are skipped, so the number in an error includes them.
        ++number;
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;
        auto fail = [&](const std::string& what) {
            error = "gift codes line " + std::to_string(number) + ": " + what;
            return std::nullopt;
        };
        auto fields = string_split(line, ",");
        if (fields.size() < 3 || fields.size() > 4)
            return fail("expected code,money,diamond,goods");
        auto code = Normalise(fields[0]);
        if (!code) return fail("a code is 1 to 32 letters and digits");
        GiftReward reward;
        auto money = ToCount(fields[1]);
        auto diamond = ToCount(fields[2]);
        if (!money || !diamond) return fail("money and diamond are whole numbers of 0 or more");
        reward.money = *money;
        reward.diamond = *diamond;
        if (fields.size() == 4 && !Trim(fields[3]).empty()) {
            auto values = string_split(Trim(fields[3]), "+");
            if (values.size() % 2 != 0) return fail("goods come in pairs goodsID+count");
            for (std::size_t i = 0; i < values.size(); i += 2) {
                auto id = ToCount(values[i]);
                auto count = ToCount(values[i + 1]);
                // A blank ID or count arrives as 0 and is refused here.
                if (!id || !count || *id <= 0 || *id > 65535 || *count <= 0) {
                    return fail("bad goods pair");
                }
                reward.goods.push_back({*id, *count});
            }
        }
        // A code listed twice keeps the reward of its later line.
        table.codes_[*code] = std::move(reward);
    }
    return table;
}

std::optional<GiftCodeTable> GiftCodeTable::Load(const std::filesystem::path& path,
                                                 std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A file that does not exist means no codes; one that exists but cannot be opened is an
        // error.
        if (!std::filesystem::exists(path)) return GiftCodeTable{};
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return Parse(content.str(), error);
}

// The pointer leads into the table and lasts only as long as its entry; null means an unknown
// code.
const GiftReward* GiftCodeTable::find(std::string_view normalisedCode) const {
    auto it = codes_.find(normalisedCode);
    return it == codes_.end() ? nullptr : &it->second;
}

}  // namespace server
