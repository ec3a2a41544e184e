// Every request, sent through the bridge to the loopback server and decoded there through the
// catalogue: the layout each request function builds must be the catalogue's, field for field.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/requests.h"
#include "engine/Log.h"
#include "protocol/Catalogue.h"
#include "protocol/Codec.h"

namespace {

using protocol::Value;

// Each row pairs a call into the request functions with the message it must put on the wire, and
// the tests use the loopback as the far end. The fixture connects and sets the user code, a row's
// closure sends, and the frame taken back is compared by name and by values. The table is also
// held against the catalogue in the other direction, so a new client-to-server message needs a row
// here. Two further tests look at padding and limits that the table can't show.
struct RequestCase {
    const char* name;
    std::function<void()> send;
    // Expected fields in wire order. Integers are held as 64-bit values whatever their width on
    // the wire, so a row must use std::int64_t or text to compare equal.
    std::vector<Value> values;
};

std::vector<Value> Ints(std::initializer_list<std::int64_t> values) {
    return {values.begin(), values.end()};
}

std::vector<Value> Repeat(std::int64_t value, int times) {
    return std::vector<Value>(static_cast<std::size_t>(times), Value{value});
}

// The first list is taken by value, so appending to it leaves shared constants such as kTeamValues
// untouched.
std::vector<Value> Join(std::vector<Value> a, const std::vector<Value>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The zeros between the heroes are deliberate: a request that closed the gaps or reordered the
// slots would no longer match 3, 0, 7, 0, 25.
const Team kTeam{3, 0, 7, 0, 25};
const Team kEmptyTeam{};
const std::vector<Value> kTeamValues = Ints({3, 0, 7, 0, 25});

// The closures run only when a test calls them, after SetUp has connected; the login row relies on
// the "acct-1" set there.
std::vector<RequestCase> AllRequests() {
    return {
        {"MSG_CS_USERLOGIN",
         [] { SendUserLogin(); },
         {std::string("acct-1"), std::string(), std::int64_t{4}}},
        {"MSG_CS_RENAME", [] { SendRename("Moonstar"); }, {std::string("Moonstar")}},
        {"MSG_CS_SETFACE", [] { SendSetFace(9); }, Ints({9})},
        {"MSG_CS_CALLHERO", [] { SendCallHero(12); }, Ints({12})},
        {"MSG_CS_STUDYSKILL", [] { SendStudySkill(12, 305); }, Ints({12, 305})},
        {"MSG_CS_EQUIP", [] { SendEquip(12, 5); }, Ints({12, 5})},
        {"MSG_CS_COMGOODS", [] { SendComGoods(2104); }, Ints({2104})},
        {"MSG_CS_JINJIE", [] { SendJinjie(4); }, Ints({4})},
        {"MSG_CS_JINHUA", [] { SendJinhua(5); }, Ints({5})},
        {"MSG_CS_FUMO",
         [] {
             // The materials are given out of order on purpose. The map sorts them by id, so the
             // wire carries 908, 912 and 40 zeros, then the counts in the same order, 10, 3 and 40
             // zeros.
             SendFumo(6, 2, {{912, 3}, {908, 10}});
         },
         Join(Join(Join(Ints({6, 2, 908, 912}), Repeat(0, 40)), Ints({10, 3})), Repeat(0, 40))},
        {"MSG_CS_EXPGOODS", [] { SendExpGoods(6, 801, 10); }, Ints({6, 801, 10})},
        {"MSG_CS_GUAJISETMAP", [] { SendGuajiSetMap(3); }, Ints({3})},
        {"MSG_CS_GUAJISETHERO", [] { SendGuajiSetHero(kTeam); }, kTeamValues},
        {"MSG_CS_PKBOSSSETMAP", [] { SendPkBossSetMap(2); }, Ints({2})},
        {"MSG_CS_PKBOSSSETHERO", [] { SendPkBossSetHero(kEmptyTeam); }, Repeat(0, 5)},
        {"MSG_CS_PKSORTSETENEMY", [] { SendPkSortSetEnemy(2); }, Ints({2})},
        {"MSG_CS_PKSORTSETHERO", [] { SendPkSortSetHero(kTeam); }, kTeamValues},
        {"MSG_CS_XFZCSETHERO", [] { SendXfzcSetHero(kTeam); }, kTeamValues},
        {"MSG_CS_XFZCPRIZE", [] { SendXfzcPrize(); }, {}},
        {"MSG_CS_RECVMAIL", [] { SendRecvMail(); }, {}},
        {"MSG_CS_OPENMAIL", [] { SendOpenMail(77); }, Ints({77})},
        {"MSG_CS_CLOSEMAIL", [] { SendCloseMail(); }, {}},
        {"MSG_CS_ACHIEVEPRIZE", [] { SendAchievePrize(14); }, Ints({14})},
        {"MSG_CS_TASKPRIZE", [] { SendTaskPrize(15); }, Ints({15})},
        {"MSG_CS_BUYSHOPGOODS", [] { SendBuyShopGoods(2, 5); }, Ints({2, 5})},
        {"MSG_CS_CALLBAOWU", [] { SendCallBaowu(1); }, Ints({1})},
        {"MSG_CS_WORLDCHAT", [] { SendWorldChat("hello, world"); }, {std::string("hello, world")}},
        {"MSG_CS_PAYOVER", [] { SendPayOver(); }, {}},
        {"MSG_CS_GETGIFT", [] { SendGetGift("GIFT-2026"); }, {std::string("GIFT-2026")}},
        {"MSG_CS_FACTIONCHAT", [] { SendFactionChat("clan line"); }, {std::string("clan line")}},
        {"MSG_CS_FACTIONFULI", [] { SendFactionFuli(); }, {}},
        {"MSG_CS_QUICKBATTLE", [] { SendQuickBattle(); }, {}},
        {"MSG_CS_QIANDAO", [] { SendQiandao(); }, {}},
        {"MSG_CS_BUYMONEY", [] { SendBuyMoney(); }, {}},
        {"MSG_CS_PKSORTREFRESH", [] { SendPkSortRefresh(); }, {}},
        {"MSG_CS_XFZCREFRESH", [] { SendXfzcRefresh(); }, {}},
        {"MSG_CS_REFRESHSHOP", [] { SendRefreshShop(1); }, Ints({1})},
        {"MSG_CS_BUYBOSS", [] { SendBuyBoss(); }, {}},
        {"MSG_CS_BUYPKSORT", [] { SendBuyPkSort(); }, {}},
        {"MSG_CS_ENDBATTLE", [] { SendEndBattle(3); }, Ints({3})},
        {"MSG_CS_PKSORTTOP", [] { SendPkSortTop(); }, {}},
        {"MSG_CS_MYFACTIONINFO", [] { SendMyFactionInfo(); }, {}},
        {"MSG_CS_FACTIONLIST", [] { SendFactionList(); }, {}},
        {"MSG_CS_CREATEFACTION",
         [] { SendCreateFaction("Owls", 3); },
         {std::string("Owls"), std::int64_t{3}}},
        {"MSG_CS_JOINFACTION", [] { SendJoinFaction(8); }, Ints({8})},
        {"MSG_CS_SETFACTIONINFO",
         [] { SendSetFactionInfo(4, "We hoot."); },
         {std::int64_t{4}, std::string("We hoot.")}},
        {"MSG_CS_DISMISSFACTION", [] { SendDismissFaction(); }, {}},
        {"MSG_CS_SHENQINGLIST", [] { SendShenqingList(); }, {}},
        {"MSG_CS_ANSWERSHENQING", [] { SendAnswerShenqing(501, true); }, Ints({501, 1})},
        {"MSG_CS_KICKMEMBER", [] { SendKickMember(502); }, Ints({502})},
        {"MSG_CS_FENPEIPRIZE", [] { SendFenpeiPrize(503, 100, 0); }, Ints({503, 100, 0})},
        {"MSG_CS_FACTIONLOG", [] { SendFactionLog(); }, {}},
        {"MSG_CS_TUICHUFACTION", [] { SendTuichuFaction(); }, {}},
        {"MSG_CS_FACTIONBATRESINFO", [] { SendFactionBatResInfo(); }, {}},
        {"MSG_CS_FACTIONBATLOG", [] { SendFactionBatLog(); }, {}},
        {"MSG_CS_SETFACTIONBATHERO", [] { SendSetFactionBatHero(kTeam, kEmptyTeam); },
         Join(kTeamValues, Repeat(0, 5))},
        {"MSG_CS_GETFACTIONBATENEMY", [] { SendGetFactionBatEnemy(); }, {}},
        {"MSG_CS_SETFACTIONBATENEMY", [] { SendSetFactionBatEnemy(1, 601, 2); }, Ints({1, 601, 2})},
    };
}

class RequestsTest : public ::testing::Test {
protected:
    // A failed connection ends SetUp and the test body is skipped. The sent list is cleared last,
    // so the tests count only their own messages.
    void SetUp() override {
        NetConnect("127.0.0.1", 9100);
        ASSERT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
        SetUserCode("acct-1");
        server.ClearSent();
    }
    // The user code outlives the fixture, so it is emptied here to keep it out of later tests.
    void TearDown() override { SetUserCode(""); }

    NetLoopback server;
};

TEST_F(RequestsTest, EveryRequestMatchesItsCatalogueLayout) {
    std::set<std::string> covered;
    for (const RequestCase& request : AllRequests()) {
        SCOPED_TRACE(request.name);
        request.send();
        const auto sent = server.TakeSentMessages();
        // Taking the messages empties the list, so exactly one must be there for each row; a
        // request that sent nothing or sent twice stops the test here, before sent[0] is read.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, request.name);
        EXPECT_FALSE(sent[0].truncated);
        // Comparing values alone would miss extra bytes after the last catalogue field, so the
        // leftover length is checked too.
        EXPECT_EQ(sent[0].trailingBytes, 0u);
        EXPECT_EQ(sent[0].values, request.values);
        covered.insert(request.name);
    }
    // The reverse check: a message to the server that is in the catalogue but has no row fails by
    // name.
    for (const protocol::MessageSpec& spec : protocol::Catalogue()) {
        if (spec.direction != protocol::Direction::ToServer) continue;
        EXPECT_TRUE(covered.contains(spec.name)) << spec.name << " has no request";
    }
}

// Decoded text shows the second field merely as empty, so this test reads the raw frame. Four
// leading bytes and the first 64-byte text put the second text at bytes 68 to 131 of 136.
TEST_F(RequestsTest, LoginCarriesTheSecondTextAsSixtyFourZeroBytes) {
    SendUserLogin();
    const auto frames = server.SentFrames();
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<std::uint8_t>& payload = frames[0];
    ASSERT_EQ(payload.size(), 4u + 64u + 64u + 4u);
    for (std::size_t i = 4 + 64; i < 4 + 128; ++i)
        EXPECT_EQ(payload[i], 0) << "byte " << i;
}

// The 86 values are two leading numbers, 42 ids at indexes 2 to 43 and 42 counts at 44 to 85. With
// ids 900 to 941 and counts 1 to 42, the four checks pin both ends of each block.
TEST_F(RequestsTest, EnchantRequestPadsToFortyTwoMaterialsAndRefusesMore) {
    std::map<int, int> materials;
    for (int i = 0; i < 42; ++i)
        materials[900 + i] = i + 1;
    ASSERT_TRUE(SendFumo(1, 0, materials));
    auto sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].values.size(), 86u);
    EXPECT_EQ(sent[0].values[2], Value{std::int64_t{900}});
    EXPECT_EQ(sent[0].values[43], Value{std::int64_t{941}});
    EXPECT_EQ(sent[0].values[44], Value{std::int64_t{1}});
    EXPECT_EQ(sent[0].values[85], Value{std::int64_t{42}});

    // An empty map is still a valid request: it is sent at full length, with 84 zeros after the
    // two leading numbers.
    ASSERT_TRUE(SendFumo(1, 0, {}));
    sent = server.TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].values, Join(Ints({1, 0}), Repeat(0, 84)));

    engine::LogCapture log;
    // Id 999 is new to the map, making 43 materials, one too many. The call must return false,
    // send nothing and log the count.
    materials[999] = 1;
    EXPECT_FALSE(SendFumo(1, 0, materials));
    EXPECT_TRUE(server.TakeSentMessages().empty());
    EXPECT_TRUE(log.contains("SendFumo, too many materials: 43"));
}

}  // namespace
