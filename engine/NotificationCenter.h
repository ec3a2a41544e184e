#pragma once
// Named notifications carrying one object (a std::any: an int screen ID, a string, a pointer).
// Observers are keyed by their target (any address, usually a node) and the notification name;
// a target observes a name at most once (adding again replaces the callback and keeps its
// place). Delivery follows registration order. Observers removed during a post are not called
// any more; observers added during a post get the next post. A destroyed node's observers are
// dropped with it.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace engine {

class NotificationCenter {
public:
    using Target = const void*;
    using Callback = std::function<void(const std::any& object)>;

    static NotificationCenter& instance();

    void addObserver(Target target, const std::string& name, Callback callback);
    void removeObserver(Target target, const std::string& name);
    void removeAllObservers(Target target);
    bool isObserving(Target target, const std::string& name) const;
    std::size_t observerCount() const { return observers_.size(); }

    void postNotification(const std::string& name, const std::any& object = {});

    void reset() {
        observers_.clear();
        index_.clear();
    }

private:
    struct Observer {
        Target target = nullptr;
        std::string name;
        Callback callback;
    };
    std::uint64_t nextOrder_ = 1;
    std::map<std::uint64_t, Observer> observers_;  // by registration order
    std::map<std::pair<Target, std::string>, std::uint64_t> index_;
};

}  // namespace engine
