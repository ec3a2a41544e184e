/*
 * Checks that filling a message by field name gives the same bytes as the positional codec, and
 * that wrong use is refused with an error that names the field. A filler walks a message's fields
 * alongside a flat list of sample values and calls the builder as an encoder would; the frame and
 * payload that result are compared with the codec's output for the same list. A table of small
 * lambdas then provokes one error per builder. The last tests cover which error is kept, counts
 * derived from the entries, and a builder that is moved halfway through.
 */
#include "protocol/MessageBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "protocol/Catalogue.h"
#include "protocol/Codec.h"
#include "tests/protocol/SampleValues.h"

namespace protocol {
namespace {

using protocol::testing::SampleOptions;
using protocol::testing::SampleValues;

// Sets every field of a message by name from its flattened values (the codec's order), the way
// an encoder does: single values with set, repeated scalars with setEach, groups entry by entry.
class ByNameFiller {
public:
    // Only a reference is kept, so the value list must outlive the filler.
    explicit ByNameFiller(const std::vector<Value>& values) : values_(values) {}

    // Walks the top-level fields in order, moving next_ through the values in step. Use a filler
    // for one message only: next_ is not rewound, so a second call would read on from where the
    // first stopped.
    void fill(const MessageSpec& spec, MessageBuilder& builder) {
        std::map<std::string, std::int64_t> known;
        // Collected before the walk, because a count field is met before the field it counts and
        // must be recognised at that point.
        std::set<std::string> counts;
        for (const Field& field : spec.fields)
            if (!field.countField.empty()) counts.insert(field.countField);
        for (const Field& field : spec.fields) {
            if (!field.whenField.empty()) {
                // An absent field has no slot in the value list, so it is skipped without moving
                // next_. With battleType 0 and a range of 1 to 4, round is passed over and no
                // value is consumed for it.
                const std::int64_t key = known[field.whenField];
                if (key < field.whenMin || key > field.whenMax) continue;
            }
            // The count must already have been read into known; a name not seen yet would give 0
            // here and put the later values out of step.
            const std::int64_t occurrences =
                field.countField.empty() ? field.count : known[field.countField];
            if (counts.contains(field.name)) {
                // The value is consumed and remembered for the field it counts, but not passed on,
                // since the builder refuses a count set by hand.
                known[field.name] =
                    std::get<std::int64_t>(values_[next_++]);  // left to the builder
                continue;
            }
            if (field.count == 1 && field.countField.empty() && field.type != FieldType::Text &&
                field.type != FieldType::Group) {
                // This only peeks: fillField reads the same slot again and moves next_. Every
                // single integer is recorded, as a later field's condition may depend on it.
                known[field.name] = std::get<std::int64_t>(values_[next_]);
            }
            fillField(field, occurrences, builder);
        }
    }

private:
    // The setter is the builder for top-level fields and an entry for group members, so one body
    // serves both levels.
    template <typename Setter>
    void fillField(const Field& field, std::int64_t occurrences, Setter& setter) {
        if (field.type == FieldType::Group) {
            for (std::int64_t e = 0; e < occurrences; ++e) {
                // Each pass adds one entry, so zero occurrences add nothing and the builder has to
                // arrive at a count of 0 by itself. Members repeat by their own fixed count.
                MessageEntry entry = setter.add(field.name);
                for (const Field& member : field.members)
                    fillField(member, member.count, entry);
            }
        } else if (field.count == 1 && field.countField.empty()) {
            setOne(setter, field.name, values_[next_++]);
        } else {
            // Values are sorted into a list by the type they hold, and the field's type then picks
            // the list to pass. With no occurrences the setter still receives an empty list.
            std::vector<std::int64_t> numbers;
            std::vector<std::string> texts;
            for (std::int64_t k = 0; k < occurrences; ++k) {
                const Value& value = values_[next_++];
                if (const auto* n = std::get_if<std::int64_t>(&value)) numbers.push_back(*n);
                if (const auto* t = std::get_if<std::string>(&value)) texts.push_back(*t);
            }
            if (field.type == FieldType::Text) {
                setter.setEach(field.name, texts);
            } else {
                setter.setEach(field.name, numbers);
            }
        }
    }

    // The type held by the value picks the overload, integer or text.
    template <typename Setter>
    static void setOne(Setter& setter, const std::string& name, const Value& value) {
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
            setter.set(name, *n);
        } else {
            setter.set(name, std::get<std::string>(value));
        }
    }

    const std::vector<Value>& values_;
    // Index of the next unread value, shared by all nesting levels, so group members and the
    // fields after them stay in step.
    std::size_t next_ = 0;
};

// Built by name, every server message has exactly the bytes the positional codec writes for
// the same values: counts filled in from the entries, present and absent battle rounds, groups
// entry by entry.
TEST(MessageBuilder, EveryServerMessageMatchesTheCodec) {
    // Each pair is repeatCount, battleType. Types 1 and 4 are the two ends of the range that
    // carries a round, 0 leaves it out, and a repeat count of 0 gives empty lists.
    const SampleOptions variants[] = {{2, 1}, {0, 0}, {3, 4}};
    for (const MessageSpec& spec : Catalogue()) {
        if (spec.direction != Direction::ToClient) continue;
        for (const SampleOptions& options : variants) {
            const std::vector<Value> values = SampleValues(spec, options);
            MessageBuilder builder(spec.name);
            ByNameFiller(values).fill(spec, builder);
            auto built = builder.frame();
            ASSERT_TRUE(built) << spec.name << ": " << built.error;
            auto expected = EncodeFrame(spec.name, values);
            ASSERT_TRUE(expected) << expected.error;
            EXPECT_EQ(*built.value, *expected.value) << spec.name;
            // Asking for the payload after the frame also checks that building the frame does not
            // use up what was set.
            auto payload = builder.payload();
            ASSERT_TRUE(payload);
            EXPECT_EQ(*payload.value, *EncodePayload(spec.name, values).value) << spec.name;
        }
    }
}

// Each mistake an encoder can make is refused with a message that names the field.
TEST(MessageBuilder, MistakesAreRefusedByName) {
    // One misuse: build makes it on a builder for message, and error is a fragment that the
    // resulting text must contain.
    struct Case {
        const char* what;
        const char* message;
        std::function<void(MessageBuilder&)> build;
        const char* error;
    };
    const Case cases[] = {
        {"unknown message", "MSG_SC_NOSUCH", [](MessageBuilder&) {}, "unknown message"},
        {"misnamed field", "MSG_SC_HEROSTAR",
         [](MessageBuilder& b) { b.set("heroID", 3).set("stars", 2); }, "has no field 'stars'"},
        {"missing field", "MSG_SC_HEROSTAR", [](MessageBuilder& b) { b.set("heroID", 3); },
         "MSG_SC_HEROSTAR.star is not set"},
        {"text for an integer", "MSG_SC_HEROSTAR",
         [](MessageBuilder& b) { b.set("heroID", "3").set("star", 2); }, "not a text"},
        {"integer for a text", "MSG_SC_ACTORNAME", [](MessageBuilder& b) { b.set("name", 5); },
         "not an integer"},
        {"too large for its type", "MSG_SC_ACTORGOODS",
         [](MessageBuilder& b) { b.set("goodsID", 70000).set("goodsNum", 1); },
         "does not fit uint16"},
        {"set twice", "MSG_SC_ACTORMONEY",
         [](MessageBuilder& b) { b.set("money", 1).set("money", 2); }, "set twice"},
        {"single value for a repeated one", "MSG_SC_GUAJIHERO",
         [](MessageBuilder& b) { b.set("heroID", 1); }, "is repeated"},
        {"repeated values for a single one", "MSG_SC_ACTORMONEY",
         [](MessageBuilder& b) {
             b.setEach("money", {1, 2});
         },
         "is a single value"},
        {"texts for repeated integers", "MSG_SC_GUAJIHERO",
         [](MessageBuilder& b) {
             // Five texts match the five occurrences the field takes, so only their type is wrong.
             b.setEach("heroID", std::vector<std::string>{"1", "2", "3", "4", "5"});
         },
         "MSG_SC_GUAJIHERO.heroID is an int32, not a text"},
        {"too few occurrences", "MSG_SC_GUAJIHERO",
         [](MessageBuilder& b) {
             b.setEach("heroID", {1, 2, 3, 4});
         },
         "takes 5 values, got 4"},
        {"a count set by hand", "MSG_SC_PACKAGEINFO", [](MessageBuilder& b) { b.set("count", 1); },
         "is a count"},
        {"a group set as a value", "MSG_SC_PACKAGEINFO",
         [](MessageBuilder& b) { b.set("goods", 1); }, "is a group"},
        {"a value added as a group", "MSG_SC_ACTORMONEY", [](MessageBuilder& b) { b.add("money"); },
         "is not a group"},
        {"too many entries of a fixed group", "MSG_SC_PKSORTINFO",
         [](MessageBuilder& b) {
             // Each entry is complete with its five hero IDs; the fourth entry is the only thing
             // wrong.
             for (int i = 0; i < 4; ++i)
                 b.add("enemy").setEach("heroID", {1, 2, 3, 4, 5});
         },
         "takes 3 entries"},
        {"too few entries of a fixed group", "MSG_SC_MAILCONTENT",
         [](MessageBuilder& b) {
             // All the other fields are set, so the one entry given out of ten is the only gap
             // left to report.
             b.set("mailID", 1).set("title", "t").set("body", "b").set("footer", "f");
             for (const char* name : {"money", "diamond", "honor", "medal", "bossNum", "reserved"})
                 b.set(name, 0);
             b.add("goods").set("goodsID", 1).set("goodsNum", 1);
         },
         "MSG_SC_MAILCONTENT.goods has 1 of its 10 occurrences"},
        {"an entry's member missing", "MSG_SC_PACKAGEINFO",
         [](MessageBuilder& b) {
             // The first entry is complete and the second lacks goodsNum, so the error must point
             // at index 1, counted from zero.
             b.add("goods").set("goodsID", 1).set("goodsNum", 2);
             b.add("goods").set("goodsID", 3);
         },
         "MSG_SC_PACKAGEINFO.goods[1].goodsNum is not set"},
        {"an entry's member misnamed", "MSG_SC_PACKAGEINFO",
         [](MessageBuilder& b) { b.add("goods").set("goodsId", 1); },
         "MSG_SC_PACKAGEINFO.goods[0] has no field 'goodsId'"},
        {"a round for the idle battle", "MSG_SC_BATTLEROUND",
         [](MessageBuilder& b) { b.set("battleType", 0).set("round", 2); },
         "round is sent only when battleType is in 1..4"},
        {"no round for a challenge", "MSG_SC_BATTLEROUND",
         [](MessageBuilder& b) { b.set("battleType", 2); }, "MSG_SC_BATTLEROUND.round is not set"},
    };
    for (const Case& c : cases) {
        MessageBuilder builder(c.message);
        c.build(builder);
        // Some mistakes, such as a field never set, can only be judged once the message is
        // finished, so every case is taken as far as frame().
        auto frame = builder.frame();
        EXPECT_FALSE(frame) << c.what;
        EXPECT_NE(frame.error.find(c.error), std::string::npos)
            << c.what << ": the error is '" << frame.error << "'";
        // An error already known to the builder must open the frame's error. If the builder has
        // none, both sides are empty and the check passes.
        EXPECT_EQ(builder.error(), frame.error.substr(0, builder.error().size())) << c.what;
    }
}

// The first mistake is the one told; what follows it changes nothing.
TEST(MessageBuilder, KeepsTheFirstMistake) {
    MessageBuilder builder("MSG_SC_ACTORGOODS");
    // Two mistakes in a row: a misspelt name, then a text for an integer. Only the first may be
    // reported.
    builder.set("goodsId", 1).set("goodsID", "x").set("goodsNum", 2);
    EXPECT_EQ(builder.error(), "MSG_SC_ACTORGOODS has no field 'goodsId'");
    EXPECT_EQ(builder.frame().error, builder.error());
}

// An empty list still sends its count; a moved builder keeps what was set.
TEST(MessageBuilder, CountsComeFromTheEntries) {
    MessageBuilder empty("MSG_SC_PACKAGEINFO");
    auto none = DecodeFrame(*empty.frame().value);
    ASSERT_TRUE(none);
    // The single value is the count itself, with no entries after it.
    EXPECT_EQ(none.value->values, std::vector<Value>{std::int64_t{0}});

    MessageBuilder bag("MSG_SC_PACKAGEINFO");
    // The members are set in opposite orders in the two entries; the output below shows both in
    // the layout's order, ID before number.
    bag.add("goods").set("goodsNum", 4).set("goodsID", 901);
    bag.add("goods").set("goodsID", 902).set("goodsNum", 5);
    MessageBuilder moved(std::move(bag));
    // Added after the move, so the count of 3 spans entries made on both sides of it.
    moved.add("goods").set("goodsID", 903).set("goodsNum", 6);
    auto three = DecodeFrame(*moved.frame().value);
    ASSERT_TRUE(three);
    EXPECT_EQ(Format(*three.value), "MSG_SC_PACKAGEINFO 3 901 4 902 5 903 6");
}

}  // namespace
}  // namespace protocol
