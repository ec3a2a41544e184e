#pragma once
// A battle's stream encoded once: the start and every fighter's turn as the frames that go on
// the wire, written where the battle was simulated (on a worker), so that playing a turn on the
// game thread only copies its bytes into the session's output. The frames are laid out by the
// catalogue's layouts of the battle messages, written by position (protocol/FlatLayout): the
// same bytes BattleInitMessage and BattleActionMessages build, at a fraction of the work.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "server/BattleSim.h"

namespace server {

class BattleFrames {
public:
    // The battle's start at `round` and its turns. Throws when a value does not fit its field
    // or the catalogue's layout is not the one written here (a fault of this encoder).
    BattleFrames(int battleType, const BattleRecord& record, int round);

    // BattleInitMessage's frame.
    std::span<const std::uint8_t> init() const { return bytes(0); }
    // The frames of BattleActionMessages for turn i, one after another; for the challenge types
    // (1 to 4) led by BattleRoundMessage's frame when the turn begins a new round.
    std::span<const std::uint8_t> turn(std::size_t i) const { return bytes(i + 1); }
    std::size_t turns() const { return ends_.size() - 1; }

private:
    std::span<const std::uint8_t> bytes(std::size_t part) const;

    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> ends_;  // where the start and each turn end in bytes_
};

}  // namespace server
