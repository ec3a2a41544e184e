#include "server/BattleFrames.h"

#include <stdexcept>

namespace server {

BattleFrames::BattleFrames(int battleType, const BattleRecord& record, int round) {
    ends_.reserve(record.actions.size() + 1);
    append(BattleInitMessage(battleType, record, round));
    ends_.push_back(bytes_.size());
    for (const BattleAction& action : record.actions) {
        for (const auto& message : BattleActionMessages(battleType, action))
            append(message);
        ends_.push_back(bytes_.size());
    }
}

void BattleFrames::append(const protocol::MessageBuilder& message) {
    auto frame = message.frame();
    if (!frame) throw std::runtime_error("cannot encode " + message.name() + ": " + frame.error);
    bytes_.insert(bytes_.end(), frame.value->begin(), frame.value->end());
}

std::span<const std::uint8_t> BattleFrames::bytes(std::size_t part) const {
    std::size_t begin = part == 0 ? 0 : ends_[part - 1];
    return std::span<const std::uint8_t>(bytes_).subspan(begin, ends_[part] - begin);
}

}  // namespace server
