/*
 * Turns the game's global records into JSON and resolves dotted paths inside that JSON. A table
 * pairs each record's name with a reader that converts the live variable when called, so no value
 * is cached between calls. Records are converted field by field through a builder that checks the
 * field count at compile time, and containers recurse into their elements. Null is the shared mark
 * for an absent value, which lookups report as no result. A lookup in live state converts one
 * record and then takes the same walk as a lookup in a snapshot.
 */
#include "client/scenario/StatePaths.h"

#include <array>
#include <charconv>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/maindef.h"

namespace scenario {

namespace detail {
// Converts to any member type; only named in the unevaluated initializers of MemberCount, so
// never defined (outside the anonymous namespace, where an undefined function is allowed).
struct AnyMember {
    // T is deduced from the member being initialised, so one AnyMember{} fits an int, a string or
    // a nested record. A std::array member also takes just one, because conversion to the whole
    // array is tried before brace elision.
    template <typename T>
    operator T&() const&&;
};
}  // namespace detail

namespace {

using detail::AnyMember;

// --- values to JSON ---

Json ToJson(int v) {
    return v;
}
Json ToJson(bool v) {
    return v;
}
Json ToJson(const std::string& v) {
    return v;
}
Json ToJson(const engine::Vec2& v) {
    return Json{{"x", v.x}, {"y", v.y}};
}
// Fields::add is a template, so ordinary lookup in it finds only ToJson overloads declared above
// it, and argument-dependent lookup does not search this unnamed namespace. A record type used
// directly as a field must therefore be declared here.
Json ToJson(const GoodsCount& v);

template <typename T>
Json ToJson(const std::optional<T>& v);
template <typename T, std::size_t N>
Json ToJson(const std::array<T, N>& list);
template <typename T>
Json ToJson(const std::vector<T>& list);
template <typename T>
Json ToJson(const std::map<int, T>& map);

// How many data members the aggregate T has: the most initializers that T{...} takes.
template <typename T, typename... Members>
constexpr std::size_t MemberCount() {
    // Tries one more initializer than the pack holds and recurses while that is well-formed. For
    // GoodsCount one and two initializers fit and three do not, so the result is 2.
    if constexpr (requires { T{Members{}..., AnyMember{}}; }) {
        return MemberCount<T, Members..., AnyMember>();
    } else {
        return sizeof...(Members);
    }
}

// A record of type T: its fields in order; an absent optional field is left out. A field added
// to T and left out here would have no state path: take() does not compile until every member
// of T is added.
template <typename T, std::size_t Added = 0>
class Fields {
public:
    Fields() = default;

    // Moves the JSON into a builder of a different type whose Added is one higher, so the compiler
    // counts the calls along the chain. The && qualifier keeps the chain on temporaries.
    template <typename V>
    Fields<T, Added + 1> add(const char* name, const V& value) && {
        Json v = ToJson(value);
        if (!v.is_null()) json_[name] = std::move(v);
        return Fields<T, Added + 1>(std::move(json_));
    }
    Json take() && {
        // Only the number of add calls is compared, so each name must be matched to its member by
        // hand.
        static_assert(Added == MemberCount<T>(), "every field of the record needs its state path");
        return std::move(json_);
    }

private:
    template <typename, std::size_t>
    friend class Fields;
    explicit Fields(Json json) : json_(std::move(json)) {}

    // Starts as an object and not as null, so a record whose optional fields are all absent yields
    // {} and still counts as present.
    Json json_ = Json::object();
};

Json ToJson(const GoodsCount& v) {
    return Fields<GoodsCount>().add("goodsID", v.goodsID).add("count", v.count).take();
}
Json ToJson(const ServerEntry& v) {
    return Fields<ServerEntry>()
        .add("index", v.index)
        .add("name", v.name)
        .add("status", v.status)
        .add("ip", v.ip)
        .add("port", v.port)
        .take();
}
// The strings repeat the member names and become path segments, so changing one changes the paths
// callers must write. Json is an ordered type, so output keeps the order of the add calls.
Json ToJson(const ActorData& v) {
    return Fields<ActorData>()
        .add("actorID", v.actorID)
        .add("strName", v.strName)
        .add("headID", v.headID)
        .add("level", v.level)
        .add("exp", v.exp)
        .add("nextExp", v.nextExp)
        .add("money", v.money)
        .add("diamond", v.diamond)
        .add("honor", v.honor)
        .add("medal", v.medal)
        .add("payValue", v.payValue)
        .add("vipRank", v.vipRank)
        .take();
}
Json ToJson(const HeroData& v) {
    return Fields<HeroData>()
        .add("level", v.level)
        .add("exp", v.exp)
        .add("nextExp", v.nextExp)
        .add("star", v.star)
        .add("rank", v.rank)
        .add("hasEquip", v.hasEquip)
        .add("equipExp", v.equipExp)
        .add("skillLv", v.skillLv)
        .add("prop", v.prop)
        .add("strength", v.strength)
        .take();
}
Json ToJson(const IdleStats& v) {
    return Fields<IdleStats>()
        .add("battlePerHour", v.battlePerHour)
        .add("winRate", v.winRate)
        .add("dropPerHour", v.dropPerHour)
        .take();
}
Json ToJson(const BossPrize& v) {
    return Fields<BossPrize>()
        .add("result", v.result)
        .add("goods", v.goods)
        .add("haveBox", v.haveBox)
        .add("openBox", v.openBox)
        .take();
}
Json ToJson(const ArenaEnemy& v) {
    return Fields<ArenaEnemy>()
        .add("rank", v.rank)
        .add("name", v.name)
        .add("icon", v.icon)
        .add("level", v.level)
        .add("strength", v.strength)
        .add("heroList", v.heroList)
        .take();
}
Json ToJson(const ArenaData& v) {
    return Fields<ArenaData>().add("selfRank", v.selfRank).add("enemyInfo", v.enemyInfo).take();
}
Json ToJson(const ArenaTopEntry& v) {
    return Fields<ArenaTopEntry>()
        .add("name", v.name)
        .add("icon", v.icon)
        .add("level", v.level)
        .add("strength", v.strength)
        .add("hero", v.hero)
        .take();
}
Json ToJson(const BattleFieldEnemyHero& v) {
    return Fields<BattleFieldEnemyHero>()
        .add("heroID", v.heroID)
        .add("maxHp", v.maxHp)
        .add("hp", v.hp)
        .take();
}
Json ToJson(const BattleFieldData& v) {
    return Fields<BattleFieldData>()
        .add("selfHeroList", v.selfHeroList)
        .add("stageID", v.stageID)
        .add("enemyName", v.enemyName)
        .add("enemyIcon", v.enemyIcon)
        .add("enemyLv", v.enemyLv)
        .add("enemyStr", v.enemyStr)
        .add("enemyHero", v.enemyHero)
        .add("canGetPrize", v.canGetPrize)
        .add("moneyPrize", v.moneyPrize)
        .add("medalPrize", v.medalPrize)
        .take();
}
Json ToJson(const ClanMember& v) {
    return Fields<ClanMember>()
        .add("id", v.id)
        .add("name", v.name)
        .add("icon", v.icon)
        .add("level", v.level)
        .add("battleKill", v.battleKill)
        .take();
}
Json ToJson(const SelfFactionData& v) {
    return Fields<SelfFactionData>()
        .add("name", v.name)
        .add("canGetFuli", v.canGetFuli)
        .add("icon", v.icon)
        .add("leaderID", v.leaderID)
        .add("leaderName", v.leaderName)
        .add("desc", v.desc)
        .add("diamond", v.diamond)
        .add("money", v.money)
        .add("memberInfo", v.memberInfo)
        .take();
}
Json ToJson(const ClanBattlePlace& v) {
    return Fields<ClanBattlePlace>().add("id", v.id).add("maxhp", v.maxhp).add("hp", v.hp).take();
}
Json ToJson(const ClanBattleTeams& v) {
    return Fields<ClanBattleTeams>().add("team1", v.team1).add("team2", v.team2).take();
}
Json ToJson(const ClanBattleData& v) {
    return Fields<ClanBattleData>().add("selfHero", v.selfHero).take();
}
Json ToJson(const MailData& v) {
    return Fields<MailData>()
        .add("title", v.title)
        .add("time", v.time)
        .add("isOpened", v.isOpened)
        .add("hasPack", v.hasPack)
        .take();
}
Json ToJson(const TaskData& v) {
    return Fields<TaskData>()
        .add("title", v.title)
        .add("desc", v.desc)
        .add("proc", v.proc)
        .add("canGet", v.canGet)
        .add("goods", v.goods)
        .take();
}
Json ToJson(const SigninData& v) {
    return Fields<SigninData>()
        .add("prizeList", v.prizeList)
        .add("month", v.month)
        .add("signNum", v.signNum)
        .add("canSign", v.canSign)
        .take();
}
Json ToJson(const ShopSlot& v) {
    return Fields<ShopSlot>()
        .add("goodsID", v.goodsID)
        .add("goodsNum", v.goodsNum)
        .add("priceType", v.priceType)
        .add("priceValue", v.priceValue)
        .add("isDiscount", v.isDiscount)
        .add("isGone", v.isGone)
        .take();
}
Json ToJson(const TreasureShopData& v) {
    return Fields<TreasureShopData>()
        .add("needMoney", v.needMoney)
        .add("goodsID", v.goodsID)
        .add("goodsNum", v.goodsNum)
        .take();
}
Json ToJson(const BuyMoneyData& v) {
    return Fields<BuyMoneyData>()
        .add("moneyNum", v.moneyNum)
        .add("buyNum", v.buyNum)
        .add("isCrti", v.isCrti)
        .take();
}
Json ToJson(const PayData& v) {
    return Fields<PayData>()
        .add("canBuyTicket", v.canBuyTicket)
        .add("ticketDesc", v.ticketDesc)
        .add("isLimitPay1", v.isLimitPay1)
        .add("isLimitPay2", v.isLimitPay2)
        .add("isLimitPay3", v.isLimitPay3)
        .take();
}

// These container bodies must stay below the record overloads, because the ToJson call on an
// element finds by ordinary lookup only what is declared above. The caller decides what becomes of
// the null: add drops it, while lists and maps store it.
template <typename T>
Json ToJson(const std::optional<T>& v) {
    return v ? ToJson(*v) : Json(nullptr);
}
// An absent entry of a fixed list stays as null so that the positions hold.
template <typename T, std::size_t N>
Json ToJson(const std::array<T, N>& list) {
    Json out = Json::array();
    for (const T& item : list)
        out.push_back(ToJson(item));
    return out;
}
template <typename T>
Json ToJson(const std::vector<T>& list) {
    Json out = Json::array();
    for (const T& item : list)
        out.push_back(ToJson(item));
    return out;
}
template <typename T>
Json ToJson(const std::map<int, T>& map) {
    Json out = Json::object();
    // A std::map iterates in ascending integer order, so key 2 comes before 10. Lookup later
    // compares the decimal text exactly: key 7 is found as "7" but not as "07".
    for (const auto& [key, value] : map)
        out[std::to_string(key)] = ToJson(value);
    return out;
}

// --- the table of records ---

using RecordReader = std::function<Json()>;

// The lambda holds a reference, so each call sees the record's current contents. The record must
// outlive the table, which lasts until the program ends.
template <typename T>
std::pair<std::string, RecordReader> Record(const char* name, const T& record) {
    return {name, [&record] { return ToJson(record); }};
}

const std::vector<std::pair<std::string, RecordReader>>& Records() {
    // Built once, on the first call. Each MAINDEF_RECORD line of the included list becomes one
    // entry named after its variable; the macro's further arguments are ignored.
    static const std::vector<std::pair<std::string, RecordReader>> records{
#define MAINDEF_RECORD(name, ...) Record(#name, name),
#include "client/maindef_records.inc"
#undef MAINDEF_RECORD
    };
    return records;
}

const RecordReader* FindRecord(std::string_view name) {
    for (const auto& [recordName, reader] : Records()) {
        if (recordName == name) return &reader;
    }
    return nullptr;
}

std::string_view FirstSegment(std::string_view path) {
    return path.substr(0, path.find('.'));
}

// One step down: a field or map key of an object, a position (from 1) in an array.
const Json* Child(const Json& node, std::string_view segment) {
    if (node.is_object()) {
        auto it = node.find(std::string(segment));
        return it == node.end() ? nullptr : &*it;
    }
    if (node.is_array()) {
        std::size_t position = 0;
        // Parsing into an unsigned type refuses a minus sign, and comparing p with the end refuses
        // trailing characters, so "-1", "2x" and an empty segment all find nothing.
        auto [p, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), position);
        if (ec != std::errc() || p != segment.data() + segment.size()) return nullptr;
        if (position < 1 || position > node.size()) return nullptr;
        return &node[position - 1];
    }
    return nullptr;
}

}  // namespace

Json StateSnapshot() {
    Json out = Json::object();
    for (const auto& [name, reader] : Records()) {
        Json value = reader();
        if (!value.is_null()) out[name] = std::move(value);
    }
    return out;
}

// Checks the record name alone. A known record with an unknown field passes here and still yields
// nothing from LookupState.
bool IsStatePath(std::string_view path) {
    return FindRecord(FirstSegment(path)) != nullptr;
}

std::optional<Json> LookupIn(const Json& root, std::string_view path) {
    const Json* node = &root;
    std::size_t pos = 0;
    while (true) {
        // For "g_packageData.901" the first dot is at 13, so the segment is the record name and
        // pos becomes 14. The second search finds no dot, so "901" runs to the end of the path and
        // its value is the result.
        const std::size_t dot = path.find('.', pos);
        const std::string_view segment =
            path.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        node = Child(*node, segment);
        // Null counts as absent at every step, which covers the placeholders kept in lists and
        // maps.
        if (!node || node->is_null()) return std::nullopt;
        // Returned as a copy, so the result does not depend on root, which is a local in
        // LookupState.
        if (dot == std::string_view::npos) return *node;
        pos = dot + 1;
    }
}

// Converts just the named record and places it under its own name in a temporary root, so that
// LookupIn can walk the full path.
std::optional<Json> LookupState(std::string_view path) {
    const RecordReader* reader = FindRecord(FirstSegment(path));
    if (!reader) return std::nullopt;
    Json root = Json::object();
    Json value = (*reader)();
    if (value.is_null()) return std::nullopt;
    root[std::string(FirstSegment(path))] = std::move(value);
    return LookupIn(root, path);
}

}  // namespace scenario
