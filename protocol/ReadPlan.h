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
};

struct ReadPlan {
    std::vector<PlanOp> ops;
    // Some count or key is a field that may go unread (the catalogue's checks allow none):
    // the kept values then start at 0.
    bool clearSlots = false;
};

ReadPlan CompileReadPlan(const MessageSpec& spec);
// The plan of a catalogue message, compiled once; nullptr for an unknown ID.
const ReadPlan* ReadPlanFor(std::int32_t id);

// Reads a payload (after its message ID) by the plan. The sink takes
//   void number(FieldType type, std::int64_t value);
//   void text(std::string_view value);   // a view into the payload: copy what is kept
//   void capped();   // a repetition asked for more entries than the bytes left can hold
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
                readRun(op, op.count);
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
                        // Entries of one run back to back are one longer run.
                        readRun(first, entries * first.count);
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

    void readRun(const PlanOp& op, std::int64_t count) {
        switch (op.type) {
            case FieldType::Int32:
                readNumbers<std::uint32_t, std::int32_t>(op, count);
                break;
            case FieldType::Uint16:
                readNumbers<std::uint16_t, std::uint16_t>(op, count);
                break;
            case FieldType::Uint8:
                readNumbers<std::uint8_t, std::uint8_t>(op, count);
                break;
            case FieldType::Int64:
                readNumbers<std::uint64_t, std::int64_t>(op, count);
                break;
            case FieldType::Text:
                for (std::int64_t k = 0; k < count; ++k)
                    sink_.text(reader_.readTextView(op.width));
                break;
            case FieldType::Group:
                break;
        }
    }

    // One loop per type, so the type is not tested again for each value of a run; `Wire` is
    // the bytes' unsigned type, `Value` how the field reads.
    template <typename Wire, typename Value>
    void readNumbers(const PlanOp& op, std::int64_t count) {
        if (op.slot < 0) {
            reader_.readRun<Wire>(count, [&](Wire wire) {
                sink_.number(op.type, static_cast<std::int64_t>(static_cast<Value>(wire)));
            });
            return;
        }
        std::int64_t* kept = slots_.data() + op.slot;
        reader_.readRun<Wire>(count, [&](Wire wire) {
            const auto value = static_cast<std::int64_t>(static_cast<Value>(wire));
            *kept++ = value;
            sink_.number(op.type, value);
        });
    }

    static std::size_t slot(const PlanOp& op) { return static_cast<std::size_t>(op.slot); }

    PacketReader& reader_;
    Sink& sink_;
    std::array<std::int64_t, kMaxTopLevelFields> slots_;
};

}  // namespace protocol
