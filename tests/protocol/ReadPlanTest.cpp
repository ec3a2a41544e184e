#include "protocol/ReadPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "protocol/Codec.h"
#include "protocol/PacketWriter.h"
#include "tests/protocol/SampleValues.h"

namespace protocol {
namespace {

// Everything a plan hands its sink, in order.
struct Recorder {
    std::vector<std::string> seen;
    void number(FieldType, std::int64_t value) { seen.push_back(std::to_string(value)); }
    void text(std::string_view value) { seen.push_back("'" + std::string(value) + "'"); }
    void capped() { seen.push_back("capped"); }
};

Field Scalar(std::string name, FieldType type = FieldType::Int32) {
    Field field;
    field.name = std::move(name);
    field.type = type;
    return field;
}

// first, count, kind: three top-level integers read as one run; then `count` entries of two
// uint16 (one run of 2 x count values), then a text present only for kind 1 to 2.
MessageSpec Layout() {
    MessageSpec spec;
    spec.name = "MSG_TEST";
    spec.fields = {Scalar("first"), Scalar("count"), Scalar("kind")};
    Field entry;
    entry.name = "entries";
    entry.type = FieldType::Group;
    entry.countField = "count";
    entry.members = {Scalar("id", FieldType::Uint16), Scalar("num", FieldType::Uint16)};
    spec.fields.push_back(entry);
    Field note = Scalar("note", FieldType::Text);
    note.width = 8;
    note.whenField = "kind";
    note.whenMin = 1;
    note.whenMax = 2;
    spec.fields.push_back(note);
    ResolveReferences(spec);
    return spec;
}

std::vector<std::string> Read(const std::vector<std::uint8_t>& bytes) {
    static const ReadPlan plan = CompileReadPlan(Layout());
    PacketReader reader(bytes);
    Recorder recorder;
    PlanRunner<Recorder> runner(reader, recorder);
    runner.run(plan);
    return recorder.seen;
}

// The count and the key lie inside a merged run and still steer what follows; a count the
// bytes cannot hold is capped, and a packet cut short reads as zeros.
TEST(ReadPlan, MergedRunsKeepTheirCountsAndKeys) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> head;  // first, count, kind
        int entries;                     // entries written
        bool note;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"two entries and the note",
         {7, 2, 1},
         2,
         true,
         {"7", "2", "1", "10", "11", "20", "21", "'hi'"}},
        {"no note for kind 3", {7, 1, 3}, 1, false, {"7", "1", "3", "10", "11"}},
        {"negative count", {7, -4, 0}, 0, false, {"7", "-4", "0"}},
        {"count beyond the bytes",
         {7, 1000, 0},
         1,
         false,
         {"7", "1000", "0", "capped", "10", "11"}},
        {"cut inside the head", {7}, 0, false, {"7", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacketWriter writer;
        for (std::int32_t value : c.head)
            writer.writeInt32(value);
        for (int e = 0; e < c.entries; ++e) {
            writer.writeUint16(static_cast<std::uint16_t>(10 * (e + 1)));
            writer.writeUint16(static_cast<std::uint16_t>(10 * (e + 1) + 1));
        }
        if (c.note) writer.writeText("hi", 8);
        EXPECT_EQ(Read(writer.bytes()), c.expected);
    }
}

// The catalogue's layout read one field at a time, each read checking its own bounds: what a
// plan must hand its sink for any bytes.
class FieldByField {
public:
    FieldByField(PacketReader& reader, Recorder& recorder) : reader_(reader), out_(recorder) {}

    void read(const MessageSpec& spec) {
        for (std::size_t i = 0; i < spec.fields.size(); ++i)
            readField(spec.fields[i], static_cast<int>(i));
    }

private:
    void readField(const Field& field, int topIndex) {
        if (field.whenIndex >= 0) {
            const std::int64_t key = top_[static_cast<std::size_t>(field.whenIndex)];
            if (key < field.whenMin || key > field.whenMax) return;
        }
        std::int64_t times = field.count;
        if (field.countIndex >= 0) {
            times = std::max<std::int64_t>(top_[static_cast<std::size_t>(field.countIndex)], 0);
            const auto fit = static_cast<std::int64_t>(reader_.remaining() /
                                                       std::max<std::size_t>(field.wireSize(), 1));
            if (times > fit) {
                out_.capped();
                times = fit;
            }
        }
        for (std::int64_t t = 0; t < times; ++t) {
            if (field.type == FieldType::Group) {
                for (const Field& member : field.members)
                    readField(member, -1);
                continue;
            }
            const std::int64_t value = readScalar(field);
            if (topIndex >= 0) top_[static_cast<std::size_t>(topIndex)] = value;
        }
    }

    std::int64_t readScalar(const Field& field) {
        std::int64_t value = 0;
        switch (field.type) {
            case FieldType::Int32:
                value = reader_.readInt32();
                break;
            case FieldType::Uint16:
                value = reader_.readUint16();
                break;
            case FieldType::Uint8:
                value = reader_.readUint8();
                break;
            case FieldType::Int64:
                value = reader_.readInt64();
                break;
            case FieldType::Text:
                out_.text(reader_.readTextView(field.width));
                return 0;
            case FieldType::Group:
                return 0;
        }
        out_.number(field.type, value);
        return value;
    }

    PacketReader& reader_;
    Recorder& out_;
    std::array<std::int64_t, kMaxTopLevelFields> top_{};
};

struct Reading {
    std::vector<std::string> seen;
    std::size_t position = 0;
    bool overrun = false;
    bool operator==(const Reading&) const = default;
};

// Every message of the catalogue, cut at every length, reads through its plan exactly as field
// by field: the same values, the same place reached, the same overrun.
TEST(ReadPlan, EveryMessageCutAnywhereReadsAsFieldByField) {
    for (const MessageSpec& spec : Catalogue()) {
        const ReadPlan* plan = ReadPlanFor(spec.id);
        ASSERT_NE(plan, nullptr) << spec.name;
        for (std::int64_t repeatCount : {2, 40}) {
            auto payload = EncodePayload(spec.name, testing::SampleValues(spec, {repeatCount, 1}));
            ASSERT_TRUE(payload) << spec.name << ": " << payload.error;
            const std::span<const std::uint8_t> whole(*payload.value);
            for (std::size_t cut = 4; cut <= whole.size(); ++cut) {
                const auto bytes = whole.subspan(4, cut - 4);
                auto readWith = [bytes](const auto& read) {
                    PacketReader reader(bytes);
                    Recorder recorder;
                    read(reader, recorder);
                    return Reading{recorder.seen, reader.position(), reader.overrun()};
                };
                const Reading planned = readWith([plan](PacketReader& reader, Recorder& out) {
                    PlanRunner<Recorder>(reader, out).run(*plan);
                });
                const Reading expected = readWith([&spec](PacketReader& reader, Recorder& out) {
                    FieldByField(reader, out).read(spec);
                });
                ASSERT_EQ(planned, expected) << spec.name << " cut to " << cut << " bytes";
            }
        }
    }
}

TEST(ReadPlan, NeighbouringFieldsBecomeFewRuns) {
    const ReadPlan plan = CompileReadPlan(Layout());
    // The head, the repetition with its one run, the condition with its text.
    ASSERT_EQ(plan.ops.size(), 5u);
    EXPECT_EQ(plan.ops[0].count, 3);
    EXPECT_EQ(plan.ops[0].slot, 0);
    EXPECT_EQ(plan.ops[1].kind, PlanOp::Kind::Repeat);
    EXPECT_EQ(plan.ops[2].count, 2);
    EXPECT_FALSE(plan.clearSlots);
}

}  // namespace
}  // namespace protocol
