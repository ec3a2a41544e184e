/*
 * Constructing a scene reads the director, so its instance must be usable by then.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

Scene::Scene() {
    setContentSize(Director::instance().visibleSize());
}

}  // namespace engine
