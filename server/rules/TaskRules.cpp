// Daily tasks, achievements and the monthly sign-in: the state sent at login (which also counts
// the day's login), taking a reward that is ready, and signing in once a game day.

#include <limits>
#include <random>

#include "game/Vip.h"
#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "server/TaskProgress.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

const std::string kUnknownTask = "没有这个任务";
const std::string kAlreadyTaken = "奖励已经领取过了";
const std::string kNotDone = "任务尚未完成";
const std::string kSignedToday = "今天已经签到过了";
const std::string kSignedIn = "签到成功";

// A reward as given: the goods and count the notice names, and the bag counts it left.
struct GivenRewards {
    std::array<TaskReward, 2> shown{};
    std::map<int, int> bagCounts;  // goods ID -> count after the reward
};

tables::VIPInfo VipOf(const GameData& data, const Player& player) {
    return game::VipInfoOf(data.vip, game::VipRankForPayValue(data.vip, player.actor.payValue));
}

// The soul goods of a hero drawn from the hero table; the draw depends only on the player and
// the achievement, so a repeated claim could never draw another.
int RandomHeroSouls(const GameData& data, const Player& player, int achievementID) {
    std::vector<int> souls;
    for (const auto& [heroID, hero] : data.heroes)
        if (hero.goodsID > 0) souls.push_back(hero.goodsID);
    if (souls.empty()) return 0;
    std::mt19937_64 rng(static_cast<std::uint64_t>(player.actor.actorID) * 1000003ULL +
                        static_cast<std::uint64_t>(achievementID));
    return souls[std::uniform_int_distribution<std::size_t>(0, souls.size() - 1)(rng)];
}

GivenRewards GiveRewards(const GameData& data, Player& next, TaskKind kind, const TaskRow& row,
                         int factor) {
    GivenRewards given;
    for (std::size_t i = 0; i < row.rewards.size(); ++i) {
        TaskReward reward = row.rewards[i];
        if (GivesRandomHeroSouls(kind, row, reward))
            reward = {RandomHeroSouls(data, next, row.id), kRandomHeroSouls};
        if (reward.goodsID <= 0 || reward.count <= 0) continue;
        given.shown[i] = reward;
        given.bagCounts[reward.goodsID] = AddGoods(next, reward.goodsID, reward.count * factor);
    }
    return given;
}

void SendEntry(Session& session, const TaskBook& book, TaskKind kind, const TaskRow& row) {
    session.send(TaskEntryMessage(kind, row, EntryState(book, kind, row)));
}

void HandleClaim(GameServer& server, Session& session, const protocol::Message& request,
                 TaskKind kind) {
    ServerContext& ctx = server.context();
    const std::int64_t requested = IntField(request, 0);
    const TaskRow* row = requested > 0 && requested <= std::numeric_limits<int>::max()
                             ? FindTaskRow(kind, static_cast<int>(requested))
                             : nullptr;
    if (!row) return SendFloat(session, kUnknownTask);

    Player next = *session.player;
    const std::int64_t now = ctx.clock.nowSeconds();
    RollTaskDayWhilePlaying(next.tasks, GameDay(now));
    if (IsClaimed(next.tasks, kind, row->id)) return SendFloat(session, kAlreadyTaken);
    if (!EntryState(next.tasks, kind, *row).canGet) return SendFloat(session, kNotDone);

    const tables::VIPInfo vip = VipOf(ctx.data, next);
    const bool doubled = (kind == TaskKind::Daily ? vip.isDoubleTask : vip.isDoubleAchi) > 0;
    MarkClaimed(next.tasks, kind, row->id);
    const GivenRewards given = GiveRewards(ctx.data, next, kind, *row, doubled ? 2 : 1);
    const std::int64_t actorID = next.actor.actorID;
    server.store(
        session,
        [actorID, given, book = next.tasks](PlayerStore& store) {
            for (const auto& [goodsID, count] : given.bagCounts)
                store.setGoodsCount(actorID, goodsID, count);
            store.tasks().save(actorID, book);
        },
        [next, given, kind, row, doubled](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            s.player = next;
            s.log(Who(next) + " took the reward of " +
                  (kind == TaskKind::Daily ? "task " : "achievement ") + std::to_string(row->id));
            SendEntry(s, next.tasks, kind, *row);
            for (const auto& [goodsID, count] : given.bagCounts)
                s.send(ActorGoodsMessage(goodsID, count));
            s.send(TaskPrizeMessage(kind, row->title, given.shown, doubled));
        });
}

void HandleSignIn(GameServer& server, Session& session) {
    ServerContext& ctx = server.context();
    const std::int64_t now = ctx.clock.nowSeconds();
    Player next = *session.player;
    RollSignInMonth(next.tasks, now);
    if (!CanSignIn(next.tasks, now)) return SendFloat(session, kSignedToday);

    const TaskReward reward = SignInRewards()[static_cast<std::size_t>(next.tasks.signNum)];
    const int factor = VipOf(ctx.data, next).isDoubleSignIn > 0 ? 2 : 1;
    next.tasks.signNum += 1;
    next.tasks.lastSignDay = GameDay(now);
    const int held = AddGoods(next, reward.goodsID, reward.count * factor);
    const std::int64_t actorID = next.actor.actorID;
    server.store(
        session,
        [actorID, reward, held, book = next.tasks](PlayerStore& store) {
            store.setGoodsCount(actorID, reward.goodsID, held);
            store.tasks().save(actorID, book);
        },
        [next, reward, held, now](Session& s, const DbOutcome& outcome) {
            if (!outcome.ok) return SendBusy(s);
            s.player = next;
            s.send(ActorGoodsMessage(reward.goodsID, held));
            s.send(SignInMessageFor(next.tasks, now));
            SendFloat(s, kSignedIn);
        });
}

// At login: the day's login is counted and stored inside the login's own database job, so it
// costs no commit of its own and is kept exactly when the login is. The login's part then
// gives the player the counted book, before the login part of idle play takes its copy of the
// player, and sends every entry whose reward was not taken yet, and the sign-in calendar.
LoginSender CountLoginTask(GameServer& server, PlayerStore& store, const Player& player) {
    Player next = player;
    CountProgress(server.context(), next, TaskEvent::Login, 1).save(store);
    return [&server, book = next.tasks](Session& s, const Player&) {
        if (!s.player) return;
        s.player->tasks = book;
        for (TaskKind kind : {TaskKind::Daily, TaskKind::Achievement}) {
            for (const TaskRow& row : kind == TaskKind::Daily ? DailyTaskRows() : AchievementRows())
                if (!IsClaimed(book, kind, row.id)) SendEntry(s, book, kind, row);
        }
        s.send(SignInMessageFor(book, server.context().clock.nowSeconds()));
    };
}

// At the start of a game day: the daily tasks that the new day changed (its login counted, as
// the next request counts it) and the sign-in calendar. Nothing is stored or kept: the next
// change rolls the player's book the same way and stores it.
void SendTasksAtDayStart(GameServer& server, Session& session) {
    if (!session.player) return;
    Player rolled = *session.player;
    CountProgress(server.context(), rolled, TaskEvent::Login, 0).send(session);
}

}  // namespace

void RegisterTaskRules(GameServer& server) {
    Dispatcher& d = server.dispatcher();
    d.on(MSG_CS_TASKPRIZE, Access::LoggedIn, [&server](Session& s, const protocol::Message& m) {
        HandleClaim(server, s, m, TaskKind::Daily);
    });
    d.on(MSG_CS_ACHIEVEPRIZE, Access::LoggedIn, [&server](Session& s, const protocol::Message& m) {
        HandleClaim(server, s, m, TaskKind::Achievement);
    });
    d.on(MSG_CS_QIANDAO, Access::LoggedIn,
         [&server](Session& s, const protocol::Message&) { HandleSignIn(server, s); });
    server.addLoginLoad([&server](PlayerStore& store, const Player& player) {
        return CountLoginTask(server, store, player);
    });
    server.dayStart().add([&server](Session& s) { SendTasksAtDayStart(server, s); });
}

}  // namespace server
