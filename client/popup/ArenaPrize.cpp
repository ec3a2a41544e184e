/*
 * Binds the shared challenge result popup to the arena's battle screen and the arena screen its
 * button returns to.
 */
#include "client/popup/ArenaPrize.h"

#include "client/GameScene/MainMutexLayer.h"
#include "client/popup/ChallengePrize.h"

std::shared_ptr<engine::Layer> CreateArenaPrizeLayer(int result) {
    static constexpr ChallengePrizeMode kArena{"ArenaPrize", GAMELAYER_ARENABATTLE,
                                               GAMELAYER_SELARENA};
    return CreateChallengePrizeLayer(kArena, result);
}
