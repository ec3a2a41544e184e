/*
 * Answers the back key by calling TarvoQuit and reporting true.
 */
#include "client/SceneBaseLayer.h"

#include "bridge/TarvoSdk.h"

bool SceneBaseLayer::onKeyBack() {
    TarvoQuit();
    return true;
}
