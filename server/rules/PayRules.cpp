// Recharges: the store stand-in's checkout (an order written only once it is paid, with a
// receipt signed by the pay key), the crediting of paid orders when the client reports a
// payment (MSG_CS_PAYOVER) and at login, the monthly ticket's daily diamonds, and the payment
// state (MSG_SC_PAYINFO) sent at login and after every change.

#include <chrono>
#include <future>

#include "game/Recharge.h"
#include "protocol/MessageIds.h"
#include "server/PayStore.h"
#include "server/ServerLog.h"
#include "server/rules/Rules.h"
#include "server/rules/SessionAccounts.h"

namespace server {
namespace {

constexpr std::size_t kMaxNoteBytes = 64;
// How long the checkout waits for its order to be durable before it answers "busy".
constexpr auto kCheckoutWait = std::chrono::seconds(15);

const std::string kPaid = "充值成功";
const std::string kNothingPaid = "没有需要处理的充值订单";

struct Settlement {
    Player player;
    PayState state;
    int credited = 0;
    int refused = 0;
    bool ticketPaid = false;
};

class PayService {
public:
    PayService(GameServer& server, const PayKey& key)
        : server_(server), key_(key), pay_(server.context().store.database()) {}

    // Credits every paid order of the session's player not credited yet, pays the ticket's
    // day, and answers with the new state. `reported`: the client said a payment was made.
    void settle(Session& session, bool reported) {
        if (!session.player) return;
        auto work = std::make_shared<Settlement>();
        work->player = *session.player;
        const std::int64_t now = server_.context().clock.nowSeconds();
        server_.store(
            session,
            [this, work, now](PlayerStore& store) {
                Actor& actor = work->player.actor;
                const std::int64_t today = PayDayOf(now);
                work->state = pay_.loadState(actor.actorID);
                for (const PayOrder& order : pay_.pendingOrders(actor.actorID)) {
                    const bool genuine = PayOrderGenuine(key_, order, actor.actorID);
                    if (!pay_.settleOrder(order.orderID, genuine, now)) continue;
                    if (!genuine) {
                        ++work->refused;
                        continue;
                    }
                    CreditPayOrder(order, actor, work->state, today);
                    ++work->credited;
                }
                work->ticketPaid = PayTicketDay(actor, work->state, today);
                if (work->credited > 0 || work->refused > 0 || work->ticketPaid) {
                    pay_.saveState(actor.actorID, work->state);
                    store.saveActor(actor);
                }
            },
            [this, work, now, reported](Session& s, const DbOutcome& outcome) {
                if (!outcome.ok) return reported ? SendBusy(s) : void();
                const int diamondBefore = s.player->actor.diamond;
                s.player = work->player;
                const Actor& actor = work->player.actor;
                known_.put(s, {actor.actorID, work->state, PayDayOf(now)});
                if (work->refused > 0) {
                    s.log(Who(actor.actorID) + ": " + std::to_string(work->refused) +
                          " payment orders refused (bad receipt)");
                }
                if (work->credited > 0) {
                    s.log(Who(actor.actorID) + " credited " + std::to_string(work->credited) +
                          " payment orders");
                }
                if (actor.diamond != diamondBefore) s.send(ActorDiamondMessage(actor.diamond));
                s.send(PayInfoMessage(PayInfoOf(actor, work->state, PayDayOf(now))));
                if (work->credited > 0) {
                    SendFloat(s, kPaid);
                } else if (reported) {
                    SendFloat(s, kNothingPaid);
                }
            },
            // A credited payment must not be lost to a locked database.
            DbPatience::Retry);
    }

    // At the start of a game day a running ticket pays the new day's diamonds and the payment
    // state goes out with the days left (or, on the day the ticket ran out, with the ticket on
    // sale again). A session settled on the new day already, as by a login on it, is left
    // alone; so is one without a ticket, whose state the new day does not change.
    void onDayStart(Session& session) {
        const Known* known = known_.find(session);
        const std::int64_t today = PayDayOf(server_.context().clock.nowSeconds());
        if (!known || known->day >= today || known->state.ticketEndDay < today) return;
        settle(session, false);
    }
    void forget(Session& session) { known_.forget(session); }

    // The store's side: writes the paid order once the account and the price check. Runs on
    // an HTTP worker and waits for the writer.
    StorePayAnswer checkout(const StorePayRequest& request) {
        const std::optional<int> price = game::RechargePrice(request.offer);
        if (!price) return {400, "unknown offer"};
        if (request.amount != *price * 100) return {400, "wrong amount"};
        if (request.note.size() > kMaxNoteBytes) return {400, "note too long"};
        auto answer = std::make_shared<StorePayAnswer>(StorePayAnswer{500, "not settled"});
        auto promise = std::make_shared<std::promise<StorePayAnswer>>();
        std::future<StorePayAnswer> future = promise->get_future();
        const std::int64_t now = server_.context().clock.nowSeconds();
        server_.writer().submit(
            [this, request, answer, now](PlayerStore& store) {
                const std::optional<Player> player = store.loadByDevice(request.device);
                if (!player || player->actor.actorID != request.actorID) {
                    *answer = {403, "the account does not own this player"};
                    return;
                }
                if (request.offer == game::kTicketOffer &&
                    TicketActive(pay_.loadState(request.actorID), PayDayOf(now))) {
                    *answer = {409, "the ticket is still running"};
                    return;
                }
                PayOrder order;
                order.orderID = NewPayOrderID();
                order.actorID = request.actorID;
                order.offer = request.offer;
                order.amount = request.amount;
                order.note = request.note;
                order.receipt = SignPayOrder(key_, order);
                pay_.addOrder(order, now);
                *answer = {200, order.orderID};
            },
            [answer, promise](const DbOutcome& outcome) {
                promise->set_value(outcome.ok ? *answer : StorePayAnswer{503, "busy"});
            });
        try {
            if (future.wait_for(kCheckoutWait) != std::future_status::ready) {
                return {503, "busy"};
            }
            return future.get();
        } catch (const std::future_error&) {
            return {503, "stopping"};  // the writer ended before the order was written
        }
    }

private:
    // The payment state of the session's player as last settled, and the game day it was
    // settled on.
    struct Known {
        std::int64_t actorID = 0;
        PayState state;
        std::int64_t day = 0;
    };

    GameServer& server_;
    const PayKey& key_;
    PayStore pay_;  // used on the writer's thread only
    SessionAccounts<Known> known_;
};

}  // namespace

void RegisterPayRules(GameServer& server) {
    auto service = std::make_shared<PayService>(server, server.context().payKey);
    server.storeCheckout() = [service](const StorePayRequest& request) {
        return service->checkout(request);
    };
    server.dispatcher().on(
        MSG_CS_PAYOVER, Access::LoggedIn,
        [service](Session& s, const protocol::Message&) { service->settle(s, true); });
    // Once the login's other steps are done: they change the player too, and each step works
    // on the player as the one before left it.
    server.loginSequence().push_back([service](Session& s, const Player&) {
        s.whenReady([service, weak = s.weak_from_this()] {
            if (auto live = weak.lock(); live && live->isActive()) service->settle(*live, false);
        });
    });
    server.dayStart().add([service](Session& s) { service->onDayStart(s); });
    server.onSessionClosed([service](Session& s) { service->forget(s); });
}

}  // namespace server
