#pragma once
// Catalogue-driven encoding and decoding of whole messages into a generic value: the message
// name, its ID and its field values in wire order, repetitions flattened.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace protocol {

// A field value: every integer type travels as int64_t, texts as std::string.
using Value = std::variant<std::int64_t, std::string>;

struct Message {
    std::string name;
    std::int32_t id = 0;
    std::vector<Value> values;  // wire order, repetitions flattened
    // Set by decoding: the packet ended before the layout did (the missing fields read as 0 or
    // ""), and bytes were left over after it.
    bool truncated = false;
    std::size_t trailingBytes = 0;

    bool operator==(const Message&) const = default;
};

// The outcome of Encode or Decode: a value, or an error message for the user.
template <typename T>
struct Result {
    std::optional<T> value;
    std::string error;

    explicit operator bool() const { return value.has_value(); }
};

// Encodes a message payload (ID and fields, no frame length) from its field values.
Result<std::vector<std::uint8_t>> EncodePayload(std::string_view nameOrId,
                                                const std::vector<Value>& values);
// The same with the frame length in front.
Result<std::vector<std::uint8_t>> EncodeFrame(std::string_view nameOrId,
                                              const std::vector<Value>& values);
// Decodes a payload (ID and fields) through the catalogue.
Result<Message> DecodePayload(std::span<const std::uint8_t> payload);
// Decodes exactly one whole frame (length and payload).
Result<Message> DecodeFrame(std::span<const std::uint8_t> frame);

// Field values from their text form (the scenario runner's and the tool's arguments): integers
// in decimal, texts as they stand.
Result<std::vector<Value>> ParseValues(std::string_view nameOrId,
                                       const std::vector<std::string>& args);

// The name of each value of the message, in the same order: "heroID", "heroID[2]",
// "goods[1].goodsNum", ...
std::vector<std::string> ValueNames(const Message& message);

// One line: "NAME v1 v2 ...", texts quoted.
std::string Format(const Message& message);
// One line with the value names: "NAME goodsID=5 goodsNum=2".
std::string FormatNamed(const Message& message);

}  // namespace protocol
