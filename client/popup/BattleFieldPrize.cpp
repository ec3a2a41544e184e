/*
 * Binds the shared challenge result popup to the battlefield's battle screen and the battlefield
 * screen its button returns to.
 */
#include "client/popup/BattleFieldPrize.h"

#include "client/GameScene/MainMutexLayer.h"
#include "client/popup/ChallengePrize.h"

std::shared_ptr<engine::Layer> CreateBattleFieldPrizeLayer(int result) {
    static constexpr ChallengePrizeMode kBattleField{
        "BattleFieldPrize", GAMELAYER_BATTLEFIELDBATTLE, GAMELAYER_SELBATTLEFIELD};
    return CreateChallengePrizeLayer(kBattleField, result);
}
