#pragma once
// The message catalogue: every request and server message with its fields in wire order. It is
// the one description of the layouts; the encoders, decoders, the server and the tools all walk
// it.
//
// A field is a scalar (int32, uint16, uint8, int64, text[n]) or a group of fields. Any field may
// repeat:
//   - a fixed number of times (`count`), e.g. five hero IDs;
//   - as many times as an earlier top-level integer field says (`countField`), e.g. the N bag
//     entries after the count N. A negative count means no entries.
// A field may also be present only when an earlier top-level integer field lies in a range
// (`whenField` in [whenMin, whenMax]), e.g. the battle round after the battle type.
// Repetitions of a group run entry by entry: for 3 x (5 x int32 heroID) the wire holds the five
// heroes of the first entry, then those of the second, and so on.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

enum class FieldType : std::uint8_t { Int32, Uint16, Uint8, Int64, Text, Group };

enum class Direction : std::uint8_t { ToServer, ToClient };

struct Field {
    std::string name;
    FieldType type = FieldType::Int32;
    int width = 0;           // bytes of a text field
    int count = 1;           // fixed repetition
    std::string countField;  // repetition taken from an earlier field, when not empty
    std::string whenField;   // present only when this earlier field is in [whenMin, whenMax]
    std::int64_t whenMin = 0;
    std::int64_t whenMax = 0;
    std::vector<Field> members;  // the fields of a group
    // Positions of countField and whenField among the message's top-level fields (-1: none);
    // filled in by ResolveReferences.
    int countIndex = -1;
    int whenIndex = -1;

    // Bytes of one occurrence (a group: the sum of its members, each with its repetition).
    std::size_t wireSize() const;
    // "int32", "text[32]", "5*int32", "count*(uint16 goodsID, uint16 goodsNum)",
    // "[battleType=1..4]int32", ...
    std::string typeText() const;
};

struct MessageSpec {
    Direction direction = Direction::ToClient;
    std::int32_t id = 0;
    std::string name;
    std::vector<Field> fields;
};

// The highest message ID the catalogue may use.
inline constexpr std::int32_t kMaxMessageId = 511;
// The most top-level fields a message may have.
inline constexpr std::size_t kMaxTopLevelFields = 32;

// Every message, requests first, each direction in ID order.
const std::vector<MessageSpec>& Catalogue();
const MessageSpec* FindMessage(std::int32_t id);
const MessageSpec* FindMessage(std::string_view name);
// A decimal ID or a message name.
const MessageSpec* FindMessageByNameOrId(std::string_view nameOrId);

// Wire bytes of one scalar of the type (0 for a group).
std::size_t ScalarSize(FieldType type, int width);
std::string_view TypeName(FieldType type);

// Fills in countIndex and whenIndex from the field names.
void ResolveReferences(MessageSpec& message);

// Checks that every count and presence field names an earlier top-level integer field and that
// widths and counts are sane; returns a description of the first problem.
std::optional<std::string> ValidateCatalogue(std::span<const MessageSpec> messages);

}  // namespace protocol
