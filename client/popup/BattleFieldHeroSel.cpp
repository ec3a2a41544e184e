/*
 * Opens the shared team popup in its battlefield kind, handing on callback and team.
 */
#include "client/popup/BattleFieldHeroSel.h"

std::shared_ptr<engine::Layer> CreateBattleFieldHeroSelLayer(TeamCallback onSave,
                                                             const Team& team) {
    return CreateTeamSelPopup(TeamSelKind::BattleField, std::move(onSave), team);
}
