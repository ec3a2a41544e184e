#pragma once
// Fixed slot lists of the clan messages (20 clans, 20 members, 10 players, 10 enemies) travel as
// parallel arrays: first the key of every slot, then every slot's value of the next field, and so
// on. The server puts the used slots first. The receiver keeps one entry per key above 0, in slot
// order, and gives the k-th value of each later array to the k-th kept entry; the values beyond
// the kept entries are read and dropped, so every array is always read in full.
//
//     auto clans = ReadPackedKeys(20, &ClanListEntry::id, GetRecvLong);
//     ReadPackedValues(clans, 20, GetRecvLong, &ClanListEntry::icon);

#include <cstddef>
#include <utility>
#include <vector>

// Reads `slots` keys with readKey and makes one entry per key above 0, in slot order, with the
// key stored in its member `key`.
template <class Entry, class Key, class Read>
std::vector<Entry> ReadPackedKeys(int slots, Key Entry::*key, Read readKey) {
    std::vector<Entry> entries;
    for (int slot = 0; slot < slots; ++slot) {
        const auto value = readKey();
        if (value <= 0) continue;
        Entry& entry = entries.emplace_back();
        entry.*key = static_cast<Key>(value);
    }
    return entries;
}

// Reads `slots` values with read and hands the k-th one to apply(k-th entry, value); the values
// beyond the entries are read and dropped.
template <class Entry, class Read, class Apply>
void ReadPackedValues(std::vector<Entry>& entries, int slots, Read read, Apply apply) {
    for (int slot = 0; slot < slots; ++slot) {
        auto value = read();
        const auto index = static_cast<std::size_t>(slot);
        if (index < entries.size()) apply(entries[index], std::move(value));
    }
}

// The same, storing the k-th value in the k-th entry's member.
template <class Entry, class Read, class Value>
void ReadPackedValues(std::vector<Entry>& entries, int slots, Read read, Value Entry::*member) {
    ReadPackedValues(entries, slots, read,
                     [member](Entry& entry, auto value) { entry.*member = std::move(value); });
}
