#pragma once
// A message layout compiled for reading: the field tree flattened into a short list of runs
// ("28 x int32"), repetitions and presence tests, so that decoding a packet walks no names and
// no tree. Decoding through the catalogue runs on it.

#include <array>
#include <cstdint>
#include <vector>

#include "protocol/Catalogue.h"
#include "protocol/PacketReader.h"

namespace protocol {

struct PlanOp {
    enum class Kind : std::uint8_t { Run, Repeat, When };
    Kind kind = Kind::Run;
    FieldType type = FieldType::Int32;  // Run: the scalar type
    int width = 0;                      // Run: text width
    std::int64_t count = 1;             // Run: scalars in a row; Repeat: fixed entries
    int slot = -1;                      // Run: top-level slot of its first value (the
                                        // others in the slots after it), -1 when not kept;
                                        // Repeat: slot of the count; When: slot of the key
    std::int64_t min = 0, max = 0;      // When: the key's range
    std::size_t body = 0;               // Repeat, When: the ops that follow and belong to it
    std::size_t entrySize = 0;          // Repeat: bytes of one entry
    // Run: the stretch of runs it starts, up to the next repetition or presence test or the end
    // of its level (its own bytes and ops included), whose bounds are checked at once.
    std::size_t stretchBytes = 0;
    std::size_t stretchOps = 1;
};

struct ReadPlan {
    std::vector<PlanOp> ops;
    // Some count or key is a field that may go unread (the catalogue's checks allow none):
    // the kept values then start at 0.
    bool clearSlots = false;
};

ReadPlan CompileReadPlan(const MessageSpec& spec);

namespace detail {
// The plans of the catalogue's messages, held in place at their IDs (so that finding one is no
// load of a pointer), and which IDs have one; compiled on the first call.
struct ReadPlanTable {
    std::array<ReadPlan, static_cast<std::size_t>(kMaxMessageId) + 1> plans;
    std::array<bool, static_cast<std::size_t>(kMaxMessageId) + 1> known{};
};
const ReadPlanTable& ReadPlans();
}  // namespace detail

// The plan of a catalogue message, compiled once; nullptr for an unknown ID. Inline: it is
// looked up for every packet received.
inline const ReadPlan* ReadPlanFor(std::int32_t id) {
    static const detail::ReadPlanTable& table = detail::ReadPlans();
    if (id < 0 || id > kMaxMessageId) return nullptr;
    const auto at = static_cast<std::size_t>(id);
    return table.known[at] ? &table.plans[at] : nullptr;
}

// Reads a payload (after its message ID) by the plan. The sink takes
//   void number(FieldType type, std::int64_t value);
//   void text(std::string_view value);   // a view into the payload: copy what is kept
//   void capped();   // a repetition asked for more entries than the bytes left can hold
// A stretch of runs that the bytes left can hold is read with one bounds check; one they
// cannot is read field by field, each read that does not fit yielding 0 or an empty text.
template <typename Sink>
class PlanRunner {
public:
    PlanRunner(PacketReader& reader, Sink& sink) : reader_(reader), sink_(sink) {}

    void run(const ReadPlan& plan) {
        // A count or key is always read before it is used, so the slots need no clearing
        // (a packet is read in less time than clearing them all would take).
        if (plan.clearSlots) slots_.fill(0);
        run(plan.ops.data(), plan.ops.size());
    }

private:
    void run(const PlanOp* ops, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const PlanOp& op = ops[i];
            // Most ops are runs: straight to the type's loop.
            if (op.kind == PlanOp::Kind::Run) {
                if (const std::uint8_t* at = reader_.takeWhole(op.stretchBytes)) {
                    for (std::size_t k = 0; k < op.stretchOps; ++k)
                        at = readRunAt(ops[i + k], ops[i + k].count, at);
                    i += op.stretchOps - 1;
                } else {
                    readRun(op, op.count);
                }
                continue;
            }
            switch (op.kind) {
                case PlanOp::Kind::Run:
                    break;
                case PlanOp::Kind::Repeat: {
                    std::int64_t entries = op.slot >= 0 ? slots_[slot(op)] : op.count;
                    if (entries < 0) entries = 0;
                    auto fit = static_cast<std::int64_t>(reader_.remaining() / op.entrySize);
                    if (entries > fit) {
                        sink_.capped();
                        entries = fit;
                    }
                    const PlanOp& first = ops[i + 1];
                    if (op.body == 1 && first.kind == PlanOp::Kind::Run) {
                        // Entries of one run back to back are one longer run, and they fit
                        // (the body's one run is its whole stretch).
                        const auto values = entries * first.count;
                        const std::uint8_t* at = reader_.takeWhole(
                            static_cast<std::size_t>(entries) * first.stretchBytes);
                        if (at) {
                            readRunAt(first, values, at);
                        } else {
                            readRun(first, values);
                        }
                    } else {
                        for (std::int64_t e = 0; e < entries; ++e)
                            run(ops + i + 1, op.body);
                    }
                    i += op.body;
                    break;
                }
                case PlanOp::Kind::When: {
                    std::int64_t key = slots_[slot(op)];
                    if (key >= op.min && key <= op.max) run(ops + i + 1, op.body);
                    i += op.body;
                    break;
                }
            }
        }
    }

    // `count` values of the run's type from `at`, which holds them all; returns the byte after.
    [[gnu::always_inline]] const std::uint8_t* readRunAt(const PlanOp& op, std::int64_t count,
                                                         const std::uint8_t* at) {
        switch (op.type) {
            case FieldType::Int32:
                return numbersAt<FieldType::Int32, std::uint32_t, std::int32_t>(op, count, at);
            case FieldType::Uint16:
                return numbersAt<FieldType::Uint16, std::uint16_t, std::uint16_t>(op, count, at);
            case FieldType::Uint8:
                return numbersAt<FieldType::Uint8, std::uint8_t, std::uint8_t>(op, count, at);
            case FieldType::Int64:
                return numbersAt<FieldType::Int64, std::uint64_t, std::int64_t>(op, count, at);
            case FieldType::Text:
                return textsAt(op, count, at);
            case FieldType::Group:
                break;
        }
        return at;
    }

    // Out of line: the search for a text's end may call memchr, and the registers that call
    // needs saved would otherwise be saved around every run of numbers too.
    [[gnu::noinline]] const std::uint8_t* textsAt(const PlanOp& op, std::int64_t count,
                                                  const std::uint8_t* at) {
        const auto width = static_cast<std::size_t>(op.width > 0 ? op.width : 0);
        for (std::int64_t k = 0; k < count; ++k, at += width)
            sink_.text(width ? TextOfField(at, width) : std::string_view());
        return at;
    }

    // One loop per type, so the type is not tested again for each value of a run; `Wire` is
    // the bytes' unsigned type, `Value` how the field reads.
    template <FieldType kType, typename Wire, typename Value>
    const std::uint8_t* numbersAt(const PlanOp& op, std::int64_t count, const std::uint8_t* at) {
        if (op.slot < 0) {
            for (std::int64_t k = 0; k < count; ++k, at += sizeof(Wire)) {
                sink_.number(kType, static_cast<std::int64_t>(
                                        static_cast<Value>(LoadLittleEndian<Wire>(at))));
            }
            return at;
        }
        std::int64_t* kept = slots_.data() + op.slot;
        for (std::int64_t k = 0; k < count; ++k, at += sizeof(Wire)) {
            const auto value =
                static_cast<std::int64_t>(static_cast<Value>(LoadLittleEndian<Wire>(at)));
            *kept++ = value;
            sink_.number(kType, value);
        }
        return at;
    }

    // The same, for a run the bytes left may not hold: each read checks its own bounds.
    void readRun(const PlanOp& op, std::int64_t count) {
        switch (op.type) {
            case FieldType::Int32:
                readNumbers<FieldType::Int32, std::uint32_t, std::int32_t>(op, count);
                break;
            case FieldType::Uint16:
                readNumbers<FieldType::Uint16, std::uint16_t, std::uint16_t>(op, count);
                break;
            case FieldType::Uint8:
                readNumbers<FieldType::Uint8, std::uint8_t, std::uint8_t>(op, count);
                break;
            case FieldType::Int64:
                readNumbers<FieldType::Int64, std::uint64_t, std::int64_t>(op, count);
                break;
            case FieldType::Text:
                for (std::int64_t k = 0; k < count; ++k)
                    sink_.text(reader_.readTextView(op.width));
                break;
            case FieldType::Group:
                break;
        }
    }

    template <FieldType kType, typename Wire, typename Value>
    void readNumbers(const PlanOp& op, std::int64_t count) {
        if (op.slot < 0) {
            reader_.readRun<Wire>(count, [&](Wire wire) {
                sink_.number(kType, static_cast<std::int64_t>(static_cast<Value>(wire)));
            });
            return;
        }
        std::int64_t* kept = slots_.data() + op.slot;
        reader_.readRun<Wire>(count, [&](Wire wire) {
            const auto value = static_cast<std::int64_t>(static_cast<Value>(wire));
            *kept++ = value;
            sink_.number(kType, value);
        });
    }

    static std::size_t slot(const PlanOp& op) { return static_cast<std::size_t>(op.slot); }

    PacketReader& reader_;
    Sink& sink_;
    std::array<std::int64_t, kMaxTopLevelFields> slots_;
};

}  // namespace protocol
