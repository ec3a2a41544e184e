/*
 * Checks, describes and writes one scalar according to its field type. FitsType has to come before
 * WriteNumber, whose casts to the narrower types drop high bits without any report.
 */
#include "protocol/FieldWrite.h"

#include <limits>

namespace protocol {

bool FitsType(FieldType type, std::int64_t value) {
    switch (type) {
        case FieldType::Int32:
            return value >= std::numeric_limits<std::int32_t>::min() &&
                   value <= std::numeric_limits<std::int32_t>::max();
        case FieldType::Uint16:
            return value >= 0 && value <= 0xFFFF;
        // Refuses -1 and 256, which the cast in WriteNumber would turn into 255 and 0.
        case FieldType::Uint8:
            return value >= 0 && value <= 0xFF;
        // Text and Group land here too, so true says nothing about whether the field takes an
        // integer.
        default:
            return true;
    }
}

std::string DescribeScalar(const Field& field) {
    return field.type == FieldType::Text ? "text[" + std::to_string(field.width) + "]"
                                         : std::string(TypeName(field.type));
}

void WriteNumber(PacketWriter& writer, FieldType type, std::int64_t value) {
    switch (type) {
        case FieldType::Int32:
            writer.writeInt32(static_cast<std::int32_t>(value));
            break;
        case FieldType::Uint16:
            writer.writeUint16(static_cast<std::uint16_t>(value));
            break;
        case FieldType::Uint8:
            writer.writeUint8(static_cast<std::uint8_t>(value));
            break;
        case FieldType::Int64:
            writer.writeInt64(value);
            break;
        default:
            break;
    }
}

}  // namespace protocol
