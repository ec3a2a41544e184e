// The economy: the three currency shops (purchases and paid refreshes), the treasure draws and
// the gold purchases, each checked against the player's state of the current game day and
// stored in one transaction with the currency and the goods it moves; and the counters the
// client shows, sent at login and whenever they change.
//
// A player's shop state (ShopStore) is loaded at login and kept here for the session; a new game
// day brings new assortments and puts every count back to 0.

#include <memory>
#include <unordered_map>

#include "game/BuyMoney.h"
#include "game/ShopRefresh.h"
#include "game/Vip.h"
#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "server/ShopStore.h"
#include "server/rules/Rules.h"
#include "server/rules/ServiceRequests.h"
#include "server/rules/ShopStock.h"

namespace server {
namespace {

const std::string kShopUnknown = "没有这个商店";
const std::string kSlotEmpty = "这个位置没有商品";
const std::string kSoldOut = "这件商品已经卖完了";
const std::string kBagFull = "背包里放不下了";
const std::string kNoMoney = "金币不足";
const std::string kNoDiamond = "钻石不足";
const std::string kNoHonor = "荣誉不足";
const std::string kNoMedal = "勋章不足";
const std::string kDrawUnknown = "没有这种抽取方式";
const std::string kDrawLimit = "今天的钻石抽取次数已经用完了";
const std::string kNoTreasure = "宝物还没有上架";
const std::string kBuyMoneyLimit = "今天的金币购买次数已经用完了";
const std::string kShopNotReady = "商店还没有准备好，请稍后再试";

constexpr std::int64_t kSecondsPerDay = 86400;
// The kind of draw as field 0 of the request carries it. It also goes into the salt of the draw's
// seed, so renumbering changes the draws.
constexpr int kGoldDraw = 0;
constexpr int kDiamondDraw = 1;

// What one roll of the dice is for, so that no two share a seed.
enum Salt : int { kSaltAssortment = 1, kSaltTreasure = 4, kSaltCritical = 5 };

// Worked out from payValue at each call instead of being stored, so a recharge changes the limits
// from the next request on.
int VipLevel(const Player& player, const GameData& data) {
    return game::VipRankForPayValue(data.vip, player.actor.payValue);
}

// The balance a price type spends, and its message.
int* BalanceOf(Actor& actor, int priceType) {
    // The pointer leads into the actor passed in, so spending through it changes that actor; onBuy
    // passes its own copy. A price type not listed gives null, which the caller must check.
    switch (priceType) {
        case game::kPriceGold:
            return &actor.money;
        case game::kPriceHonor:
            return &actor.honor;
        case game::kPriceMedal:
            return &actor.medal;
        case game::kPriceDiamond:
            return &actor.diamond;
        default:
            return nullptr;
    }
}

// Any other price type reads as diamonds. onBuy gets here only after BalanceOf has accepted the
// type, so there the default case does mean diamonds.
const std::string& ShortOf(int priceType) {
    switch (priceType) {
        case game::kPriceGold:
            return kNoMoney;
        case game::kPriceHonor:
            return kNoHonor;
        case game::kPriceMedal:
            return kNoMedal;
        default:
            return kNoDiamond;
    }
}

// Like ShortOf, it falls back to diamonds and relies on BalanceOf having turned unknown price
// types away.
MessageBuilder BalanceMessage(const Actor& actor, int priceType) {
    switch (priceType) {
        case game::kPriceGold:
            return ActorMoneyMessage(actor.money);
        case game::kPriceHonor:
            return ActorHonorMessage(actor.honor);
        case game::kPriceMedal:
            return ActorMedalMessage(actor.medal);
        default:
            return ActorDiamondMessage(actor.diamond);
    }
}

void Roll(ShopState& state, int shop, std::int64_t actorID, const GameData& data, int count) {
    // The factor 16 keeps the salts apart: shops 0, 1 and 2 use 1, 17 and 33, while the draws use
    // 4 and 20 and the gold purchase 5. The seed also takes state.day, so the day must be set
    // before the roll.
    ShopRng rng(ShopSeed(actorID, state.day, kSaltAssortment + shop * 16, count));
    state.shops[static_cast<std::size_t>(shop)] = RollAssortment(shop, data.goods, rng);
}

// A new game day: fresh assortments and every count back to 0. True when the day changed.
bool RollDay(ShopState& state, std::int64_t now, std::int64_t actorID, const GameData& data) {
    // Days are cut at whole multiples of 86400 seconds: second 86399 is still day 0, second 86400
    // is day 1.
    const std::int64_t day = now / kSecondsPerDay;
    // Any difference counts as a new day, not only a later one.
    if (state.day == day) return false;
    ShopState fresh;
    // Set before the rolls below, which put the day into their seeds. They pass count 0; paid
    // refreshes pass 1 and up.
    fresh.day = day;
    for (int shop = 0; shop < game::kShopCount; ++shop)
        Roll(fresh, shop, actorID, data, 0);
    state = fresh;
    return true;
}

// Each request follows one path: requestState gives the current state, the handler checks it and
// changes copies of the player and the state, and commit stores the copies and makes them the
// session's own. A refusal along the way therefore has nothing to undo.
class ShopService {
public:
    explicit ShopService(GameServer& server)
        : server_(server), ctx_(server.context()), store_(server.context().store.database()) {}

    // The shop state, read with the login; what it returns sends it.
    LoginSender loadAtLogin(std::int64_t actorID);
    void onBuy(Session& session, const protocol::Message& request);
    void onRefresh(Session& session, const protocol::Message& request);
    void onDraw(Session& session, const protocol::Message& request);
    void onBuyMoney(Session& session);
    // A new game day's assortments and counts go out unasked.
    void onDayStart(Session& session) {
        // A session that a request has already rolled to the new day reports no change here, so
        // its shops do not go out twice.
        bool dayChanged = false;
        const ShopState* state = stateOf(session, dayChanged);
        if (state && dayChanged) sendAll(session, *session.player, *state);
    }
    void forget(Session& session) { states_.erase(session.id()); }

private:
    // The session's shop state rolled to the current day (what a new day changes is stored and
    // sent with the request's own change); null before the login loaded it.
    ShopState* stateOf(Session& session, bool& dayChanged);
    // The state a request works on, rolled like stateOf (a new day's shops go out first); null,
    // with the refusal sent, while it is not loaded.
    ShopState* requestState(Session& session);
    void sendAll(Session& session, const Player& player, const ShopState& state);
    void sendShop(Session& session, const ShopState& state, int shop);
    // Stores the player and the shop state together, then keeps both and runs `answer`.
    void commit(Session& session, Player next, ShopState state,
                std::vector<std::pair<int, int>> goods, std::function<void(Session&)> answer);

    GameServer& server_;
    ServerContext& ctx_;
    // Used in the login load and in the work commit hands to server_.store, not directly by the
    // request handlers.
    ShopStore store_;
    // By session ID: the state as loaded or last stored, or as rolled to a new day since. An entry
    // appears when the login's sender runs and goes when the session closes.
    std::unordered_map<std::uint64_t, ShopState> states_;
};

// ---------------------------------------------------------------------------------------------
// State and messages

ShopState* ShopService::stateOf(Session& session, bool& dayChanged) {
    const auto it = states_.find(session.id());
    // dayChanged is left untouched on this path, so callers start it at false.
    if (it == states_.end() || !session.player) return nullptr;
    // Rolls the kept entry in place without storing it. If the session ends before the next
    // change, the next login that day finds the old day stored and rolls again with the same seed
    // inputs.
    dayChanged =
        RollDay(it->second, ctx_.clock.nowSeconds(), session.player->actor.actorID, ctx_.data);
    return &it->second;
}

ShopState* ShopService::requestState(Session& session) {
    bool dayChanged = false;
    ShopState* current = stateOf(session, dayChanged);
    if (!current) {
        SendFloat(session, kShopNotReady);
        return nullptr;
    }
    // The request is judged against the new day's stock and counts, so the client is sent these
    // before any answer.
    if (dayChanged) sendAll(session, *session.player, *current);
    return current;
}

void ShopService::sendShop(Session& session, const ShopState& state, int shop) {
    for (int slot = 0; slot < game::kShopSlots; ++slot)
        session.send(ShopSlotMessage(
            shop, slot,
            state.shops[static_cast<std::size_t>(shop)][static_cast<std::size_t>(slot)]));
}

void ShopService::sendAll(Session& session, const Player& player, const ShopState& state) {
    for (int shop = 0; shop < game::kShopCount; ++shop)
        sendShop(session, state, shop);
    session.send(ShopRefreshesMessage(state.refreshes));
    // The two zeros stand where onDraw puts the goods and the number drawn: this message only
    // shows the price of the next gold draw.
    session.send(TreasureMessage(TreasureGoldPrice(state.goldDraws), 0, 0));
    const int vip = VipLevel(player, ctx_.data);
    const tables::VIPInfo benefits = game::VipInfoOf(ctx_.data.vip, vip);
    session.send(TreasureDrawsMessage(state.diamondDraws, benefits.treasureDiamondNum));
    // The last 0 is the doubled flag, which onBuyMoney sets to 1 when a purchase is doubled.
    session.send(BuyMoneyMessage(GoldPerPurchase(player.actor.level), state.moneyBought, 0));
}

void ShopService::commit(Session& session, Player next, ShopState state,
                         std::vector<std::pair<int, int>> goods,
                         std::function<void(Session&)> answer) {
    const std::int64_t actorID = next.actor.actorID;
    // Works in two steps: the first function writes the actor, goods and shop state, and the
    // second runs with the outcome. Both hold copies, so they do not depend on the handler's
    // locals, which are gone by then.
    server_.store(
        session,
        [this, actorID, actor = next.actor, state, goods](PlayerStore& store) {
            store.saveActor(actor);
            // Each pair holds a goods ID and its new total, not an increment: with 3 held and 5
            // bought, the count is 8.
            for (const auto& [goodsID, count] : goods)
                store.setGoodsCount(actorID, goodsID, count);
            store_.save(actorID, state);
        },
        [this, next, state, answer](Session& s, const DbOutcome& outcome) {
            // On failure the session keeps its old player and shop state, so nothing was spent and
            // the player can ask again.
            if (!outcome.ok) return SendBusy(s);
            s.player = next;
            states_[s.id()] = state;
            answer(s);
        });
}

// ---------------------------------------------------------------------------------------------
// Login

LoginSender ShopService::loadAtLogin(std::int64_t actorID) {
    // A new day's assortments are stored with the login itself.
    ShopState state = store_.load(actorID).value_or(ShopState{});
    // RollDay is true only when it changed the state, so a second login on the same day writes
    // nothing here.
    if (RollDay(state, ctx_.clock.nowSeconds(), actorID, ctx_.data)) store_.save(actorID, state);
    return [this, state](Session& s, const Player& player) {
        // The load knew only the actor; the session's ID is available here, so the entry is made
        // now. It must exist before stateOf looks for it.
        states_[s.id()] = state;
        // A day that started since is rolled as every request rolls it (stored with the next
        // change), so the login shows the day it is now.
        bool dayChanged = false;
        const ShopState* now = stateOf(s, dayChanged);
        // stateOf gives null if the session has no player set; the state as loaded is sent then.
        sendAll(s, player, now ? *now : state);
    };
}

// ---------------------------------------------------------------------------------------------
// Requests

void ShopService::onBuy(Session& session, const protocol::Message& request) {
    const std::int64_t shop = IntField(request, 0);
    const std::int64_t slot = IntField(request, 1);
    // Runs before the range checks, so a new day's shops go out even if the request itself is then
    // refused.
    ShopState* current = requestState(session);
    if (!current) return;
    // The fields are 64-bit and come from the client; they are checked before the casts below use
    // them as indexes.
    if (shop < 0 || shop >= game::kShopCount) return SendFloat(session, kShopUnknown);
    if (slot < 0 || slot >= game::kShopSlots) return SendFloat(session, kSlotEmpty);
    const ShopSlotState offer =
        current->shops[static_cast<std::size_t>(shop)][static_cast<std::size_t>(slot)];
    if (offer.goodsID <= 0 || offer.goodsNum <= 0) return SendFloat(session, kSlotEmpty);
    if (offer.isGone > 0) return SendFloat(session, kSoldOut);

    Player next = *session.player;
    // Points into next, so the subtraction below leaves the session's player alone until the store
    // succeeds.
    int* balance = BalanceOf(next.actor, offer.priceType);
    if (!balance) return SendFloat(session, kSlotEmpty);
    if (*balance < offer.priceValue) return SendFloat(session, ShortOf(offer.priceType));
    // Checked before paying, because AddGoods keeps the count inside the limit and would cut off
    // goods already paid for. With room for 5, a slot of 5 fits and one of 6 is refused.
    if (HeldGoods(next, offer.goodsID) + offer.goodsNum > kMaxGoodsCount)
        return SendFloat(session, kBagFull);

    *balance -= offer.priceValue;
    const int count = AddGoods(next, offer.goodsID, offer.goodsNum);
    ShopState state = *current;
    ShopSlotState& sold =
        state.shops[static_cast<std::size_t>(shop)][static_cast<std::size_t>(slot)];
    // Marked before the lambda below is built: it captures the slot by value, and the client must
    // be sent the sold slot.
    sold.isGone = 1;
    const int shopNumber = static_cast<int>(shop);
    const int slotNumber = static_cast<int>(slot);
    commit(session, next, state, {{offer.goodsID, count}},
           [next, offer, sold, shopNumber, slotNumber, count](Session& s) {
               s.log(Who(next) + " bought " + std::to_string(offer.goodsNum) + " x goods " +
                     std::to_string(offer.goodsID) + " in shop " + std::to_string(shopNumber) +
                     " for " + std::to_string(offer.priceValue));
               s.send(BalanceMessage(next.actor, offer.priceType));
               s.send(ActorGoodsMessage(offer.goodsID, count));
               s.send(ShopSlotMessage(shopNumber, slotNumber, sold));
           });
}

void ShopService::onRefresh(Session& session, const protocol::Message& request) {
    const std::int64_t shop = IntField(request, 0);
    ShopState* current = requestState(session);
    if (!current) return;
    if (shop < 0 || shop >= game::kShopCount) return SendFloat(session, kShopUnknown);
    const int shopNumber = static_cast<int>(shop);
    // The refreshes already made today set the price. The day's first refresh costs
    // ShopRefreshPrice(0) and is rolled with count 1, since count 0 was the assortment the day
    // began with.
    const int made = current->refreshes[static_cast<std::size_t>(shopNumber)];
    const int price = game::ShopRefreshPrice(made);
    Player next = *session.player;
    if (next.actor.diamond < price) return SendFloat(session, kNoDiamond);

    next.actor.diamond -= price;
    ShopState state = *current;
    state.refreshes[static_cast<std::size_t>(shopNumber)] = made + 1;
    // Replaces the whole shop, slots already sold included.
    Roll(state, shopNumber, next.actor.actorID, ctx_.data, made + 1);
    commit(session, next, state, {}, [this, next, state, shopNumber, price](Session& s) {
        s.log(Who(next) + " refreshed shop " + std::to_string(shopNumber) + " for " +
              std::to_string(price) + " diamonds");
        s.send(ActorDiamondMessage(next.actor.diamond));
        sendShop(s, state, shopNumber);
        s.send(ShopRefreshesMessage(state.refreshes));
    });
}

void ShopService::onDraw(Session& session, const protocol::Message& request) {
    const std::int64_t kind = IntField(request, 0);
    ShopState* current = requestState(session);
    if (!current) return;
    if (kind != kGoldDraw && kind != kDiamondDraw) return SendFloat(session, kDrawUnknown);
    Player next = *session.player;
    const int limit = game::VipInfoOf(ctx_.data.vip, VipLevel(next, ctx_.data)).treasureDiamondNum;
    const bool withGold = kind == kGoldDraw;
    // Only diamond draws are limited: with a limit of 3, counts 0, 1 and 2 pass and 3 is refused.
    // Gold draws have no limit here, but their price is taken from the day's count.
    if (!withGold && current->diamondDraws >= limit) return SendFloat(session, kDrawLimit);
    const int price =
        withGold ? TreasureGoldPrice(current->goldDraws) : game::kTreasureDiamondPrice;
    int& balance = withGold ? next.actor.money : next.actor.diamond;
    if (balance < price) return SendFloat(session, withGold ? kNoMoney : kNoDiamond);

    ShopState state = *current;
    // A reference into the copied state. The seed below takes the count before this draw is added,
    // so the day's first draw uses 0.
    int& made = withGold ? state.goldDraws : state.diamondDraws;
    ShopRng rng(
        ShopSeed(next.actor.actorID, state.day, kSaltTreasure + static_cast<int>(kind) * 16, made));
    const std::optional<DrawnGoods> drawn =
        DrawTreasure(static_cast<int>(kind), ctx_.data.goods, rng);
    // This refusal and the next come before the price is taken and the draw counted, so trying
    // again seeds the dice with the same values.
    if (!drawn) return SendFloat(session, kNoTreasure);
    if (HeldGoods(next, drawn->goodsID) + drawn->count > kMaxGoodsCount)
        return SendFloat(session, kBagFull);
    balance -= price;
    ++made;
    const int count = AddGoods(next, drawn->goodsID, drawn->count);
    const int given = drawn->count;
    commit(session, next, state, {{drawn->goodsID, count}},
           [next, state, withGold, drawn = *drawn, count, given, price, limit](Session& s) {
               s.log(Who(next) + " drew " + std::to_string(given) + " x goods " +
                     std::to_string(drawn.goodsID) + " for " + std::to_string(price) +
                     (withGold ? " gold" : " diamonds"));
               s.send(withGold ? ActorMoneyMessage(next.actor.money)
                               : ActorDiamondMessage(next.actor.diamond));
               s.send(ActorGoodsMessage(drawn.goodsID, count));
               // goldDraws already includes this draw, so after a gold draw the price shown is
               // that of the next one.
               s.send(TreasureMessage(TreasureGoldPrice(state.goldDraws), drawn.goodsID, given));
               if (!withGold) s.send(TreasureDrawsMessage(state.diamondDraws, limit));
           });
}

void ShopService::onBuyMoney(Session& session) {
    ShopState* current = requestState(session);
    if (!current) return;
    Player next = *session.player;
    const int vip = VipLevel(next, ctx_.data);
    // The limit depends on the VIP level, and the count starts again at 0 each game day.
    if (current->moneyBought >= game::BuyMoneyLimit(ctx_.data.vip, vip))
        return SendFloat(session, kBuyMoneyLimit);
    const int price = game::BuyMoneyPrice(current->moneyBought);
    if (next.actor.diamond < price) return SendFloat(session, kNoDiamond);

    ShopState state = *current;
    // Seeded with the purchases made before this one, so a purchase whose store failed is seeded
    // the same way when repeated.
    ShopRng rng(ShopSeed(next.actor.actorID, state.day, kSaltCritical, state.moneyBought));
    const int critChance = game::VipInfoOf(ctx_.data.vip, vip).buyMoneyCrtiPercent;
    // The dice give 1 to 100: a chance of 15 doubles on 1 to 15, 0 never doubles and 100 always
    // does.
    const bool critical = std::uniform_int_distribution<int>(1, 100)(rng) <= critChance;
    const int perPurchase = GoldPerPurchase(next.actor.level);
    next.actor.diamond -= price;
    next.actor.money = AddCapped(next.actor.money, critical ? 2 * perPurchase : perPurchase);
    ++state.moneyBought;
    commit(session, next, state, {}, [next, state, price, perPurchase, critical](Session& s) {
        s.log(Who(next) + " bought gold " + std::to_string(state.moneyBought) + " for " +
              std::to_string(price) + " diamonds" + (critical ? ", doubled" : ""));
        s.send(ActorDiamondMessage(next.actor.diamond));
        s.send(ActorMoneyMessage(next.actor.money));
        // Carries the gold of a plain purchase and a flag for doubling; the balance sent just
        // before already holds the doubled gold.
        s.send(BuyMoneyMessage(perPurchase, state.moneyBought, critical ? 1 : 0));
    });
}

}  // namespace

void RegisterShopRules(GameServer& server) {
    auto service = std::make_shared<ShopService>(server);
    // This helper may go out of scope at the end of the function: each handler it registers holds
    // its own share of the service.
    ServiceRequests requests(server.dispatcher(), service);
    requests.on(MSG_CS_BUYSHOPGOODS, &ShopService::onBuy);
    requests.on(MSG_CS_REFRESHSHOP, &ShopService::onRefresh);
    requests.on(MSG_CS_CALLBAOWU, &ShopService::onDraw);
    requests.on(MSG_CS_BUYMONEY, &ShopService::onBuyMoney);
    // The PlayerStore is not needed, as the service reads through its own ShopStore on the same
    // database.
    server.addLoginLoad([service](PlayerStore&, const Player& player) {
        return service->loadAtLogin(player.actor.actorID);
    });
    server.dayStart().add([service](Session& s) { service->onDayStart(s); });
    // Without this, states_ would keep an entry for every session that ever logged in.
    server.onSessionClosed([service](Session& s) { service->forget(s); });
}

}  // namespace server
