// The player's goods: combining one goods from the materials of its recipe, for its gold price.

#include <utility>
#include <vector>

#include "game/Combine.h"
#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "server/TaskProgress.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kCannotCombine = "这个物品不能合成";
const std::string kMaterialsShort = "合成材料不足";
const std::string kMoneyShort = "金钱不足";
const std::string kGoodsFull = "这个物品已经满了";

// The bag counts a combination changed, the product last: the combine popup steps back once the
// product arrives, and by then it finds the materials already spent.
std::vector<std::pair<int, int>> ChangedCounts(const Player& next, const game::Combination& made,
                                               int productID) {
    std::vector<std::pair<int, int>> changed;
    for (const auto& [goodsID, pieces] : made.materials)
        if (goodsID != productID) changed.emplace_back(goodsID, HeldGoods(next, goodsID));
    changed.emplace_back(productID, HeldGoods(next, productID));
    return changed;
}

void HandleCombineGoods(GameServer& server, Session& session, const protocol::Message& request) {
    const ServerContext& ctx = server.context();
    const std::int64_t requested = IntField(request, 0);
    const int productID = static_cast<int>(requested);  // an int32 field
    const std::optional<game::Combination> made = game::CombinationOf(ctx.data.goods, productID);
    if (productID <= 0 || !made) return SendFloat(session, kCannotCombine);
    const Player& player = *session.player;
    if (!game::HoldsMaterials(*made, player.bag)) return SendFloat(session, kMaterialsShort);
    if (player.actor.money < made->price) return SendFloat(session, kMoneyShort);
    const auto product = player.bag.find(productID);
    // A full stack would swallow the new piece while the materials are gone.
    if (product != player.bag.end() && product->second >= kMaxGoodsCount &&
        !made->materials.contains(productID))
        return SendFloat(session, kGoodsFull);

    Player next = player;
    next.actor.money -= made->price;
    for (const auto& [goodsID, pieces] : made->materials)
        AddGoods(next, goodsID, -pieces);
    AddGoods(next, productID, 1);
    const TaskProgress progress = CountProgress(ctx, next, TaskEvent::GoodsCombined, 1);
    const auto changed = ChangedCounts(next, *made, productID);
    const int price = made->price;
    server.store(
        session,
        [next, changed, progress](PlayerStore& store) {
            for (const auto& [goodsID, count] : changed)
                store.setGoodsCount(next.actor.actorID, goodsID, count);
            store.saveActor(next.actor);
            progress.save(store);
        },
        [next, changed, price, productID, progress](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            s.player = next;
            s.log(Who(next) + " combined goods " + std::to_string(productID));
            if (price != 0) s.send(ActorMoneyMessage(next.actor.money));
            for (const auto& [goodsID, count] : changed)
                s.send(ActorGoodsMessage(goodsID, count));
            progress.send(s);
        });
}

}  // namespace

void RegisterGoodsRules(GameServer& server) {
    server.dispatcher().on(
        MSG_CS_COMGOODS, Access::LoggedIn,
        [&server](Session& s, const protocol::Message& m) { HandleCombineGoods(server, s, m); });
}

}  // namespace server
