/*
 * Builds the clan battle team popup through the shared team code and hands both confirmed teams to
 * the request sender; the slot keeps the open popup, so a second call gets it back even when it
 * asks for the other mode.
 */
#include "client/popup/ClanBattleJoin.h"

#include "client/popup/HeroSel.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "engine/Layer.h"

namespace {

PopupSlot<> s_popup;

}  // namespace

std::shared_ptr<engine::Layer> CreateClanBattleJoinLayer(int mode) {
    if (auto open = s_popup.shown()) return open;
    // Any value other than CLANBATTLEJOIN_MODE_CHANGE, for example 2, counts as sign-up.
    const TeamSelKind kind = mode == CLANBATTLEJOIN_MODE_CHANGE ? TeamSelKind::ClanBattleChange
                                                                : TeamSelKind::ClanBattleSignUp;
    auto popup = CreateClanTeamsPopup(
        kind, "ClanBattleJoin",
        [](const Team& team1, const Team& team2) { SendSetFactionBatHero(team1, team2); },
        ClanBattlePlacesFromServer());
    s_popup.hold(popup);
    return popup;
}

void InitClanBattleJoinUnit() {
    s_popup.forget();
}
