/*
 * Stores each observer in observers_ under a rising registration number, while index_ maps its
 * (target, name) pair to that number. Adding, removing and querying go in through index_; a post
 * scans observers_ instead. Both maps must change together, since addObserver calls at() with the
 * number it finds in index_.
 */
#include "engine/NotificationCenter.h"

#include <vector>

namespace engine {

NotificationCenter& NotificationCenter::instance() {
    // Never destroyed, like the director: node destructors may run after main returns.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::addObserver(Target target, const std::string& name, Callback callback) {
    if (!callback) return;
    const auto key = std::make_pair(target, name);
    const auto existing = index_.find(key);
    if (existing != index_.end()) {
        observers_.at(existing->second).callback = std::move(callback);
        return;
    }
    const std::uint64_t order = nextOrder_++;
    observers_.emplace(order, Observer{target, name, std::move(callback)});
    index_.emplace(key, order);
}

void NotificationCenter::removeObserver(Target target, const std::string& name) {
    const auto it = index_.find(std::make_pair(target, name));
    if (it == index_.end()) return;
    observers_.erase(it->second);
    index_.erase(it);
}

void NotificationCenter::removeAllObservers(Target target) {
    // Pairs sort by target first and an empty name sorts before all others, so the target's
    // entries form one run that starts here.
    auto it = index_.lower_bound(std::make_pair(target, std::string()));
    while (it != index_.end() && it->first.first == target) {
        observers_.erase(it->second);
        it = index_.erase(it);
    }
}

bool NotificationCenter::isObserving(Target target, const std::string& name) const {
    return index_.contains(std::make_pair(target, name));
}

void NotificationCenter::postNotification(const std::string& name, const std::any& object) {
    // Numbers are collected before delivery because a callback may add or remove observers. They
    // are not reused, even after reset(), so a stale number cannot reach a newer observer.
    std::vector<std::uint64_t> orders;
    for (const auto& [order, observer] : observers_)
        if (observer.name == name) orders.push_back(order);
    // A copy of the object: an observer may change whatever the caller passed by reference.
    const std::any payload = object;
    for (const std::uint64_t order : orders) {
        const auto it = observers_.find(order);
        if (it == observers_.end()) continue;  // removed by an earlier observer
        // Copied so that the function outlives its own removal or replacement while it runs.
        const Callback callback = it->second.callback;
        callback(payload);
    }
}

}  // namespace engine
