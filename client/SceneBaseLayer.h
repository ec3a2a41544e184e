#pragma once
// The bottom layer of the login and game scenes: it takes the keys. The back key asks the store
// SDK to quit; the menu key does nothing.

#include "engine/Layer.h"

class SceneBaseLayer : public engine::Layer {
public:
    bool onKeyBack() override;
    bool onKeyMenu() override { return true; }
};
