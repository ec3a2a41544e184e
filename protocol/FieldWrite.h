#pragma once
// Writing one scalar value of a catalogue field: the range check of its type and the write. The
// codec and the message builder both write through these, so a value is checked and laid out
// the same way whichever way a message is built.

#include <cstdint>
#include <string>

#include "protocol/Catalogue.h"
#include "protocol/PacketWriter.h"

namespace protocol {

// True when the integer fits the field's wire type (int64 takes any).
bool FitsType(FieldType type, std::int64_t value);
// "int32", "text[32]", ... as an error message names the field's type.
std::string DescribeScalar(const Field& field);
// Writes an integer as the field's wire type; the value must fit (FitsType).
void WriteNumber(PacketWriter& writer, FieldType type, std::int64_t value);

}  // namespace protocol
