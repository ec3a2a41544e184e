#pragma once
// Builds one outgoing message by field name, checked against its catalogue layout.
//
//   MessageBuilder hero("MSG_SC_HEROINFO");
//   for (...) {
//       hero.add("hero").set("heroID", id).set("star", star).setEach("skillLv", levels);
//   }
//   session.send(hero);
//
// Fields are set in any order, each exactly once: `set` for a single value, `setEach` for every
// occurrence of a repeated scalar at once, `add` for the next entry of a repeated group (whose
// members are set on the entry it returns). A count field is never set: it is filled in from
// the entries of the fields it counts. A field present only when an earlier field lies in a
// range must be set exactly when it is present.
//
// The first mistake (a name the layout lacks, a text for an integer, a value its type cannot
// hold, a field set twice, a missing field, the wrong number of occurrences) is kept, later
// calls do nothing, and frame() reports it instead of bytes: a faulty encoder never reaches the
// wire, and a test that builds each encoder once finds it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "protocol/Catalogue.h"
#include "protocol/Codec.h"

namespace protocol {

class MessageBuilder;

namespace detail {

// The values of one field: a scalar's occurrences (a range of the builder's value pool) or a
// group's entries (levels of the builder).
struct Slot {
    bool set = false;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> entries;
};

// The fields of the message itself or of one group entry.
struct Level {
    const std::vector<Field>* fields = nullptr;
    std::vector<Slot> slots;
    // Where the level sits, for error messages: the parent level, the group's position there
    // and the entry's number (the message itself has no parent).
    int parent = -1;
    std::size_t parentField = 0;
    std::size_t entry = 0;
};

struct BuildState {
    const MessageSpec* spec = nullptr;
    std::vector<Level> levels;
    std::vector<Value> pool;
    std::string error;
};

void SetValue(BuildState& state, std::size_t level, std::string_view field, Value value);
// setEach in two steps, so that the values go straight into the pool: the repeated field's
// position (or -1 after a mistake), then the check of what was appended from `first` on.
int BeginValues(BuildState& state, std::size_t level, std::string_view field);
void EndValues(BuildState& state, std::size_t level, std::string_view field, int index,
               std::size_t first);
std::size_t AddEntry(BuildState& state, std::size_t level, std::string_view field);

// The setters shared by the message and its group entries; Self is the type they return.
template <typename Self>
class FieldSetter {
public:
    Self& set(std::string_view field, std::int64_t value) {
        setValue(field, Value(value));
        return self();
    }
    Self& set(std::string_view field, std::string_view text) {
        setValue(field, Value(std::string(text)));
        return self();
    }

    // Every occurrence of a repeated scalar, from a range of integers or of texts.
    template <typename Range>
    Self& setEach(std::string_view field, const Range& values) {
        const int index = BeginValues(*state_, level_, field);
        if (index < 0) return self();
        const std::size_t first = state_->pool.size();
        for (const auto& value : values) {
            if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(value)>>) {
                state_->pool.emplace_back(static_cast<std::int64_t>(value));
            } else {
                state_->pool.emplace_back(std::string(value));
            }
        }
        EndValues(*state_, level_, field, index, first);
        return self();
    }
    Self& setEach(std::string_view field, std::initializer_list<std::int64_t> values) {
        return setEach<std::initializer_list<std::int64_t>>(field, values);
    }

protected:
    FieldSetter(BuildState& state, std::size_t level) : state_(&state), level_(level) {}

    // A new entry of the group `field`; its level (the message itself after a mistake, where
    // nothing more is kept anyway).
    std::size_t addEntry(std::string_view field) { return AddEntry(*state_, level_, field); }
    BuildState& state() { return *state_; }

private:
    Self& self() { return static_cast<Self&>(*this); }
    void setValue(std::string_view field, Value value) {
        SetValue(*state_, level_, field, std::move(value));
    }

    BuildState* state_;
    std::size_t level_;
};

}  // namespace detail

// One entry of a repeated group: set its members like the message's fields. The entry is valid
// while its builder lives and is not moved.
class MessageEntry : public detail::FieldSetter<MessageEntry> {
public:
    // The next entry of a repeated group among this entry's members.
    MessageEntry add(std::string_view group);

private:
    friend class MessageBuilder;
    friend class detail::FieldSetter<MessageEntry>;
    MessageEntry(detail::BuildState& state, std::size_t level) : FieldSetter(state, level) {}
};

class MessageBuilder : public detail::FieldSetter<MessageBuilder> {
public:
    // The message of that catalogue name (an unknown name is the builder's error).
    explicit MessageBuilder(std::string_view name);
    MessageBuilder(const MessageBuilder&) = delete;
    MessageBuilder& operator=(const MessageBuilder&) = delete;
    MessageBuilder(MessageBuilder&& other) noexcept;
    MessageBuilder& operator=(MessageBuilder&&) = delete;

    // The next entry of a repeated group.
    MessageEntry add(std::string_view group);

    // The message's catalogue name (as given when it is unknown).
    const std::string& name() const { return name_; }
    // The first mistake so far; empty while there is none.
    const std::string& error() const { return built_.error; }

    // The whole frame (length, message ID, fields), or the first mistake.
    Result<std::vector<std::uint8_t>> frame() const;
    // The payload (message ID and fields), or the first mistake.
    Result<std::vector<std::uint8_t>> payload() const;

private:
    Result<std::vector<std::uint8_t>> build(bool withLength) const;

    std::string name_;
    detail::BuildState built_;
};

}  // namespace protocol
