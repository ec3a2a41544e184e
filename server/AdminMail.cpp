/*
 * Turns the arguments of the mail command into a checked draft with its recipients, then sends it
 * through the player database. ParseMailCommand works without the database and reports problems
 * through its error text, while RunMailCommand opens the stores and throws when the database or
 * the recipient does not exist. The mails of one command share a timestamp and a transaction, so a
 * mail to all accounts is committed as a whole.
 */
#include "server/AdminMail.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>

#include "game/string_split.h"
#include "server/GameClock.h"
#include "server/GameClockStore.h"
#include "server/PlayerStore.h"

namespace server {
namespace {

// The whole text must be decimal digits within 0 to max: "12" passes, while "", "+5", "12x" and a
// value too large for 64 bits give nothing.
std::optional<std::int64_t> ParseNumber(const std::string& text, std::int64_t max) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 0 || value > max) return std::nullopt;
    return value;
}

// "ID+COUNT,ID+COUNT,...".
bool ParseGoods(const std::string& text, std::vector<MailGoods>& goods) {
    // Pairs read before a bad one stay in goods, so the caller must drop the list on false, as
    // ParseMailCommand does by returning no command. "5+2,7+1" gives two entries.
    for (const std::string& entry : string_split(text, ",")) {
        const std::vector<std::string> parts = string_split(entry, "+");
        if (parts.size() != 2) return false;
        const auto id = ParseNumber(parts[0], std::numeric_limits<int>::max());
        const auto count = ParseNumber(parts[1], std::numeric_limits<int>::max());
        if (!id || !count) return false;
        goods.push_back({static_cast<int>(*id), static_cast<int>(*count)});
    }
    return true;
}

}  // namespace

std::optional<MailCommand> ParseMailCommand(const std::vector<std::string>& args,
                                            std::string& error) {
    MailCommand command;
    std::vector<std::string> serverArgs;
    bool toAll = false;
    MailAttachments& pack = command.draft.pack;
    // The pointers lead into command's own draft, so a parsed amount lands there directly and
    // command must stay in place while the map is in use.
    const std::map<std::string, int*> amounts = {{"--money", &pack.money},
                                                 {"--diamond", &pack.diamond},
                                                 {"--honor", &pack.honor},
                                                 {"--medal", &pack.medal}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tested before the value check because it is the one option that takes no value.
        if (arg == "--to-all") {
            toAll = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "option " + arg + " needs a value";
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like, even if it begins with
        // dashes. Stepping i here keeps the loop from reading it as an option.
        const std::string& value = args[++i];
        if (arg == "--config" || arg == "--data-dir") {
            // Kept aside for the server's own command line parser, so both options mean the same
            // here as when the server starts.
            serverArgs.insert(serverArgs.end(), {arg, value});
        } else if (arg == "--to") {
            // A repeated --to replaces the earlier ID, whereas repeated --goods add to the list.
            command.to = ParseNumber(value, std::numeric_limits<std::int64_t>::max());
            if (!command.to) {
                error = "--to needs an actor ID";
                return std::nullopt;
            }
        } else if (arg == "--title") {
            command.draft.title = value;
        } else if (arg == "--body") {
            command.draft.body = value;
        } else if (arg == "--footer") {
            command.draft.footer = value;
        } else if (arg == "--goods") {
            if (!ParseGoods(value, pack.goods)) {
                error = "--goods needs ID+COUNT pairs separated by commas";
                return std::nullopt;
            }
        } else if (const auto amount = amounts.find(arg); amount != amounts.end()) {
            const auto parsed = ParseNumber(value, std::numeric_limits<int>::max());
            if (!parsed) {
                error = arg + " needs a number from 0 to 2147483647";
                return std::nullopt;
            }
            *amount->second = static_cast<int>(*parsed);
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    // Equal means that both were given or neither was, so exactly one choice of recipients gets
    // past this point.
    if (toAll == command.to.has_value()) {
        error = "give either --to ACTOR_ID or --to-all";
        return std::nullopt;
    }
    // The draft is judged only after the loop, since the options may come in any order.
    if (auto problem = MailDraftProblem(command.draft)) {
        error = *problem;
        return std::nullopt;
    }
    auto parsed = ParseCommandLine(serverArgs, error);
    if (!parsed) return std::nullopt;
    command.config = parsed->config;
    return command;
}

int RunMailCommand(const MailCommand& command) {
    const std::filesystem::path path = command.config.dataDir / "players.db";
    // Tested before the store is opened, so a wrong data directory ends in this message.
    if (!std::filesystem::exists(path))
        throw std::runtime_error("no player database at " + path.string());
    PlayerStore store(path);
    // The setting is in seconds and the store takes milliseconds: 5 becomes 5000.
    store.database().setBusyTimeout(std::chrono::milliseconds(
        static_cast<std::int64_t>(command.config.dbBusyTimeoutSeconds * 1000)));
    MailStore mail(store.database());
    // Sent at the game time of the server that runs on this directory.
    GameClock clock(command.config.timeScale);
    GameClockStore reached(store.database());
    // Must come before the clock is read, or the mails would carry a time that ignores what the
    // server has already reached.
    ContinueFromStoredGameTime(clock, reached);
    const std::int64_t now = clock.nowSeconds();
    // Opened before the recipients are looked up, so the lookup and the sends belong to one
    // transaction. An exception on the way leaves before the commit.
    Transaction tx = store.begin();
    std::vector<std::int64_t> recipients;
    if (command.to) {
        if (!mail.actorExists(*command.to))
            throw std::runtime_error("no account with actor ID " + std::to_string(*command.to));
        recipients.push_back(*command.to);
    } else {
        recipients = mail.allActors();
    }
    for (std::int64_t actorID : recipients)
        mail.send(actorID, command.draft, now);
    tx.commit();
    // The number of mails sent, which is 0 for --to-all when there are no accounts.
    return static_cast<int>(recipients.size());
}

std::string MailUsageText() {
    return "usage: moonstar-server mail [--config FILE] [--data-dir DIR]\n"
           "                            (--to ACTOR_ID | --to-all) --title TEXT\n"
           "                            [--body MARKUP] [--footer TEXT] [--money N]\n"
           "                            [--diamond N] [--honor N] [--medal N]\n"
           "                            [--goods ID+COUNT[,ID+COUNT]...]\n"
           "Sends one mail into the data directory's player database and exits.\n";
}

}  // namespace server
