#pragma once
// A battle's stream encoded once: the start and every fighter's turn as the frames that go on
// the wire, built through the catalogue where the battle was simulated (on a worker), so that
// playing a turn on the game thread only copies its bytes into the session's output.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "server/BattleSim.h"

namespace server {

class BattleFrames {
public:
    // The battle's start at `round` and its turns. Throws std::runtime_error when a message
    // does not encode (a fault of its encoder).
    BattleFrames(int battleType, const BattleRecord& record, int round);

    // BattleInitMessage's frame.
    std::span<const std::uint8_t> init() const { return bytes(0); }
    // The frames of BattleActionMessages for turn i, one after another.
    std::span<const std::uint8_t> turn(std::size_t i) const { return bytes(i + 1); }
    std::size_t turns() const { return ends_.size() - 1; }

private:
    void append(const protocol::MessageBuilder& message);
    std::span<const std::uint8_t> bytes(std::size_t part) const;

    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> ends_;  // where the start and each turn end in bytes_
};

}  // namespace server
