#include "engine/KeypadDispatcher.h"

#include <vector>

#include "engine/Node.h"

namespace engine {

void KeypadDispatcher::add(Node* node, Handler handler) {
    if (node == nullptr || !handler) return;
    remove(node);
    handlers_.emplace(nextOrder_++, Entry{node, std::move(handler)});
}

void KeypadDispatcher::remove(const Node* node) {
    std::erase_if(handlers_, [node](const auto& item) { return item.second.node == node; });
}

bool KeypadDispatcher::has(const Node* node) const {
    for (const auto& [order, entry] : handlers_)
        if (entry.node == node) return true;
    return false;
}

bool KeypadDispatcher::dispatch(KeypadKey key) {
    if (observer_) observer_(key);
    std::vector<std::uint64_t> orders;
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
        orders.push_back(it->first);
    for (const std::uint64_t order : orders) {
        const auto it = handlers_.find(order);
        if (it == handlers_.end() || !it->second.node->isRunning()) continue;
        const Handler handler = it->second.handler;
        if (handler(key)) return true;
    }
    return false;
}

}  // namespace engine
