/*
 * Holds the message catalogue to its own rules and to numbers worked out separately. It walks all
 * entries for direction, ID range and lookup, compares the byte size of fixed layouts with a
 * table, and inspects the fields whose presence depends on earlier ones. The last test builds
 * small broken specs by hand, so it does not depend on the real catalogue.
 */
#include "protocol/Catalogue.h"

#include <gtest/gtest.h>

#include "protocol/MessageIds.h"

namespace protocol {
namespace {

TEST(Catalogue, HoldsEveryRequestAndServerMessageOnce) {
    const auto& catalogue = Catalogue();
    EXPECT_EQ(ValidateCatalogue(catalogue), std::nullopt);
    int requests = 0;
    int serverMessages = 0;
    for (const MessageSpec& spec : catalogue) {
        // rfind with start position 0 can match only at the beginning, which makes it a prefix
        // test.
        bool isRequest = spec.name.rfind("MSG_CS_", 0) == 0;
        EXPECT_TRUE(isRequest || spec.name.rfind("MSG_SC_", 0) == 0) << spec.name;
        EXPECT_EQ(spec.direction == Direction::ToServer, isRequest) << spec.name;
        if (isRequest) {
            ++requests;
            EXPECT_TRUE(spec.id >= 1 && spec.id <= 116) << spec.name;
        } else {
            ++serverMessages;
            EXPECT_TRUE(spec.id >= 128 && spec.id <= 289) << spec.name;
        }
        // Pointers are compared, not contents: a lookup has to return this very entry. If two
        // entries shared an ID or a name, the lookup could match only one of them and the other
        // would fail here.
        EXPECT_EQ(FindMessage(spec.id), &spec);
        EXPECT_EQ(FindMessage(spec.name), &spec);
    }
    // Adding or removing a message means changing these totals too, so an entry cannot vanish
    // unnoticed.
    EXPECT_EQ(requests, 58);
    EXPECT_EQ(serverMessages, 77);
}

TEST(Catalogue, FindsByNameOrDecimalId) {
    // Digits are taken as an ID and other text as a name. Unknown IDs, unknown names and the empty
    // text all give a null pointer.
    EXPECT_EQ(FindMessageByNameOrId("141"), FindMessage(MSG_SC_PACKAGEINFO));
    EXPECT_EQ(FindMessageByNameOrId("MSG_CS_FUMO")->id, MSG_CS_FUMO);
    EXPECT_EQ(FindMessageByNameOrId("999"), nullptr);
    EXPECT_EQ(FindMessageByNameOrId("MSG_CS_NOSUCH"), nullptr);
    EXPECT_EQ(FindMessageByNameOrId(""), nullptr);
}

// Payload sizes (message ID included) of fixed-size messages, worked out by hand from the
// field lists; a missing, extra or wrongly typed field changes the size.
TEST(Catalogue, FixedLayoutsHaveTheirWireSize) {
    struct Case {
        std::int32_t id;
        std::size_t payloadBytes;
    };
    const Case cases[] = {
        {MSG_CS_USERLOGIN, 4 + 64 + 64 + 4},
        {MSG_CS_FUMO, 4 + 86 * 4},
        {MSG_CS_WORLDCHAT, 4 + 512},
        {MSG_CS_SETFACTIONBATHERO, 4 + 10 * 4},
        {MSG_CS_SETFACTIONINFO, 4 + 4 + 64},
        {MSG_CS_CREATEFACTION, 4 + 32 + 4},
        {MSG_CS_XFZCPRIZE, 4},
        {MSG_SC_ACTORINFO, 4 + 4 + 32 + 9 * 4},
        {MSG_SC_ACTORGOODS, 4 + 2 + 2},
        {MSG_SC_PARTYMSG, 4 + 1024},
        {MSG_SC_HEROEQUIP, 4 + 8 * 4},
        {MSG_SC_HEROPROP, 4 + 13 * 4},
        {MSG_SC_OFFLINEPRIZE, 4 + 3 * 4 + 2 * 8 + 4},
        {MSG_SC_PKBOSSPRIZE, 4 + 23 * 4},
        {MSG_SC_PKSORTINFO, 4 + 4 + 3 * 4 + 3 * 32 + 9 * 4 + 15 * 4},
        {MSG_SC_XFZCINFO, 4 + 25 * 4 + 4 + 32 + 3 * 4 + 15 * 4 + 3 * 4},
        {MSG_SC_PKSORTTOP, 4 + 20 * 32 + 60 * 4 + 100 * 4},
        {MSG_SC_BATTLEINIT, 4 + 4 + 40 * 4 + 4},
        {MSG_SC_BATTLEHP, 4 + 7 * 4},
        {MSG_SC_BATTLEBUFF, 4 + 10 * 4},
        {MSG_SC_MAILTITLE, 4 + 4 + 64 + 32 + 8},
        {MSG_SC_MAILCONTENT, 4 + 4 + 64 + 1024 + 32 + 6 * 4 + 10 * 4},
        {MSG_SC_TASKDATA, 4 + 4 + 64 + 256 + 32 + 5 * 4},
        {MSG_SC_ACHIEVEPRIZE, 4 + 64 + 5 * 4},
        {MSG_SC_QIANDAO, 4 + 4 + 62 * 4 + 8},
        {MSG_SC_WORLDCHAT, 4 + 4 + 32 + 8 + 512},
        {MSG_SC_PAYINFO, 4 + 8 + 128 + 12},
        {MSG_SC_MYFACTIONINFO, 4 + 8 + 32 + 64 + 8 + 20 * (4 + 32 + 12)},
        {MSG_SC_FACTIONLIST, 4 + 20 * (12 + 32)},
        {MSG_SC_SHENQINGLIST, 4 + 20 * (12 + 32)},
        {MSG_SC_FACTIONBATRESINFO, 4 + 3 * 32 + 3 * 4 + 3 * 32 + 10 * (4 + 32 + 1 + 2)},
        {MSG_SC_FACTIONBATLOG, 4 + 32 + 256},
        {MSG_SC_FACTIONBATHERO, 4 + 30 * 4},
        {MSG_SC_FACTIONBATENEMY, 4 + 8 + 10 * (4 + 64 + 16) + 150 * 4},
    };
    for (const Case& c : cases) {
        const MessageSpec* spec = FindMessage(c.id);
        ASSERT_NE(spec, nullptr) << c.id;
        // Starts at 4 for the message ID, which is not among the spec's fields.
        std::size_t bytes = 4;
        for (const Field& field : spec->fields) {
            // A field that depends on a count or a condition has no fixed size, so a message with
            // one does not belong in this table.
            ASSERT_TRUE(field.countField.empty() && field.whenField.empty()) << spec->name;
            // wireSize() covers one repetition and count says how many there are. Ten int32
            // values, for instance, add 4 * 10 = 40 bytes.
            bytes += field.wireSize() * static_cast<std::size_t>(field.count);
        }
        EXPECT_EQ(bytes, c.payloadBytes) << spec->name;
    }
}

TEST(Catalogue, VariablePartsDependOnEarlierFields) {
    const MessageSpec& round = *FindMessage(MSG_SC_BATTLEROUND);
    // This has to stop the test on failure, because fields[1] is read next.
    ASSERT_EQ(round.fields.size(), 2u);
    EXPECT_EQ(round.fields[1].whenField, "battleType");
    // Both ends are included: the round is present for battle types 1 to 4 and absent for 0 and 5.
    EXPECT_EQ(round.fields[1].whenMin, 1);
    EXPECT_EQ(round.fields[1].whenMax, 4);

    const MessageSpec& heroes = *FindMessage(MSG_SC_HEROINFO);
    ASSERT_EQ(heroes.fields.size(), 2u);
    EXPECT_EQ(heroes.fields[1].countField, "count");
    // Hero ID, level, experience, next experience, stars, rank, equipment bits, six enchanting
    // values, three skill levels, attribute 0 and attributes 1 to 10, strength.
    EXPECT_EQ(heroes.fields[1].wireSize(), 28u * 4);

    const MessageSpec& bag = *FindMessage(MSG_SC_PACKAGEINFO);
    EXPECT_EQ(bag.fields[1].countField, "count");
    // One entry is a goods ID and a number of 2 bytes each.
    EXPECT_EQ(bag.fields[1].wireSize(), 4u);
}

TEST(Catalogue, ValidationRejectsBrokenDescriptions) {
    Field count;
    count.name = "n";
    Field entries;
    entries.name = "entry";
    // Ties the entries to the field named n, which must stand before them so that a decoder knows
    // the count in time.
    entries.countField = "n";

    // The same two fields in the wrong order: the entries come before their count. The next spec
    // has them in the right order and must pass, which shows that the order alone is refused.
    MessageSpec forward{Direction::ToClient, 500, "FORWARD", {entries, count}};
    MessageSpec good{Direction::ToClient, 501, "GOOD", {count, entries}};
    // Its name differs from GOOD, so only the shared ID 501 can cause the refusal.
    MessageSpec duplicate{Direction::ToClient, 501, "OTHER", {}};
    Field text;
    text.name = "t";
    text.type = FieldType::Text;
    // A text has to state its width, since its size on the wire is fixed.
    MessageSpec noWidth{Direction::ToClient, 502, "NOWIDTH", {text}};
    // Fields are set by name: two of a name in one message are ambiguous.
    MessageSpec twice{Direction::ToClient, 503, "TWICE", {count, count}};

    EXPECT_NE(ValidateCatalogue(std::vector{forward}), std::nullopt);
    EXPECT_EQ(ValidateCatalogue(std::vector{good}), std::nullopt);
    EXPECT_NE(ValidateCatalogue(std::vector{good, duplicate}), std::nullopt);
    EXPECT_NE(ValidateCatalogue(std::vector{noWidth}), std::nullopt);
    EXPECT_NE(ValidateCatalogue(std::vector{twice}), std::nullopt);
}

}  // namespace
}  // namespace protocol
