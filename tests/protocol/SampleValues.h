/*
 * Generates a flat list of field values for a message layout, in the order the codec takes them.
 * The builder walks the fields once, basing each value on its position in the list, and remembers
 * single top-level integers so that later fields can look up their count or condition. Count
 * fields and battleType take their values from the options instead, which lets a test choose list
 * lengths and whether conditional fields are present.
 */
#pragma once
// Test helper: field values for any catalogue message, distinct per field so that a swapped or
// shifted field shows up in a round trip.

#include <map>
#include <string>
#include <vector>

#include "protocol/Catalogue.h"
#include "protocol/Codec.h"

namespace protocol::testing {

struct SampleOptions {
    std::int64_t repeatCount = 2;  // value of every count field
    std::int64_t battleType = 1;   // value of the battle type (decides the round's presence)
};

// Values sit high in their type's range so that a wrong width or sign shows: 200 to 249 for a
// byte, from 60000 for uint16, beyond 32 bits for int64. Int32 alternates in sign, so index 2
// gives 100002 and index 3 gives -100003.
inline std::int64_t SampleNumber(FieldType type, std::size_t index) {
    switch (type) {
        case FieldType::Uint8:
            return static_cast<std::int64_t>(200 + index % 50);
        case FieldType::Uint16:
            return static_cast<std::int64_t>(60000 + index);
        case FieldType::Int64:
            return 5'000'000'000LL + static_cast<std::int64_t>(index);
        default:
            return (index % 2 ? -1 : 1) * static_cast<std::int64_t>(100000 + index);
    }
}

class SampleBuilder {
public:
    explicit SampleBuilder(SampleOptions options) : options_(options) {}

    std::vector<Value> build(const MessageSpec& spec) {
        // State is cleared first, so one builder can serve several messages.
        values_.clear();
        known_.clear();
        countFields_.clear();
        for (const Field& field : spec.fields) {
            if (!field.countField.empty()) countFields_.push_back(field.countField);
        }
        for (const Field& field : spec.fields)
            add(field, true);
        return values_;
    }

private:
    void add(const Field& field, bool topLevel) {
        if (!field.whenField.empty()) {
            // A field left out adds no value at all, so later positions move up.
            std::int64_t key = known_[field.whenField];
            if (key < field.whenMin || key > field.whenMax) return;
        }
        std::int64_t count = field.countField.empty() ? field.count : known_[field.countField];
        for (std::int64_t i = 0; i < count; ++i) {
            if (field.type == FieldType::Group) {
                for (const Field& member : field.members)
                    add(member, false);
                continue;
            }
            if (field.type == FieldType::Text) {
                values_.emplace_back(field.name + "-" + std::to_string(values_.size()));
                continue;
            }
            std::int64_t number = SampleNumber(field.type, values_.size());
            bool single = field.count == 1 && field.countField.empty();
            if (topLevel && single && field.name == "battleType") number = options_.battleType;
            // The generated number would not do as a count: it would be negative or ask for tens
            // of thousands of entries.
            if (topLevel && single && IsCountField(field.name)) number = options_.repeatCount;
            // Group members are not recorded, so a member cannot overwrite a top-level key of the
            // same name.
            if (topLevel && single) known_[field.name] = number;
            values_.emplace_back(number);
        }
    }

    bool IsCountField(const std::string& name) const {
        for (const std::string& countField : countFields_) {
            if (countField == name) return true;
        }
        return false;
    }

    SampleOptions options_;
    std::vector<Value> values_;
    std::map<std::string, std::int64_t> known_;
    std::vector<std::string> countFields_;
};

inline std::vector<Value> SampleValues(const MessageSpec& spec, SampleOptions options = {}) {
    return SampleBuilder(options).build(spec);
}

}  // namespace protocol::testing
