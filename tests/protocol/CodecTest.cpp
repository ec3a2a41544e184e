/*
 * Takes messages from values to bytes and back and checks both directions on their own.
 * EncodePayload writes the ID and the fields, EncodeFrame puts the length in front, and the decode
 * calls reverse this. Encoding is strict and refuses values that do not match the layout, whereas
 * decoding accepts short or long packets and reports them through truncated and trailingBytes.
 * ParseValues and the format functions cover the text form of the same values.
 */
#include "protocol/Codec.h"

#include <gtest/gtest.h>

#include "protocol/Catalogue.h"
#include "protocol/FrameDecoder.h"
#include "protocol/MessageIds.h"
#include "protocol/PacketReader.h"
#include "protocol/PacketWriter.h"
#include "tests/protocol/SampleValues.h"

namespace protocol {
namespace {

using protocol::testing::SampleOptions;
using protocol::testing::SampleValues;

// Spares the tests from wrapping plain numbers in Value one by one; the range constructor converts
// them to 64-bit integers.
std::vector<Value> Ints(std::initializer_list<std::int64_t> numbers) {
    return std::vector<Value>(numbers.begin(), numbers.end());
}

// Every message of the catalogue survives encode then decode with all its values, with the
// count fields and the battle type both at a value that includes and one that leaves out the
// variable parts.
TEST(Codec, EveryMessageRoundTrips) {
    // The middle variant sets both options to 0, which leaves the variable parts out; the other
    // two keep them above 0.
    const SampleOptions variants[] = {{2, 1}, {0, 0}, {1, 4}};
    for (const MessageSpec& spec : Catalogue()) {
        for (const SampleOptions& options : variants) {
            std::vector<Value> values = SampleValues(spec, options);
            auto frame = EncodeFrame(spec.name, values);
            // The later lines read the result's value, which is there only on success, so a
            // failure has to end the test here.
            ASSERT_TRUE(frame) << spec.name << ": " << frame.error;
            auto decoded = DecodeFrame(*frame.value);
            ASSERT_TRUE(decoded) << spec.name << ": " << decoded.error;
            EXPECT_EQ(decoded.value->name, spec.name);
            EXPECT_EQ(decoded.value->id, spec.id);
            EXPECT_EQ(decoded.value->values, values) << spec.name;
            EXPECT_FALSE(decoded.value->truncated) << spec.name;
            EXPECT_EQ(decoded.value->trailingBytes, 0u) << spec.name;
            // Encoding by ID gives the same bytes as by name.
            auto byId = EncodeFrame(std::to_string(spec.id), values);
            // Results are compared as optionals, so a failed encoding by ID does not match and
            // shows up as a difference.
            EXPECT_EQ(byId.value, frame.value) << spec.name;
        }
    }
}

TEST(Codec, LittleEndianWireBytes) {
    auto payload = EncodePayload("MSG_SC_ACTORGOODS", Ints({0x1234, 7}));
    ASSERT_TRUE(payload);
    // A payload has no length in front: the first four bytes are the ID 149, low byte first,
    // followed by two 16-bit fields. 0x1234 is therefore stored as 0x34, 0x12.
    EXPECT_EQ(*payload.value, (std::vector<std::uint8_t>{149, 0, 0, 0, 0x34, 0x12, 7, 0}));
    auto frame = EncodeFrame("MSG_CS_SETFACE", Ints({-2}));
    ASSERT_TRUE(frame);
    // The leading length 8 counts the ID and the field but not its own four bytes. -2 is written
    // in two's complement as FE FF FF FF.
    EXPECT_EQ(*frame.value,
              (std::vector<std::uint8_t>{8, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(Codec, BattleRoundIsPresentOnlyForChallengeTypes) {
    struct Case {
        std::int64_t type;
        std::vector<Value> values;
        std::size_t payloadBytes;
    };
    // Types 0 and 5 lie just outside the range that carries a round, so their payload is 4 + 4 = 8
    // bytes; types 1 and 4 are its ends and add 4 more.
    const Case cases[] = {
        {0, Ints({0}), 8}, {1, Ints({1, 9}), 12}, {4, Ints({4, 9}), 12}, {5, Ints({5}), 8}};
    for (const Case& c : cases) {
        auto payload = EncodePayload("MSG_SC_BATTLEROUND", c.values);
        ASSERT_TRUE(payload) << c.type << ": " << payload.error;
        EXPECT_EQ(payload.value->size(), c.payloadBytes) << c.type;
        EXPECT_EQ(DecodePayload(*payload.value).value->values, c.values) << c.type;
    }
    // A round given for the idle type is one value too many.
    EXPECT_FALSE(EncodePayload("MSG_SC_BATTLEROUND", Ints({0, 9})));
}

TEST(Codec, RepetitionsTakeTheirCountFromTheCountField) {
    auto payload = EncodePayload("MSG_SC_PACKAGEINFO", Ints({2, 11, 1, 12, 65535}));
    ASSERT_TRUE(payload);
    // Count 2 means two entries of two 16-bit numbers: 4 for the ID, 4 for the count and 8 for the
    // entries, 16 bytes together. 65535 is the largest number that such a field takes.
    EXPECT_EQ(payload.value->size(), 4u + 4 + 2 * 4);
    auto decoded = DecodePayload(*payload.value);
    EXPECT_EQ(ValueNames(*decoded.value),
              (std::vector<std::string>{"count", "goods[0].goodsID", "goods[0].goodsNum",
                                        "goods[1].goodsID", "goods[1].goodsNum"}));
    // A negative count carries no entries.
    EXPECT_EQ(EncodePayload("MSG_SC_PACKAGEINFO", Ints({-3})).value->size(), 8u);
}

TEST(Codec, EncodeRejectsValuesThatDoNotFitTheLayout) {
    struct Case {
        const char* name;
        std::vector<Value> values;
        const char* errorPart;
    };
    // The numbers sit just past the limits: 65536 and -1 for uint16, and 2147483648 for int32,
    // whose largest value is 2147483647. The count of 20000 comes without entries, so it must fail
    // on the missing values.
    const Case cases[] = {
        {"MSG_CS_NOSUCH", {}, "unknown message"},
        {"MSG_CS_EQUIP", Ints({1}), "too few values"},
        {"MSG_CS_EQUIP", Ints({1, 2, 3}), "too many values"},
        {"MSG_CS_RENAME", Ints({5}), "must be a text"},
        {"MSG_CS_SETFACE", {Value(std::string("x"))}, "must be an integer"},
        {"MSG_SC_ACTORGOODS", Ints({65536, 1}), "does not fit uint16"},
        {"MSG_SC_ACTORGOODS", Ints({-1, 1}), "does not fit uint16"},
        {"MSG_SC_FACTIONBATRESINFO", {}, "too few values"},
        {"MSG_CS_SETFACE", Ints({2147483648LL}), "does not fit int32"},
        {"MSG_SC_PACKAGEINFO", Ints({20000}), "too few values"},
    };
    for (const Case& c : cases) {
        auto result = EncodePayload(c.name, c.values);
        EXPECT_FALSE(result) << c.name;
        // The wording is checked as well, so that a case cannot pass by failing for some other
        // reason.
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos)
            << c.name << ": " << result.error;
    }
}

TEST(Codec, MessagesLongerThanAFrameAreRefused) {
    // An entry takes two values, so 40000 numbers match the count of 20000 exactly. The payload
    // would be 8 + 80000 bytes, and its length is the only thing left to refuse.
    std::vector<Value> values = Ints({20000});
    for (int i = 0; i < 40000; ++i)
        values.emplace_back(std::int64_t{1});
    auto result = EncodePayload("MSG_SC_PACKAGEINFO", values);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("longer than"), std::string::npos) << result.error;
}

TEST(Codec, TextsArePaddedAndCutAtCharacterBoundaries) {
    // "名" is three bytes; 11 of them are 33 bytes, one more than the field.
    std::string name;
    for (int i = 0; i < 11; ++i)
        name += "名";
    auto payload = EncodePayload("MSG_CS_RENAME", {Value(name)});
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload.value->size(), 4u + 32);
    auto decoded = DecodePayload(*payload.value);
    // A plain cut at 32 bytes would split the eleventh character. Ten whole characters take 30
    // bytes, and the padding after them is not part of the decoded text.
    EXPECT_EQ(std::get<std::string>(decoded.value->values[0]), name.substr(0, 30));

    // The login's empty second text is 64 zero bytes.
    auto login = EncodePayload("MSG_CS_USERLOGIN",
                               {Value(std::string("code")), Value(std::string()), Value(4LL)});
    ASSERT_TRUE(login);
    // The ID takes bytes 0 to 3 and the first text 4 to 67, so the second text covers 68 to 131.
    for (std::size_t i = 4 + 64; i < 4 + 128; ++i)
        EXPECT_EQ((*login.value)[i], 0) << i;
}

TEST(Codec, DecodeIsBoundedAndFlagsShortOrLongPackets) {
    // A bag listing that claims a million entries but holds two.
    PacketWriter writer;
    writer.writeInt32(MSG_SC_PACKAGEINFO);
    writer.writeInt32(1'000'000);
    for (int i = 0; i < 4; ++i)
        writer.writeUint16(static_cast<std::uint16_t>(i + 1));
    auto decoded = DecodePayload(writer.bytes());
    ASSERT_TRUE(decoded);
    // The count stays as it was sent, but values are read only as far as the bytes reach: the
    // count and four numbers. Code that uses a decoded message must not take the count for the
    // number of entries present.
    EXPECT_EQ(decoded.value->values, Ints({1'000'000, 1, 2, 3, 4}));
    EXPECT_TRUE(decoded.value->truncated);

    // A short fixed layout reads its missing fields as 0 and "".
    PacketWriter shortTitle;
    shortTitle.writeInt32(MSG_SC_MAILTITLE);
    shortTitle.writeInt32(77);
    auto title = DecodePayload(shortTitle.bytes());
    // Only the first number was sent. The list still has all five values, so code that reads by
    // position finds them even in a truncated message.
    EXPECT_EQ(title.value->values,
              (std::vector<Value>{Value(77LL), Value(std::string()), Value(std::string()),
                                  Value(0LL), Value(0LL)}));
    EXPECT_TRUE(title.value->truncated);

    PacketWriter longer;
    longer.writeInt32(MSG_SC_ACTORMONEY);
    longer.writeInt32(5);
    longer.writeInt32(6);
    auto money = DecodePayload(longer.bytes());
    EXPECT_FALSE(money.value->truncated);
    // The layout ends after one number, and the 4 bytes of the second are counted, not decoded.
    // Too much data is no error and does not set truncated.
    EXPECT_EQ(money.value->trailingBytes, 4u);

    // Two bytes cannot hold the 4-byte ID. The line after it has a complete ID, 0xE7 + 3 * 256 =
    // 999, that no message uses.
    EXPECT_FALSE(DecodePayload(std::vector<std::uint8_t>{1, 0}));
    EXPECT_FALSE(DecodePayload(std::vector<std::uint8_t>{0xE7, 3, 0, 0}));  // ID 999
}

TEST(Codec, DecodeFrameWantsExactlyOneWholeFrame) {
    auto frame = *EncodeFrame("MSG_CS_QIANDAO", {}).value;
    EXPECT_TRUE(DecodeFrame(frame));
    // Two frames in a row are refused as a whole, not read up to the first. One byte short is
    // refused too, and so is a length of 0, which leaves no room for an ID.
    auto two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    EXPECT_FALSE(DecodeFrame(two));
    EXPECT_FALSE(DecodeFrame(std::span(frame).first(frame.size() - 1)));
    EXPECT_FALSE(DecodeFrame(std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(Codec, ParsesTextArgumentsByFieldType) {
    // The layout decides the type, not the look of the argument: the text keeps its spaces and its
    // digit, while the second argument is parsed as a number.
    auto values = ParseValues("MSG_CS_CREATEFACTION", {"Clan of 7", "3"});
    ASSERT_TRUE(values) << values.error;
    EXPECT_EQ(*values.value, (std::vector<Value>{Value(std::string("Clan of 7")), Value(3LL)}));

    auto bag = ParseValues("MSG_SC_PACKAGEINFO", {"1", "10", "20"});
    ASSERT_TRUE(bag) << bag.error;
    EXPECT_EQ(bag.value->size(), 3u);

    // A number must use up its whole argument, so 12x is refused rather than read as 12, and an
    // empty argument does not count as 0.
    EXPECT_FALSE(ParseValues("MSG_CS_SETFACE", {"12x"}));
    EXPECT_FALSE(ParseValues("MSG_CS_SETFACE", {""}));
    EXPECT_FALSE(ParseValues("MSG_CS_SETFACE", {"1", "2"}));
    auto missing = ParseValues("MSG_SC_PACKAGEINFO", {"2", "10", "20"});
    // With count 2 the numbers 10 and 20 fill goods[0] alone, so the first value lacking is
    // goods[1].goodsID and the error has to name it.
    EXPECT_NE(missing.error.find("goods[1].goodsID"), std::string::npos) << missing.error;
}

TEST(Codec, FormatsOneLineWithQuotedTexts) {
    Message message{"MSG_SC_MYFACTIONID",
                    MSG_SC_MYFACTIONID,
                    {Value(3LL), Value(std::string("a \"b\"\n")), Value(1LL)}};
    // A quote inside a text gets a backslash and the line break becomes \x0a, which keeps the
    // output on one line.
    EXPECT_EQ(Format(message), "MSG_SC_MYFACTIONID 3 \"a \\\"b\\\"\\x0a\" 1");
    EXPECT_EQ(FormatNamed(message),
              "MSG_SC_MYFACTIONID factionID=3 name=\"a \\\"b\\\"\\x0a\" canGetFuli=1");
}

}  // namespace
}  // namespace protocol
