#pragma once
// The battlefield's result popup, shown on the battlefield battle screen when a battle's result
// arrives (popup/ChallengePrize: node name "BattleFieldPrize"; its button returns to the
// battlefield screen).

#include <memory>

namespace engine {
class Layer;
}

std::shared_ptr<engine::Layer> CreateBattleFieldPrizeLayer(int result);
