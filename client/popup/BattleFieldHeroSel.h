#pragma once
// The battlefield team popup: the team popup (client/popup/HeroSel.h) with each hero's remaining
// battlefield hit points as a bar and a dead mark over fallen heroes, who cannot be added.

#include <memory>

#include "client/popup/HeroSel.h"

namespace engine {
class Layer;
}

std::shared_ptr<engine::Layer> CreateBattleFieldHeroSelLayer(TeamCallback onSave, const Team& team);
