// A battle's stream encoded once: its start and each turn hold exactly the frames their
// messages encode to, turn by turn, so a turn played from the bytes is the turn the catalogue
// builds (nothing of the neighbouring turns, nothing lost from a turn without events).

#include <gtest/gtest.h>

#include "server/BattleFrames.h"
#include "server/Messages.h"

namespace {

using server::BattleAction;

std::vector<std::uint8_t> Frames(const std::vector<protocol::MessageBuilder>& messages) {
    std::vector<std::uint8_t> bytes;
    for (const auto& message : messages) {
        auto frame = message.frame();
        EXPECT_TRUE(frame) << message.name() << ": " << frame.error;
        if (frame) bytes.insert(bytes.end(), frame.value->begin(), frame.value->end());
    }
    return bytes;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> span) {
    return {span.begin(), span.end()};
}

server::BattleRecord ThreeTurnsOverTwoRounds() {
    server::BattleRecord record;
    record.ids = {101, 201, 102, 0, 0, 0, 0, 0, 0, 0};
    record.maxHP = {500, 300, 400, 0, 0, 0, 0, 0, 0, 0};
    record.curHP = record.maxHP;
    record.actions = {
        BattleAction{1,
                     {server::SkillEvent{0, 41}, server::HpEvent{1, -120, 180, true, false, 0},
                      server::PowEvent{0, 25}}},
        BattleAction{1, {}},
        BattleAction{2,
                     {server::BuffEvent{2, {26, 0, 0, 0, 0, 0, 0, 0}},
                      server::HpEvent{1, 0, 180, false, true, 2}}},
    };
    return record;
}

TEST(BattleFramesTest, EachTurnHoldsTheFramesOfItsOwnMessages) {
    const server::BattleRecord record = ThreeTurnsOverTwoRounds();
    const server::BattleFrames frames(3, record, 2);

    EXPECT_EQ(Bytes(frames.init()), *server::BattleInitMessage(3, record, 2).frame().value);
    ASSERT_EQ(frames.turns(), record.actions.size());
    // The battle starts at round 2: the first turn (round 1) and the last (round 2) begin a new
    // round, the second does not.
    const std::vector<int> newRound = {1, 0, 2};
    for (std::size_t i = 0; i < record.actions.size(); ++i) {
        std::vector<protocol::MessageBuilder> expected;
        if (newRound[i] > 0) expected.push_back(server::BattleRoundMessage(3, newRound[i]));
        for (auto& message : server::BattleActionMessages(3, record.actions[i]))
            expected.push_back(std::move(message));
        EXPECT_EQ(Bytes(frames.turn(i)), Frames(expected)) << "turn " << i;
    }
}

// An idle battle (type 0) sends no round messages: its screen has no round counter.
TEST(BattleFramesTest, AnIdleBattleSendsNoRoundMessages) {
    const server::BattleRecord record = ThreeTurnsOverTwoRounds();
    const server::BattleFrames frames(0, record, 1);
    for (std::size_t i = 0; i < record.actions.size(); ++i) {
        EXPECT_EQ(Bytes(frames.turn(i)), Frames(server::BattleActionMessages(0, record.actions[i])))
            << "turn " << i;
    }
}

}  // namespace
