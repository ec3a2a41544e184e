#include "server/BattleFrames.h"

#include <array>
#include <stdexcept>

#include "protocol/FlatLayout.h"
#include "protocol/PacketWriter.h"
#include "server/Messages.h"

namespace server {
namespace {

using protocol::FlatLayout;

// The layouts, checked against the catalogue the first time a battle is encoded.
struct BattleLayouts {
    FlatLayout init{"MSG_SC_BATTLEINIT",
                    {"battleType", "fighterID", "maxHP", "curHP", "power", "round"}};
    FlatLayout skill{"MSG_SC_BATTLESKILL", {"battleType", "pos", "skillID"}};
    FlatLayout hp{"MSG_SC_BATTLEHP",
                  {"battleType", "target", "change", "hp", "isCrit", "isMiss", "source"}};
    FlatLayout pow{"MSG_SC_BATTLEPOW", {"battleType", "pos", "power"}};
    FlatLayout buff{"MSG_SC_BATTLEBUFF", {"battleType", "pos", "buffID"}};
};

const BattleLayouts& Layouts() {
    static const BattleLayouts layouts;
    return layouts;
}

// Bytes of a typical turn's frames, so that the buffer seldom grows.
constexpr std::size_t kTurnBytesGuess = 160;

void WriteInit(protocol::PacketWriter& out, int battleType, const BattleRecord& record, int round) {
    std::array<std::int64_t, 2 + 4 * kBattlePositions> values{};
    std::size_t at = 0;
    values[at++] = battleType;
    for (const auto* column : {&record.ids, &record.maxHP, &record.curHP, &record.power}) {
        for (int value : *column)
            values[at++] = value;
    }
    values[at++] = round;
    Layouts().init.appendFrame(out, values);
}

void WriteEvent(protocol::PacketWriter& out, int battleType, const BattleEvent& event) {
    const BattleLayouts& layouts = Layouts();
    if (const auto* e = std::get_if<SkillEvent>(&event)) {
        layouts.skill.appendFrame(out, {battleType, e->pos, e->skillID});
    } else if (const auto* e = std::get_if<HpEvent>(&event)) {
        layouts.hp.appendFrame(out, {battleType, e->target, e->change, e->hp, e->crit ? 1 : 0,
                                     e->miss ? 1 : 0, e->source});
    } else if (const auto* e = std::get_if<PowEvent>(&event)) {
        layouts.pow.appendFrame(out, {battleType, e->pos, e->power});
    } else if (const auto* e = std::get_if<BuffEvent>(&event)) {
        std::array<std::int64_t, 2 + kEffectSlots> values{battleType, e->pos};
        for (std::size_t k = 0; k < e->effects.size(); ++k)
            values[2 + k] = e->effects[k];
        layouts.buff.appendFrame(out, values);
    }
}

// The round message matters only to the challenge battle screens; an idle battle sends none.
bool CountsRounds(int battleType) {
    return battleType >= 1 && battleType <= 4;
}

// The round message's round is read only for the challenge types, so its layout is not one of
// plain integers: it goes through its builder, once per new round.
void WriteRound(protocol::PacketWriter& out, int battleType, int round) {
    auto frame = BattleRoundMessage(battleType, round).frame();
    if (!frame) throw std::invalid_argument("MSG_SC_BATTLEROUND: " + frame.error);
    out.writeBytes(*frame.value);
}

}  // namespace

BattleFrames::BattleFrames(int battleType, const BattleRecord& record, int round) {
    protocol::PacketWriter out;
    out.reserve(kTurnBytesGuess * (record.actions.size() + 1));
    ends_.reserve(record.actions.size() + 1);
    WriteInit(out, battleType, record, round);
    ends_.push_back(out.bytes().size());
    for (const BattleAction& action : record.actions) {
        if (CountsRounds(battleType) && action.round != round) {
            round = action.round;
            WriteRound(out, battleType, round);
        }
        for (const BattleEvent& event : action.events)
            WriteEvent(out, battleType, event);
        ends_.push_back(out.bytes().size());
    }
    bytes_ = out.take();
}

std::span<const std::uint8_t> BattleFrames::bytes(std::size_t part) const {
    std::size_t begin = part == 0 ? 0 : ends_[part - 1];
    return std::span<const std::uint8_t>(bytes_).subspan(begin, ends_[part] - begin);
}

}  // namespace server
