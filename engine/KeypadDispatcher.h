#pragma once
// The back and menu keys. A key goes to the running nodes that enabled their keypad, the most
// recently enabled first; a handler that returns true has used the key and stops the delivery.

#include <cstdint>
#include <functional>
#include <map>

namespace engine {

class Node;

enum class KeypadKey { Back, Menu };

class KeypadDispatcher {
public:
    using Handler = std::function<bool(KeypadKey)>;
    // Sees every key before the handlers (a session recorder); reset() removes it.
    using Observer = std::function<void(KeypadKey)>;

    // Adds (or moves to the front, if the node already has one) the node's key handler.
    void add(Node* node, Handler handler);
    void remove(const Node* node);
    bool has(const Node* node) const;

    // Returns whether a handler used the key.
    bool dispatch(KeypadKey key);

    void setObserver(Observer observer) { observer_ = std::move(observer); }

    void reset() {
        handlers_.clear();
        observer_ = nullptr;
    }

private:
    struct Entry {
        Node* node = nullptr;
        Handler handler;
    };
    std::uint64_t nextOrder_ = 1;
    std::map<std::uint64_t, Entry> handlers_;  // by enabling order
    Observer observer_;
};

}  // namespace engine
