#pragma once
// A message made only of integers, each field a fixed number of them (no texts, groups, counts
// or conditions), written by position. The catalogue's layout is checked once, when the layout
// is made, so that writing a frame is a run of number writes with no name lookup and no
// allocation: for the messages a stream sends thousands of times a second.
//
//   static const FlatLayout kPow("MSG_SC_BATTLEPOW", {"battleType", "pos", "power"});
//   kPow.appendFrame(writer, {type, pos, power});
//
// The bytes are those MessageBuilder writes for the same values.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Catalogue.h"
#include "protocol/PacketWriter.h"

namespace protocol {

class FlatLayout {
public:
    // Throws std::invalid_argument when the catalogue has no such message, when its fields are
    // not `fields` in that order, or when one of them is not a fixed run of integers.
    FlatLayout(std::string_view message, std::span<const std::string_view> fields);
    FlatLayout(std::string_view message, std::initializer_list<std::string_view> fields)
        : FlatLayout(message, std::span<const std::string_view>(fields.begin(), fields.size())) {}

    // The values one frame takes, repetitions one after another in wire order.
    std::size_t values() const { return types_.size(); }

    // Appends the whole frame (length, message ID, values). Throws std::invalid_argument when
    // the number of values is wrong or a value does not fit its field; nothing is appended then.
    void appendFrame(PacketWriter& writer, std::span<const std::int64_t> values) const;
    void appendFrame(PacketWriter& writer, std::initializer_list<std::int64_t> values) const {
        appendFrame(writer, std::span<const std::int64_t>(values.begin(), values.size()));
    }

private:
    const MessageSpec* spec_ = nullptr;
    std::vector<FieldType> types_;      // the type of each value
    std::vector<std::size_t> fieldOf_;  // the field each value belongs to (for errors)
    std::size_t payloadBytes_ = 0;      // message ID and values
};

}  // namespace protocol
