/*
 * Converts whole messages between field values, packet bytes and printable text, led by the
 * catalogue's layout of each message. Encoding, parsing text arguments and naming values share one
 * LayoutWalker and differ in the visitor they give it; decoding runs the message's read plan into
 * a ValueSink instead. The walker learns counts and presence keys from the values its visitor
 * hands back, so values have to come in wire order. A failure leaves Result's value empty and puts
 * the reason in its error string.
 */
#include "protocol/Codec.h"

#include <array>
#include <charconv>
#include <map>

#include "protocol/Catalogue.h"
#include "protocol/FieldWrite.h"
#include "protocol/FrameDecoder.h"
#include "protocol/PacketReader.h"
#include "protocol/PacketWriter.h"
#include "protocol/ReadPlan.h"

namespace protocol {

namespace {

// Walks a message layout leaf by leaf in wire order. The visitor handles each scalar occurrence:
//   const Value* leaf(const Field& field, const std::string& path)
//       returns the value it read or wrote, or nullptr to stop with an error;
//   std::int64_t repeat(const Field& field, std::int64_t count)
//       how many occurrences of a variable repetition to walk (the decoder caps it by the bytes
//       left, so a hostile count cannot make it loop or allocate without bound).
// Counts and presence conditions refer to earlier top-level integer fields.
template <typename Visitor, bool kNamed>
class LayoutWalker {
public:
    explicit LayoutWalker(Visitor& visitor) : visitor_(visitor) {}

    bool walk(const MessageSpec& spec) {
        // The second bound keeps topIndex inside known_, which has kMaxTopLevelFields slots.
        for (std::size_t i = 0; i < spec.fields.size() && i < kMaxTopLevelFields; ++i) {
            if (!walkField(spec.fields[i], std::string(), static_cast<int>(i))) return false;
        }
        return true;
    }

private:
    // topIndex: the field's position among the top-level fields, or -1 inside a group.
    bool walkField(const Field& field, const std::string& prefix, int topIndex) {
        // A field outside its presence range is skipped without asking the visitor, and the walk
        // goes on: with whenMin 2 and whenMax 3, a key of 1 skips it. The skipped field's own slot
        // in known_ stays 0, which is what a later count or condition on it sees.
        if (field.whenIndex >= 0) {
            std::int64_t key = known_[static_cast<std::size_t>(field.whenIndex)];
            if (key < field.whenMin || key > field.whenMax) return true;
        }
        std::int64_t occurrences = field.count;
        // A fixed run is indexed in names unless its count is 1, while a variable repetition is
        // indexed even with a single entry.
        bool indexed = field.count != 1;
        if (field.countIndex >= 0) {
            // A negative count is raised to 0 before the visitor sees it, so -2 yields no
            // occurrences rather than an error.
            std::int64_t count = known_[static_cast<std::size_t>(field.countIndex)];
            occurrences = visitor_.repeat(field, std::max<std::int64_t>(count, 0));
            indexed = true;
        }
        for (std::int64_t i = 0; i < occurrences; ++i) {
            std::string path;
            if constexpr (kNamed) {
                path = prefix + field.name;
                if (indexed) path += "[" + std::to_string(i) + "]";
            }
            if (field.type == FieldType::Group) {
                // Members are walked with topIndex -1, so their values never enter known_, though
                // their own conditions and counts still look there. In the second entry of goods
                // the prefix is "goods[1].", giving "goods[1].goodsNum".
                for (const Field& member : field.members) {
                    std::string inner;
                    if constexpr (kNamed) inner = path + ".";
                    if (!walkField(member, inner, -1)) return false;
                }
                continue;
            }
            const Value* value = visitor_.leaf(field, path);
            if (!value) return false;
            // Only an unrepeated top-level integer is remembered, since repeated entries would
            // overwrite one another in the one slot. It is stored before the next field is walked,
            // as that field's count may depend on it.
            if (topIndex >= 0 && !indexed) {
                if (const auto* number = std::get_if<std::int64_t>(value)) {
                    known_[static_cast<std::size_t>(topIndex)] = *number;
                }
            }
        }
        return true;
    }

    Visitor& visitor_;
    // Values of the top-level integer fields seen so far (counts and presence keys).
    std::array<std::int64_t, kMaxTopLevelFields> known_{};
};

template <bool kNamed = false, typename Visitor>
bool Walk(const MessageSpec& spec, Visitor& visitor) {
    return LayoutWalker<Visitor, kNamed>(visitor).walk(spec);
}

// The message named nameOrId (or given by its ID); without one, error says so.
const MessageSpec* FindSpec(std::string_view nameOrId, std::string& error) {
    const MessageSpec* spec = FindMessageByNameOrId(nameOrId);
    if (!spec) error = "unknown message '" + std::string(nameOrId) + "'";
    return spec;
}

// Walks the layout with a visitor that takes the given number of values, which must be all of
// them. A failure is told in error (the visitor's own), after the message's name.
template <bool kNamed = false, typename Visitor>
bool WalkAllValues(const MessageSpec& spec, Visitor& visitor, std::size_t given,
                   std::string& error) {
    // error has to be the string the visitor was built with, because the message name is put in
    // front of whatever the visitor left there.
    if (!Walk<kNamed>(spec, visitor)) {
        error = spec.name + ": " + error;
        return false;
    }
    // Too few values already stopped the walk in the visitor's leaf, so a difference here means a
    // surplus.
    if (visitor.used() != given) {
        error = spec.name + ": too many values: the layout takes " +
                std::to_string(visitor.used()) + ", got " + std::to_string(given);
        return false;
    }
    return true;
}

// Writes values into a payload.
class EncodeVisitor {
public:
    EncodeVisitor(const std::vector<Value>& values, PacketWriter& writer, std::string& error)
        : values_(values), writer_(writer), error_(error) {}

    const Value* leaf(const Field& field, const std::string&) {
        if (next_ >= values_.size()) {
            error_ = "too few values: the layout needs more than " + std::to_string(values_.size());
            return nullptr;
        }
        const Value& value = values_[next_];
        if (field.type == FieldType::Text) {
            const auto* text = std::get_if<std::string>(&value);
            if (!text) return mismatch(field);
            writer_.writeText(*text, field.width);
        } else {
            const auto* number = std::get_if<std::int64_t>(&value);
            if (!number) return mismatch(field);
            // Checked before WriteNumber, whose narrowing cast would otherwise change the value:
            // 300 in a uint8 would go out as 44.
            if (!FitsType(field.type, *number)) {
                error_ = "value " + std::to_string(*number) + " of " + field.name +
                         " does not fit " + DescribeScalar(field);
                return nullptr;
            }
            WriteNumber(writer_, field.type, *number);
        }
        // Testing after every value ends an oversized message soon after it crosses the limit. The
        // ID is already in the writer and counts too: with 16383 int32 values the payload is 4 +
        // 65532 = 65536 bytes and passes, and one more value fails.
        if (writer_.bytes().size() > kMaxPayload) {
            error_ = "message is longer than " + std::to_string(kMaxPayload) + " bytes";
            return nullptr;
        }
        ++next_;
        return &value;
    }

    std::int64_t repeat(const Field&, std::int64_t count) { return count; }

    std::size_t used() const { return next_; }

private:
    const Value* mismatch(const Field& field) {
        error_ = "value " + std::to_string(next_ + 1) + " (" + field.name + ") must be " +
                 (field.type == FieldType::Text ? "a text" : "an integer");
        return nullptr;
    }

    const std::vector<Value>& values_;
    PacketWriter& writer_;
    std::string& error_;
    std::size_t next_ = 0;
};

// Collects decoded values; reads past the end give 0 or "" as everywhere.
struct ValueSink {
    std::vector<Value>& values;
    bool wasCapped = false;

    void number(FieldType, std::int64_t value) { values.emplace_back(value); }
    void text(std::string_view value) { values.emplace_back(std::string(value)); }
    // A repetition got no more entries than the rest of the packet can hold; reported as a
    // truncated packet.
    void capped() { wasCapped = true; }
};

// Converts text arguments by the field types.
class ParseVisitor {
public:
    ParseVisitor(const std::vector<std::string>& args, std::vector<Value>& values,
                 std::string& error)
        : args_(args), values_(values), error_(error) {}

    const Value* leaf(const Field& field, const std::string& path) {
        if (next_ >= args_.size()) {
            error_ = "too few values: missing " + path + " (" + DescribeScalar(field) + ")";
            return nullptr;
        }
        const std::string& arg = args_[next_];
        if (field.type == FieldType::Text) {
            values_.emplace_back(arg);
        } else {
            std::int64_t number = 0;
            auto [end, status] = std::from_chars(arg.data(), arg.data() + arg.size(), number);
            // from_chars stops at the first character it cannot use, so the whole argument must
            // have been consumed: "12x" parses as 12 but leaves the x and is refused. A leading
            // plus sign or space and a number beyond int64 are refused as well.
            if (status != std::errc() || end != arg.data() + arg.size() || arg.empty()) {
                error_ = "value '" + arg + "' of " + path + " is not an integer";
                return nullptr;
            }
            // The field's own range is not tested here; 300 for a uint8 parses and is turned down
            // later by EncodePayload.
            values_.emplace_back(number);
        }
        ++next_;
        // The pointer holds only until a later emplace_back moves the vector's storage. The walker
        // reads it at once, which is how a parsed count decides how many arguments the repetition
        // takes.
        return &values_.back();
    }

    std::int64_t repeat(const Field&, std::int64_t count) { return count; }
    std::size_t used() const { return next_; }

private:
    const std::vector<std::string>& args_;
    std::vector<Value>& values_;
    std::string& error_;
    std::size_t next_ = 0;
};

// Gives each value its name, following the values already decoded.
class NameVisitor {
public:
    NameVisitor(const std::vector<Value>& values, std::vector<std::string>& names)
        : values_(values), names_(names) {}

    const Value* leaf(const Field&, const std::string& path) {
        // Stops the walk once every value has a name, which matters when the layout would go on
        // further, as after a capped repetition.
        if (names_.size() >= values_.size()) return nullptr;
        names_.push_back(path);
        return &values_[names_.size() - 1];
    }

    std::int64_t repeat(const Field&, std::int64_t count) { return count; }

private:
    const std::vector<Value>& values_;
    std::vector<std::string>& names_;
};

std::string Quote(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned so that bytes from 0x80 up, such as parts of UTF-8 characters, do not turn
    // negative and fall under the 0x20 test; they pass through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string FormatValue(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    return Quote(std::get<std::string>(value));
}

std::string Notes(const Message& message) {
    std::string notes;
    if (message.truncated) notes += " (truncated)";
    if (message.trailingBytes > 0) {
        notes += " (" + std::to_string(message.trailingBytes) + " bytes left over)";
    }
    return notes;
}

}  // namespace

Result<std::vector<std::uint8_t>> EncodePayload(std::string_view nameOrId,
                                                const std::vector<Value>& values) {
    Result<std::vector<std::uint8_t>> result;
    const MessageSpec* spec = FindSpec(nameOrId, result.error);
    if (!spec) return result;
    PacketWriter writer;
    writer.writeInt32(spec->id);
    EncodeVisitor visitor(values, writer, result.error);
    if (!WalkAllValues(*spec, visitor, values.size(), result.error)) return result;
    result.value = writer.take();
    return result;
}

Result<std::vector<std::uint8_t>> EncodeFrame(std::string_view nameOrId,
                                              const std::vector<Value>& values) {
    auto payload = EncodePayload(nameOrId, values);
    Result<std::vector<std::uint8_t>> result;
    result.error = payload.error;
    // Frame needs 1 to kMaxPayload bytes. The ID makes the payload at least 4 bytes long, and
    // EncodeVisitor enforces the upper limit.
    if (payload) result.value = Frame(*payload.value);
    return result;
}

Result<Message> DecodePayload(std::span<const std::uint8_t> payload) {
    Result<Message> result;
    if (payload.size() < 4) {
        result.error =
            "packet of " + std::to_string(payload.size()) + " bytes is shorter than a message ID";
        return result;
    }
    PacketReader reader(payload);
    std::int32_t id = reader.readInt32();
    const MessageSpec* spec = FindMessage(id);
    if (!spec) {
        result.error = "unknown message ID " + std::to_string(id);
        return result;
    }
    Message message;
    message.name = spec->name;
    message.id = id;
    // The sink holds a reference to message.values, so message may be moved into the result only
    // after the plan has run.
    ValueSink sink{message.values};
    PlanRunner<ValueSink> runner(reader, sink);
    runner.run(*ReadPlanFor(id));
    // A short packet is still a success: its values are returned with the flag set. The flag
    // covers reads past the end and repetitions that were cut down.
    message.truncated = reader.overrun() || sink.wasCapped;
    message.trailingBytes = reader.remaining();
    result.value = std::move(message);
    return result;
}

Result<Message> DecodeFrame(std::span<const std::uint8_t> frame) {
    Result<Message> result;
    FrameDecoder decoder;
    std::vector<std::vector<std::uint8_t>> payloads;
    decoder.feed(frame, payloads);
    if (decoder.broken()) {
        result.error = *decoder.error();
    } else if (payloads.size() != 1 || decoder.pendingBytes() != 0) {
        // No payload means that the frame is unfinished or the input is empty; otherwise a second
        // frame or stray bytes come after the first.
        result.error = payloads.empty() ? "incomplete frame" : "bytes follow the first frame";
    } else {
        return DecodePayload(payloads.front());
    }
    return result;
}

Result<std::vector<Value>> ParseValues(std::string_view nameOrId,
                                       const std::vector<std::string>& args) {
    Result<std::vector<Value>> result;
    const MessageSpec* spec = FindSpec(nameOrId, result.error);
    if (!spec) return result;
    std::vector<Value> values;
    ParseVisitor visitor(args, values, result.error);
    if (!WalkAllValues<true>(*spec, visitor, args.size(), result.error)) return result;
    result.value = std::move(values);
    return result;
}

std::vector<std::string> ValueNames(const Message& message) {
    std::vector<std::string> names;
    if (const MessageSpec* spec = FindMessage(message.id)) {
        NameVisitor visitor(message.values, names);
        Walk<true>(*spec, visitor);
    }
    // With an unknown ID, or more values than the layout names, the rest become "?", so that names
    // is as long as values, which FormatNamed relies on when indexing.
    while (names.size() < message.values.size())
        names.push_back("?");
    return names;
}

std::string Format(const Message& message) {
    std::string line = message.name;
    for (const Value& value : message.values)
        line += " " + FormatValue(value);
    return line + Notes(message);
}

std::string FormatNamed(const Message& message) {
    std::string line = message.name;
    std::vector<std::string> names = ValueNames(message);
    for (std::size_t i = 0; i < message.values.size(); ++i) {
        line += " " + names[i] + "=" + FormatValue(message.values[i]);
    }
    return line + Notes(message);
}

}  // namespace protocol
