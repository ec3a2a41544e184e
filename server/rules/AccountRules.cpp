// The player's own account: the state sent at login, renaming, the portrait and gift codes.

#include <algorithm>

#include "protocol/MessageIds.h"
#include "server/ChallengeFight.h"
#include "server/IdleBattleService.h"
#include "server/Names.h"
#include "server/ServerLog.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

// A name has to meet both limits: ten Chinese characters of three UTF-8 bytes take 30 bytes and
// fit, while ten four-byte characters take 40 and do not.
constexpr std::size_t kMaxNameChars = 10;
constexpr std::size_t kMaxNameBytes = 31;

const std::string kNameEmpty = "名字不能为空";
const std::string kNameTooLong = "名字太长了";
const std::string kNameBad = "名字含有不能使用的字符";
const std::string kNameTaken = "这个名字已经有人使用了";
const std::string kNoDiamond = "钻石不足";
const std::string kHeadNotOwned = "还没有拥有这个英雄，不能使用这个头像";
const std::string kGiftInvalid = "礼包码无效";
const std::string kGiftUsed = "这个礼包码已经使用过了";
const std::string kGiftDone = "领取成功";

const NameRefusalTexts kNameRefusals{kNameEmpty, kNameTooLong, kNameBad};

// Works on a copy of the player. The session takes the copy over in the answer, once the store has
// succeeded, so a refused or failed rename leaves name and diamonds as they were.
void HandleRename(GameServer& server, Session& session, const protocol::Message& request) {
    ServerContext& ctx = server.context();
    NameCheck check = CheckName(TextField(request, 0), kMaxNameChars, kMaxNameBytes);
    if (auto refusal = NameRefusal(check, kNameRefusals)) return SendFloat(session, *refusal);
    const std::string& name = check.name;
    Player next = *session.player;
    // Sending the present name again is answered as a success, without a charge or a write.
    if (name == next.actor.name) {
        session.send(ActorNameMessage(name));
        return;
    }
    // The first name is free; later changes cost diamonds.
    int cost = next.actor.name.empty() ? 0 : ctx.config.renameCost;
    if (next.actor.diamond < cost) return SendFloat(session, kNoDiamond);
    next.actor.name = name;
    next.actor.diamond -= cost;

    // Shared by the store job, which sets it, and the answer, which reads it afterwards; the two
    // lambdas hold copies of the pointer, not of the flag.
    auto taken = std::make_shared<bool>(false);
    server.store(
        session,
        [next, taken](PlayerStore& store) {
            if (store.nameTaken(next.actor.name, next.actor.actorID)) {
                *taken = true;
                return;
            }
            // A constraint error from the save is reported as a taken name too. Other database
            // errors are passed on and reach the answer as a failed outcome.
            try {
                store.saveActor(next.actor);
            } catch (const SqliteError& error) {
                if (!error.isConstraint()) throw;
                *taken = true;
            }
        },
        [next, cost, taken](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            if (*taken) return SendFloat(s, kNameTaken);
            s.player = next;
            s.send(ActorNameMessage(next.actor.name));
            if (cost > 0) s.send(ActorDiamondMessage(next.actor.diamond));
        });
}

void HandleSetFace(GameServer& server, Session& session, const protocol::Message& request) {
    ServerContext& ctx = server.context();
    std::int64_t headID = IntField(request, 0);
    const Player& player = *session.player;
    // The portrait must be the resID of a hero the player holds above level 0. A hero entry at
    // level 0, or one without hero data, does not count.
    bool owned = std::any_of(player.heroes.begin(), player.heroes.end(), [&](const auto& entry) {
        const auto& [heroID, hero] = entry;
        auto info = ctx.data.heroes.find(heroID);
        return hero.level > 0 && info != ctx.data.heroes.end() && info->second.resID == headID;
    });
    if (!owned) return SendFloat(session, kHeadNotOwned);
    Player next = player;
    next.actor.headID = static_cast<int>(headID);
    server.store(
        session, [next](PlayerStore& store) { store.saveActor(next.actor); },
        [next, headID](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            s.player = next;
            s.send(ActorFaceMessage(static_cast<int>(headID)));
        });
}

void HandleGift(GameServer& server, Session& session, const protocol::Message& request) {
    ServerContext& ctx = server.context();
    auto code = GiftCodeTable::Normalise(TextField(request, 0));
    // Points into the gift table and is read again in the answer after the store, so the entry has
    // to stay in place until then. A code that cannot be normalised and one that is unknown get
    // the same reply.
    const GiftReward* reward = code ? ctx.gifts.find(*code) : nullptr;
    if (!reward) return SendFloat(session, kGiftInvalid);

    Player next = *session.player;
    next.actor.money = AddCapped(next.actor.money, reward->money);
    next.actor.diamond = AddCapped(next.actor.diamond, reward->diamond);
    std::vector<std::pair<int, int>> changed;
    for (const auto& goods : reward->goods) {
        // AddGoods() returns the new total, which is what the store and the client message take.
        // If a reward listed the same goods twice, as 5 and 2 for a player holding 3, the entries
        // would be 8 and 10, and the later one would stand.
        int count = AddGoods(next, goods.goodsID, goods.count);
        changed.emplace_back(goods.goodsID, count);
    }
    auto used = std::make_shared<bool>(false);
    std::int64_t now = ctx.clock.nowSeconds();
    server.store(
        session,
        [next, changed, used, redeemed = *code, now](PlayerStore& store) {
            // Redeeming comes before the reward is written: a code already used ends the job here,
            // with goods and actor unchanged.
            if (!store.redeemGift(next.actor.actorID, redeemed, now)) {
                *used = true;
                return;
            }
            for (const auto& [goodsID, count] : changed)
                store.setGoodsCount(next.actor.actorID, goodsID, count);
            store.saveActor(next.actor);
        },
        [next, changed, used, reward](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            // `next` already contains the reward, so the session must not adopt it when the code
            // turned out to be used.
            if (*used) return SendFloat(s, kGiftUsed);
            s.player = next;
            s.log(Who(next) + " redeemed a gift code");
            const Actor& actor = next.actor;
            if (reward->money > 0) s.send(ActorMoneyMessage(actor.money));
            if (reward->diamond > 0) s.send(ActorDiamondMessage(actor.diamond));
            for (const auto& [goodsID, count] : changed)
                s.send(ActorGoodsMessage(goodsID, count));
            SendFloat(s, kGiftDone);
        });
}

}  // namespace

void RegisterAccountRules(GameServer& server) {
    ServerContext& ctx = server.context();
    Dispatcher& d = server.dispatcher();
    // The handlers dereference session.player without a test, so they have to be registered for
    // logged-in sessions.
    d.on(MSG_CS_RENAME, Access::LoggedIn,
         [&server](Session& s, const protocol::Message& m) { HandleRename(server, s, m); });
    d.on(MSG_CS_SETFACE, Access::LoggedIn,
         [&server](Session& s, const protocol::Message& m) { HandleSetFace(server, s, m); });
    d.on(MSG_CS_GETGIFT, Access::LoggedIn,
         [&server](Session& s, const protocol::Message& m) { HandleGift(server, s, m); });

    // The account goes out first, then the bag, then the heroes; rules registered later add their
    // login parts behind these.
    auto& login = server.loginSequence();
    login.push_back([](Session& s, const Player& p) { s.send(ActorInfoMessage(p.actor)); });
    login.push_back([](Session& s, const Player& p) { s.send(PackageInfoMessage(p)); });
    login.push_back([&ctx](Session& s, const Player& p) { s.send(HeroInfoMessage(p, ctx.data)); });
}

// The order of these calls sets the order of the login answers, and some rules need the objects
// returned by earlier ones. A new rule set has to be placed with both in mind.
void RegisterAllRules(GameServer& server) {
    RegisterLoginRules(server);
    RegisterAccountRules(server);
    RegisterHeroRules(server);
    RegisterGoodsRules(server);
    RegisterHeroDevelopRules(server);
    RegisterTaskRules(server);
    RegisterShopRules(server);
    RegisterEnchantRules(server);
    // After the account: its login part needs the heroes.
    auto idle = RegisterIdleBattleRules(server);
    auto fights = RegisterChallengeFights(server);
    // After idle play: its login part answers after idle's.
    RegisterBossRules(server, idle, fights);
    RegisterArenaRules(server, fights);
    RegisterBattleFieldRules(server, fights);
    RegisterMailRules(server);
    // The clan rules read the members' kills from the clan battle, which follows the clans.
    auto kills = std::make_shared<ClanBattleKills>();
    // The clan rules and the clan battle need each other. The clan rules therefore get a holder
    // that is still empty; the lambda looks into it at the time of the call and answers 0 until
    // the assignment below has filled it.
    auto clans = RegisterClanRules(server, [kills](PlayerStore& store, std::int64_t actorID) {
        return *kills ? (*kills)(store, actorID) : 0;
    });
    *kills = RegisterClanBattleRules(server, fights, clans);
    RegisterChatRules(server, clans);
    RegisterPayRules(server);  // last: its login part answers after all the others
}

}  // namespace server
