#include "protocol/ReadPlan.h"

#include <memory>

namespace protocol {

namespace {

// True when a count or key refers to a field whose value may not be read before it is used:
// one that is not a single, unconditional integer of the top level.
bool MayUseAnUnreadSlot(const MessageSpec& spec) {
    auto alwaysRead = [&spec](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= spec.fields.size()) return false;
        const Field& field = spec.fields[static_cast<std::size_t>(index)];
        return field.count == 1 && field.countIndex < 0 && field.whenIndex < 0 &&
               field.type != FieldType::Text && field.type != FieldType::Group;
    };
    for (const Field& field : spec.fields) {
        if (field.countIndex >= 0 && !alwaysRead(field.countIndex)) return true;
        if (field.whenIndex >= 0 && !alwaysRead(field.whenIndex)) return true;
    }
    return false;
}

class PlanCompiler {
public:
    ReadPlan compile(const MessageSpec& spec) {
        for (std::size_t i = 0; i < spec.fields.size(); ++i) {
            addField(spec.fields[i], static_cast<int>(i));
        }
        plan_.clearSlots = MayUseAnUnreadSlot(spec);
        markStretches();
        return std::move(plan_);
    }

private:
    static std::size_t RunBytes(const PlanOp& op) {
        return ScalarSize(op.type, op.width) * static_cast<std::size_t>(op.count);
    }

    // Each run learns the stretch it starts: the runs after it up to the next repetition or
    // presence test, or the end of the body it is in.
    void markStretches() {
        std::vector<PlanOp>& ops = plan_.ops;
        std::vector<bool> endsBody(ops.size(), false);
        for (std::size_t at = 0; at < ops.size(); ++at) {
            if (ops[at].kind != PlanOp::Kind::Run && ops[at].body > 0)
                endsBody[at + ops[at].body] = true;
        }
        for (std::size_t i = ops.size(); i-- > 0;) {
            PlanOp& op = ops[i];
            if (op.kind != PlanOp::Kind::Run) continue;
            op.stretchBytes = RunBytes(op);
            op.stretchOps = 1;
            const bool joined =
                i + 1 < ops.size() && !endsBody[i] && ops[i + 1].kind == PlanOp::Kind::Run;
            if (joined) {
                op.stretchBytes += ops[i + 1].stretchBytes;
                op.stretchOps += ops[i + 1].stretchOps;
            }
        }
    }

    // topIndex: position among the top-level fields, -1 inside a group.
    void addField(const Field& field, int topIndex) {
        std::size_t when = 0;
        if (field.whenIndex >= 0) {
            PlanOp op;
            op.kind = PlanOp::Kind::When;
            op.slot = field.whenIndex;
            op.min = field.whenMin;
            op.max = field.whenMax;
            when = open(op);
        }
        if (field.countIndex >= 0) {
            PlanOp op;
            op.kind = PlanOp::Kind::Repeat;
            op.slot = field.countIndex;
            op.entrySize = std::max<std::size_t>(field.wireSize(), 1);
            std::size_t repeat = open(op);
            addOccurrence(field, -1);
            close(repeat);
        } else {
            // Fixed repetitions are unrolled; neighbouring scalars of one type merge into runs.
            bool single = field.count == 1;
            if (field.type != FieldType::Group) {
                addScalars(field.type, field.width, field.count, single ? topIndex : -1);
            } else {
                for (int i = 0; i < field.count; ++i)
                    addOccurrence(field, -1);
            }
        }
        if (field.whenIndex >= 0) close(when);
    }

    void addOccurrence(const Field& field, int topIndex) {
        if (field.type == FieldType::Group) {
            for (const Field& member : field.members)
                addField(member, -1);
        } else {
            addScalars(field.type, field.width, 1, topIndex);
        }
    }

    void addScalars(FieldType type, int width, std::int64_t count, int slot) {
        bool keep = slot >= 0 && type != FieldType::Text;
        if (plan_.ops.size() > barrier_) {
            PlanOp& last = plan_.ops.back();
            const bool sameScalar =
                last.kind == PlanOp::Kind::Run && last.type == type && last.width == width;
            // Kept values merge only with the top-level fields right before them, so that the
            // run's values still fill the slots from its first one on.
            const bool joins =
                keep ? last.slot >= 0 && last.slot + last.count == slot : last.slot < 0;
            if (sameScalar && joins) {
                last.count += count;
                return;
            }
        }
        PlanOp op;
        op.type = type;
        op.width = width;
        op.count = count;
        op.slot = keep ? slot : -1;
        plan_.ops.push_back(op);
    }

    std::size_t open(const PlanOp& op) {
        plan_.ops.push_back(op);
        barrier_ = plan_.ops.size();
        return plan_.ops.size() - 1;
    }

    void close(std::size_t at) {
        plan_.ops[at].body = plan_.ops.size() - at - 1;
        barrier_ = plan_.ops.size();  // nothing after the body may merge into it
    }

    ReadPlan plan_;
    std::size_t barrier_ = 0;
};

}  // namespace

ReadPlan CompileReadPlan(const MessageSpec& spec) {
    return PlanCompiler().compile(spec);
}

namespace detail {

const ReadPlanTable& ReadPlans() {
    static const auto table = [] {
        auto all = std::make_unique<ReadPlanTable>();
        for (const MessageSpec& message : Catalogue()) {
            const auto at = static_cast<std::size_t>(message.id);
            all->plans[at] = CompileReadPlan(message);
            all->known[at] = true;
        }
        return all;
    }();
    return *table;
}

}  // namespace detail

}  // namespace protocol
