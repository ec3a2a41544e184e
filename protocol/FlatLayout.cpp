/*
 * Checks a message of fixed integer runs against the catalogue once, then writes frames of it by
 * position. The constructor unrolls the fields into one type per value and adds up the payload
 * size; appendFrame needs only these to check the values and write them.
 */
#include "protocol/FlatLayout.h"

#include <stdexcept>

#include "protocol/FieldWrite.h"
#include "protocol/FrameDecoder.h"

namespace protocol {
namespace {

bool IsInteger(FieldType type) {
    return type != FieldType::Text && type != FieldType::Group;
}

}  // namespace

FlatLayout::FlatLayout(std::string_view message, std::span<const std::string_view> fields)
    : spec_(FindMessage(message)) {
    const std::string name(message);
    if (!spec_) throw std::invalid_argument("unknown message '" + name + "'");
    // Equal sizes are settled first, so the loop below can step through both lists with one index.
    if (spec_->fields.size() != fields.size()) {
        throw std::invalid_argument(name + " has " + std::to_string(spec_->fields.size()) +
                                    " fields, not " + std::to_string(fields.size()));
    }
    payloadBytes_ = sizeof(std::int32_t);  // the message ID
    auto expected = fields.begin();
    for (std::size_t i = 0; i < spec_->fields.size(); ++i, ++expected) {
        const Field& field = spec_->fields[i];
        if (field.name != *expected) {
            throw std::invalid_argument(name + " field " + std::to_string(i) + " is '" +
                                        field.name + "', not '" + std::string(*expected) + "'");
        }
        if (!IsInteger(field.type) || !field.countField.empty() || field.whenIndex >= 0 ||
            field.count < 1) {
            throw std::invalid_argument(name + "." + field.name + " is " + field.typeText() +
                                        ", not a fixed run of integers");
        }
        // One entry per value: counts of 1 and 3 give fieldOf_ = {0, 1, 1, 1}. If all are int32,
        // the payload is 4 + 4 + 12 = 20 bytes.
        for (int k = 0; k < field.count; ++k) {
            types_.push_back(field.type);
            fieldOf_.push_back(i);
        }
        payloadBytes_ += field.wireSize() * static_cast<std::size_t>(field.count);
    }
    if (payloadBytes_ > kMaxPayload) throw std::invalid_argument(name + " is too long");
}

void FlatLayout::appendFrame(PacketWriter& writer, std::span<const std::int64_t> values) const {
    if (values.size() != types_.size()) {
        throw std::invalid_argument(spec_->name + " takes " + std::to_string(types_.size()) +
                                    " values, got " + std::to_string(values.size()));
    }
    // All values are checked before the first write, so a throw leaves the writer as it was.
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!FitsType(types_[k], values[k])) {
            const Field& field = spec_->fields[fieldOf_[k]];
            throw std::invalid_argument("value " + std::to_string(values[k]) + " of " +
                                        spec_->name + "." + field.name + " does not fit " +
                                        DescribeScalar(field));
        }
    }
    // The length can go out first because it is the same for every frame of this layout. It leaves
    // out its own 4 bytes but counts the ID.
    writer.writeInt32(static_cast<std::int32_t>(payloadBytes_));
    writer.writeInt32(spec_->id);
    for (std::size_t k = 0; k < values.size(); ++k)
        WriteNumber(writer, types_[k], values[k]);
}

}  // namespace protocol
