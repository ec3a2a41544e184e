// Login: the account code is checked, the player loaded (or made, on the first login), an older
// session of the same player kicked, and the player's state sent in the login sequence.

#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

// The client always sends an empty second text and this constant.
constexpr std::int64_t kClientKind = 4;

const std::string kKickReason = "您的账号已在别处登录";
const std::string kBadClient = "客户端版本不符，请更新";
const std::string kAlreadyLoggedIn = "已登录";

void Refuse(Session& session, const std::string& reason) {
    session.send("MSG_SC_USERLOGINRET", {std::int64_t{0}, reason});
}

void HandleLogin(GameServer& server, Session& session, const protocol::Message& request) {
    ServerContext& ctx = server.context();
    if (session.player) {
        ServerLog("dropped a second login on " + session.peer());
        return;
    }
    if (ctx.config.maintenance) {
        session.send("MSG_SC_SERVERMSG", {*ctx.config.maintenance});
        session.closeAfterFlush();
        return;
    }
    const std::string& code = TextField(request, 0);
    if (!TextField(request, 1).empty() || IntField(request, 2) != kClientKind) {
        ServerLog("refused a login from " + session.peer() + ": unexpected client");
        return Refuse(session, kBadClient);
    }
    auto verified = VerifyAccountCode(ctx.accountKey, code);
    if (auto* refusal = std::get_if<CodeRefusal>(&verified)) {
        // The code itself is never logged.
        ServerLog("refused a login from " + session.peer() + ": bad account code");
        return Refuse(session, refusal->reason);
    }
    const std::string& device = std::get<std::string>(verified);

    std::int64_t now = ctx.clock.nowSeconds();
    Transaction tx = ctx.store.begin();
    std::optional<Player> player = ctx.store.loadByDevice(device);
    bool created = false;
    if (!player) {
        player = ctx.store.create(device, StartingPlayer(ctx.data), now);
        created = true;
    }
    ctx.store.touchLogin(player->actor.actorID, now);
    tx.commit();

    ServerLog("player " + std::to_string(player->actor.actorID) + (created ? " created and" : "") +
              " logged in from " + session.peer());
    session.player = std::move(*player);
    session.markLoggedIn();
    if (auto shared = server.find(session)) server.bindPlayer(shared, kKickReason);

    session.send("MSG_SC_USERID", {session.player->actor.device});
    session.send("MSG_SC_USERLOGINRET", {std::int64_t{1}, std::string()});
    for (const LoginSender& sender : server.loginSequence())
        sender(session, *session.player);
}

}  // namespace

void RegisterLoginRules(GameServer& server) {
    server.dispatcher().on(MSG_CS_USERLOGIN, Access::BeforeLogin,
                           [&server](Session& session, const protocol::Message& request) {
                               HandleLogin(server, session, request);
                           });
}

}  // namespace server
