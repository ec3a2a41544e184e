#pragma once
// The arena's result popup, shown on the arena battle screen when a battle's result arrives
// (popup/ChallengePrize: node name "ArenaPrize"; its button returns to the arena screen).

#include <memory>

namespace engine {
class Layer;
}

std::shared_ptr<engine::Layer> CreateArenaPrizeLayer(int result);
