/*
 * Compares FlatLayout, which writes messages made of integers alone, with the general encoder of
 * the catalogue. A layout is built from a message name and the expected field names, and it throws
 * if they differ from the catalogue. Its appendFrame then adds a complete frame to a writer that
 * may already hold data.
 */
#include "protocol/FlatLayout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/Codec.h"
#include "tests/protocol/SampleValues.h"

namespace protocol {
namespace {

// True if the fields are plain integers that are present whatever the values are. Repetition by a
// fixed count is allowed; texts, groups, counted fields and conditional fields are not.
bool IsFlat(const MessageSpec& spec) {
    for (const Field& field : spec.fields) {
        if (field.type == FieldType::Text || field.type == FieldType::Group ||
            !field.countField.empty() || !field.whenField.empty()) {
            return false;
        }
    }
    return true;
}

// The views do not own their characters, so the spec has to outlive the returned list.
std::vector<std::string_view> FieldNames(const MessageSpec& spec) {
    std::vector<std::string_view> names;
    for (const Field& field : spec.fields)
        names.push_back(field.name);
    return names;
}

// Every message of integers only writes the bytes the catalogue's encoder writes for the same
// values: each type's width, each repetition, the length and the ID.
TEST(FlatLayoutTest, EveryFlatMessageWritesTheCodecsBytes) {
    int flat = 0;
    for (const MessageSpec& spec : Catalogue()) {
        if (!IsFlat(spec)) continue;
        ++flat;
        const FlatLayout layout(spec.name, FieldNames(spec));
        std::vector<std::int64_t> numbers;
        for (const Value& value : testing::SampleValues(spec))
            numbers.push_back(std::get<std::int64_t>(value));
        // Repeated fields count once per repetition here, while the list of field names has them
        // once.
        ASSERT_EQ(layout.values(), numbers.size()) << spec.name;

        PacketWriter writer;
        writer.writeUint8(0xEE);  // frames are appended after what the writer holds
        layout.appendFrame(writer, numbers);
        auto expected = EncodeFrame(spec.name, testing::SampleValues(spec));
        ASSERT_TRUE(expected) << spec.name << ": " << expected.error;
        // The encoder's frame gets the same leading byte, so the comparison also shows that what
        // the writer held before is left alone.
        expected.value->insert(expected.value->begin(), 0xEE);
        EXPECT_EQ(writer.bytes(), *expected.value) << spec.name;
    }
    // Without this the test would pass with nothing compared if IsFlat turned down all messages.
    EXPECT_GT(flat, 10);
}

TEST(FlatLayoutTest, RefusesALayoutTheCatalogueDoesNotHave) {
    struct Case {
        const char* why;
        const char* message;
        std::vector<std::string_view> fields;
    };
    const std::vector<Case> cases = {
        {"unknown message", "MSG_SC_NOSUCHTHING", {"a"}},
        {"fields swapped", "MSG_SC_BATTLEPOW", {"battleType", "power", "pos"}},
        {"a field missing", "MSG_SC_BATTLEPOW", {"battleType", "pos"}},
        {"a field too many", "MSG_SC_BATTLEPOW", {"battleType", "pos", "power", "extra"}},
        {"a condition", "MSG_SC_BATTLEROUND", {"battleType", "round"}},
        {"a text", "MSG_SC_FLOATMSG", {"message"}},
        {"a counted group", "MSG_SC_PACKAGEINFO", {"count", "goods"}},
    };
    for (const Case& c : cases) {
        // The check is made by the constructor, so a layout that no longer fits the catalogue
        // fails before any frame is written. Names must agree in number and order: swapping pos
        // and power is refused although both exist.
        EXPECT_THROW(FlatLayout(c.message, c.fields), std::invalid_argument) << c.why;
    }
}

TEST(FlatLayoutTest, AppendsNothingForValuesThatDoNotFit) {
    const FlatLayout pow("MSG_SC_BATTLEPOW", {"battleType", "pos", "power"});
    // The range cases are one step outside int32: 2147483648 and -2147483649. One is the last
    // value and the other the middle one, so the check has to cover more than the first.
    const std::vector<std::vector<std::int64_t>> wrong = {
        {1, 2},                    // too few
        {1, 2, 3, 4},              // too many
        {1, 2, 1LL << 31},         // beyond int32
        {1, -(1LL << 31) - 1, 3},  // below int32
    };
    for (const auto& values : wrong) {
        PacketWriter writer;
        EXPECT_THROW(pow.appendFrame(writer, values), std::invalid_argument);
        // All values have to be checked before the first byte is written; otherwise a length and
        // an ID without their fields would stay in the writer and spoil the frames after them.
        EXPECT_TRUE(writer.bytes().empty());
    }
}

}  // namespace
}  // namespace protocol
