#pragma once
// The root of a tree that the director runs. Its content size is the visible size at creation.

#include <memory>

#include "engine/Node.h"

namespace engine {

class Scene : public Node {
public:
    Scene();
    static std::shared_ptr<Scene> create() { return make<Scene>(); }
};

}  // namespace engine
