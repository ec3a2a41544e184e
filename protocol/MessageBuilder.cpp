/*
 * Collects a message's values by field name into levels (level 0 is the message, each group entry
 * gets its own) and one shared value pool, then serialises them in layout order. The setters
 * resolve names and check types as calls come in; what depends on the whole message, such as
 * missing fields, counts and conditions, waits for LevelWriter at build time. Setter mistakes stay
 * in the shared BuildState and stop all later work, while mistakes found in building go only into
 * the returned Result, so a builder that is merely incomplete can be finished and built again.
 */
#include "protocol/MessageBuilder.h"

#include <array>

#include "protocol/FieldWrite.h"
#include "protocol/FrameDecoder.h"
#include "protocol/PacketWriter.h"

namespace protocol {

namespace detail {

namespace {

// "MSG_SC_HEROINFO" or "MSG_SC_HEROINFO.hero[2]": where a level sits in the message.
std::string LevelPath(const BuildState& state, std::size_t level) {
    const Level& at = state.levels[level];
    if (at.parent < 0) return state.spec->name;
    const auto parent = static_cast<std::size_t>(at.parent);
    const Field& group = (*state.levels[parent].fields)[at.parentField];
    // Recursion puts the outermost group first, so an entry inside an entry reads as
    // message.group[i].inner[j], with entry numbers starting at 0.
    return LevelPath(state, parent) + "." + group.name + "[" + std::to_string(at.entry) + "]";
}

std::string FieldPath(const BuildState& state, std::size_t level, std::string_view name) {
    return LevelPath(state, level) + "." + std::string(name);
}

void Fail(BuildState& state, std::string message) {
    // Later failures are often only consequences of the first, so the first message is never
    // overwritten.
    if (state.error.empty()) state.error = std::move(message);
}

// Only the message's own fields count or condition others (the catalogue checks it), so entries
// of groups are never searched.
bool IsCountField(const std::vector<Field>& fields, std::size_t level, std::size_t index) {
    if (level != 0) return false;
    for (const Field& field : fields) {
        if (field.countIndex == static_cast<int>(index)) return true;
    }
    return false;
}

bool IsRepeated(const Field& field) {
    // A field counted by another is repeated even when its own count is 1, because its real number
    // of occurrences is known only from what is given.
    return field.count != 1 || !field.countField.empty();
}

// The field of that name at the level and its position, or null (the mistake kept).
const Field* Find(BuildState& state, std::size_t level, std::string_view name, std::size_t& index) {
    // Every setter looks its field up here before changing anything, so this one test turns all
    // calls after a mistake into no-ops. It also keeps LevelPath from being reached with a null
    // spec when the message name was unknown.
    if (!state.error.empty()) return nullptr;
    const std::vector<Field>& fields = *state.levels[level].fields;
    for (index = 0; index < fields.size(); ++index) {
        if (fields[index].name == name) return &fields[index];
    }
    Fail(state, LevelPath(state, level) + " has no field '" + std::string(name) + "'");
    return nullptr;
}

// A field of a level, named in an error message; the path is only spelt out for an error, so
// that setting a field costs no string work.
struct Where {
    const BuildState& state;
    std::size_t level;
    std::string_view name;
    std::string path() const { return FieldPath(state, level, name); }
};

// Finds a scalar field that may be set directly; null (the mistake kept) for any other.
const Field* FindSettable(BuildState& state, const Where& where, std::size_t& index) {
    const Field* field = Find(state, where.level, where.name, index);
    if (!field) return nullptr;
    const char* problem = nullptr;
    if (field->type == FieldType::Group) {
        problem = " is a group: add its entries";
    } else if (IsCountField(*state.levels[where.level].fields, where.level, index)) {
        problem = " is a count: it is filled in from the entries it counts";
    } else if (state.levels[where.level].slots[index].set) {
        problem = " is set twice";
    }
    if (!problem) return field;
    Fail(state, where.path() + problem);
    return nullptr;
}

// The layout's type decides which alternative the value must hold, and an integer must also fit
// the range of that type. Nothing is stored here, so callers can test before or after the value
// enters the pool.
bool CheckValue(BuildState& state, const Where& where, const Field& field, const Value& value) {
    if (field.type == FieldType::Text) {
        if (std::holds_alternative<std::string>(value)) return true;
        Fail(state, where.path() + " is a " + DescribeScalar(field) + ", not an integer");
        return false;
    }
    const auto* number = std::get_if<std::int64_t>(&value);
    if (!number) {
        Fail(state, where.path() + " is an " + DescribeScalar(field) + ", not a text");
        return false;
    }
    if (!FitsType(field.type, *number)) {
        Fail(state, "value " + std::to_string(*number) + " of " + where.path() + " does not fit " +
                        DescribeScalar(field));
        return false;
    }
    return true;
}

// Marks the slot set with the values that follow in the pool from `first`.
void Fill(BuildState& state, std::size_t level, std::size_t index, std::size_t first) {
    Slot& slot = state.levels[level].slots[index];
    slot.set = true;
    slot.first = static_cast<std::uint32_t>(first);
    slot.count = static_cast<std::uint32_t>(state.pool.size() - first);
}

}  // namespace

void SetValue(BuildState& state, std::size_t level, std::string_view name, Value value) {
    const Where where{state, level, name};
    std::size_t index = 0;
    const Field* field = FindSettable(state, where, index);
    if (!field) return;
    if (IsRepeated(*field)) {
        return Fail(state, where.path() + " is repeated: set all its occurrences with setEach");
    }
    // Checked before the pool grows, so a rejected value leaves no trace in it.
    if (!CheckValue(state, where, *field, value)) return;
    const std::size_t first = state.pool.size();
    state.pool.push_back(std::move(value));
    Fill(state, level, index, first);
}

int BeginValues(BuildState& state, std::size_t level, std::string_view name) {
    const Where where{state, level, name};
    std::size_t index = 0;
    const Field* field = FindSettable(state, where, index);
    if (!field) return -1;
    if (!IsRepeated(*field)) {
        Fail(state, where.path() + " is a single value: set it with set");
        return -1;
    }
    // The slot is not marked yet. Until EndValues does so, the caller must append only this
    // field's values to the pool, or the slot's range would take in foreign ones.
    return static_cast<int>(index);
}

void EndValues(BuildState& state, std::size_t level, std::string_view name, int index,
               std::size_t first) {
    const Where where{state, level, name};
    const auto at = static_cast<std::size_t>(index);
    const Field& field = (*state.levels[level].fields)[at];
    const std::size_t given = state.pool.size() - first;
    bool good = true;
    // A counted field accepts any number of values here, even none. An empty range still marks the
    // slot as set, with a count of 0, and that 0 then has to agree with the other fields sharing
    // its count field.
    if (field.countField.empty() && given != static_cast<std::size_t>(field.count)) {
        Fail(state, where.path() + " takes " + std::to_string(field.count) + " values, got " +
                        std::to_string(given));
        good = false;
    }
    for (std::size_t k = first; good && k < state.pool.size(); ++k)
        good = CheckValue(state, where, field, state.pool[k]);
    if (!good) {
        // Drops the values appended since BeginValues, so the pool holds only ranges owned by a
        // slot.
        state.pool.resize(first);
        return;
    }
    Fill(state, level, at, first);
}

std::size_t AddEntry(BuildState& state, std::size_t level, std::string_view name) {
    std::size_t index = 0;
    const Field* field = Find(state, level, name, index);
    // Level 0 exists in every constructed builder, so it is a valid level to return after a
    // mistake; setters called on it stop in Find.
    if (!field) return 0;
    if (field->type != FieldType::Group) {
        Fail(state, FieldPath(state, level, name) + " is not a group: set it");
        return 0;
    }
    // Taken before the new entry is added, so it is both the number of entries so far and the new
    // one's index. With a fixed count of 3, the fourth call sees 3 and is refused.
    const std::size_t entries = state.levels[level].slots[index].entries.size();
    if (field->countField.empty() && entries >= static_cast<std::size_t>(field->count)) {
        Fail(state, FieldPath(state, level, name) + " takes " + std::to_string(field->count) +
                        (field->count == 1 ? " entry" : " entries"));
        return 0;
    }
    Level entry;
    // Points into the catalogue's layout, not into the builder, so it holds when `levels`
    // reallocates.
    entry.fields = &field->members;
    entry.slots.resize(field->members.size());
    entry.parent = static_cast<int>(level);
    entry.parentField = index;
    entry.entry = entries;
    state.levels.push_back(std::move(entry));
    const std::size_t added = state.levels.size() - 1;
    // Looked up only after the push_back above, which may move all levels; a Slot reference taken
    // earlier could dangle. For the same reason entries are linked by index, not by pointer.
    Slot& slot = state.levels[level].slots[index];
    slot.set = true;
    slot.entries.push_back(static_cast<std::uint32_t>(added));
    return added;
}

namespace {

// Lays out a level's fields in wire order; false with the error told when one is missing or
// out of place.
class LevelWriter {
public:
    LevelWriter(const BuildState& state, PacketWriter& writer, std::string& error)
        : state_(state), writer_(writer), error_(error) {}

    bool write(std::size_t level) {
        const Level& at = state_.levels[level];
        const std::vector<Field>& fields = *at.fields;
        std::array<std::int64_t, kMaxTopLevelFields> counts{};
        // Counts are worked out before any field is written, because a count field can come ahead
        // of the fields it counts. Entry levels have no count fields and keep the zeroes.
        if (level == 0 && !countEntries(level, counts)) return false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& field = fields[i];
            const Slot& slot = at.slots[i];
            const std::string_view name = field.name;
            // An absent field takes no bytes at all. Setting one is an error instead of being
            // ignored, as the value would be lost silently.
            if (field.whenIndex >= 0 && !present(field, at, counts)) {
                if (slot.set) {
                    return fail(FieldPath(state_, level, name) + " is sent only when " +
                                field.whenField + " is in " + std::to_string(field.whenMin) + ".." +
                                std::to_string(field.whenMax));
                }
                continue;
            }
            if (IsCountField(fields, level, i)) {
                // The number of entries isn't limited while they are added, so whether it fits the
                // count field's type shows only here.
                if (!FitsType(field.type, counts[i])) {
                    return fail(FieldPath(state_, level, name) + ": too many entries");
                }
                WriteNumber(writer_, field.type, counts[i]);
                continue;
            }
            // A counted field without entries is an empty list; any other must be set.
            if (!slot.set && !field.countField.empty()) continue;
            if (!slot.set) return fail(FieldPath(state_, level, name) + " is not set");
            if (!writeField(level, field, slot)) return false;
        }
        return true;
    }

private:
    // The count of each count field: the occurrences of the fields it counts, which agree.
    bool countEntries(std::size_t level, std::array<std::int64_t, kMaxTopLevelFields>& counts) {
        const Level& at = state_.levels[level];
        std::array<bool, kMaxTopLevelFields> known{};
        for (std::size_t i = 0; i < at.fields->size() && i < kMaxTopLevelFields; ++i) {
            const Field& field = (*at.fields)[i];
            const Slot& slot = at.slots[i];
            // Unset slots say nothing about the count; if no field gives one, it stays 0.
            if (field.countIndex < 0 || !slot.set) continue;
            const auto count = static_cast<std::size_t>(field.countIndex);
            const auto occurrences = static_cast<std::int64_t>(
                field.type == FieldType::Group ? slot.entries.size() : slot.count);
            // `known` tells a count of 0 already found from no count yet: fields with 0 and then 2
            // occurrences conflict, though counts[] starts at 0 as well.
            if (known[count] && counts[count] != occurrences) {
                return fail(FieldPath(state_, level, field.name) + " has " +
                            std::to_string(occurrences) +
                            " occurrences, another field counted by " + field.countField + " has " +
                            std::to_string(counts[count]));
            }
            known[count] = true;
            counts[count] = occurrences;
        }
        return true;
    }

    bool present(const Field& field, const Level& at,
                 const std::array<std::int64_t, kMaxTopLevelFields>& counts) const {
        const auto key = static_cast<std::size_t>(field.whenIndex);
        std::int64_t value = counts[key];
        // A count field has no value in the pool, so its derived count is compared instead. Level
        // 0 is passed because only the message's own fields take part in conditions.
        if (!IsCountField(*at.fields, 0, key)) {
            const Slot& slot = at.slots[key];
            const auto* number =
                slot.set ? std::get_if<std::int64_t>(&state_.pool[slot.first]) : nullptr;
            // A key without an integer value reads as 0: with a range of 1..3 the dependent field
            // is then absent, with 0..3 it is present. Both ends of the range count as inside.
            value = number ? *number : 0;
        }
        return value >= field.whenMin && value <= field.whenMax;
    }

    bool writeField(std::size_t level, const Field& field, const Slot& slot) {
        const std::size_t occurrences =
            field.type == FieldType::Group ? slot.entries.size() : slot.count;
        // Too many entries are refused by AddEntry, but too few can only be seen once the message
        // is complete, for example 2 entries of a group fixed at 3.
        if (field.countField.empty() && occurrences != static_cast<std::size_t>(field.count)) {
            return fail(FieldPath(state_, level, field.name) + " has " +
                        std::to_string(occurrences) + " of its " + std::to_string(field.count) +
                        " occurrences");
        }
        if (field.type == FieldType::Group) {
            for (std::uint32_t entry : slot.entries) {
                // An entry is a level like any other, so write() lays out its members in turn,
                // however deep groups nest.
                if (!write(entry)) return false;
            }
        } else {
            for (std::uint32_t k = slot.first; k < slot.first + slot.count; ++k) {
                const Value& value = state_.pool[k];
                if (const auto* text = std::get_if<std::string>(&value)) {
                    writer_.writeText(*text, field.width);
                } else {
                    WriteNumber(writer_, field.type, std::get<std::int64_t>(value));
                }
            }
        }
        // Tested after each field written here, members of entries included, so an overlong
        // message stops soon after passing the limit.
        if (writer_.bytes().size() > kFrameHeaderSize + kMaxPayload) {
            return fail(state_.spec->name + " is longer than " + std::to_string(kMaxPayload) +
                        " bytes");
        }
        return true;
    }

    // `error_` refers to the Result being built, so the message reaches the caller directly. Each
    // caller returns false at once, which unwinds the recursion before a second message could
    // replace it.
    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    const BuildState& state_;
    PacketWriter& writer_;
    std::string& error_;
};

}  // namespace

}  // namespace detail

// The new entry shares the builder's state and differs only in its level index, so it stays usable
// while further entries make `levels` grow.
MessageEntry MessageEntry::add(std::string_view group) {
    return MessageEntry(state(), addEntry(group));
}

// The base is constructed before `built_`, which works because FieldSetter only stores its address
// and doesn't touch it.
MessageBuilder::MessageBuilder(std::string_view name) : FieldSetter(built_, 0), name_(name) {
    built_.spec = FindMessage(name);
    if (!built_.spec) {
        built_.error = "unknown message '" + name_ + "'";
        // A level to write to, so that the setters need no test of their own.
        static const std::vector<Field> kNoFields;
        built_.levels.push_back({&kNoFields, {}, -1, 0, 0});
        return;
    }
    // One slot per field, at the same position: code that finds a field's index uses it for the
    // slot too.
    built_.levels.push_back(
        {&built_.spec->fields, std::vector<detail::Slot>(built_.spec->fields.size()), -1, 0, 0});
}

// The base is bound to this object's own `built_`; copying the other's pointer would leave the
// setters writing into the moved-from builder. Entries handed out before the move still point
// there.
MessageBuilder::MessageBuilder(MessageBuilder&& other) noexcept
    : FieldSetter(built_, 0), name_(std::move(other.name_)), built_(std::move(other.built_)) {}

MessageEntry MessageBuilder::add(std::string_view group) {
    return MessageEntry(built_, addEntry(group));
}

Result<std::vector<std::uint8_t>> MessageBuilder::frame() const {
    return build(true);
}

Result<std::vector<std::uint8_t>> MessageBuilder::payload() const {
    return build(false);
}

Result<std::vector<std::uint8_t>> MessageBuilder::build(bool withLength) const {
    Result<std::vector<std::uint8_t>> result;
    // Comes before any use of `spec`, which is null for an unknown message.
    if (!built_.error.empty()) {
        result.error = built_.error;
        return result;
    }
    PacketWriter writer;
    // Most values are 4 bytes; texts make the writer grow once or twice more.
    writer.reserve(kFrameHeaderSize + 4 + 4 * built_.pool.size());
    if (withLength) writer.writeInt32(0);  // the length, filled in below
    writer.writeInt32(built_.spec->id);
    if (!detail::LevelWriter(built_, writer, result.error).write(0)) return result;
    std::vector<std::uint8_t> bytes = writer.take();
    if (withLength) {
        // The length leaves out the header itself and is stored lowest byte first: with a 4-byte
        // header, 304 bytes in all give 300, written as 2C 01 00 00.
        const std::size_t length = bytes.size() - kFrameHeaderSize;
        for (std::size_t i = 0; i < kFrameHeaderSize; ++i)
            bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    result.value = std::move(bytes);
    return result;
}

}  // namespace protocol
