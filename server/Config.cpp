/*
 * Turns text settings into a ServerConfig and supplies fallbacks for values left unset. Settings
 * from a file and from the command line both end in ApplySetting, which picks the field for a key
 * and checks the value. ParseCommandLine collects the options, loads the file, then applies the
 * options, so the command line wins. An empty optional means success from ApplySetting and
 * LoadConfigFile, but failure from ParseCommandLine and the parse helpers. The effective getters
 * choose their fallback when called, so they follow a later change of dataDir.
 */
#include "server/Config.h"

#include <charconv>
#include <fstream>
#include <map>

namespace server {
namespace {

// Cuts blanks from both ends only; inner ones stay. Taking off '\r' lets files with Windows line
// ends load, since getline leaves it on the line.
std::string Trim(const std::string& text) {
    const char* spaces = " \t\r\n";
    auto first = text.find_first_not_of(spaces);
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(spaces);
    // Both positions are inclusive, hence the + 1: for " ab " first is 1 and last is 2, giving 2
    // characters.
    return text.substr(first, last - first + 1);
}

// A phase of the clan battle lasts at most four weeks.
constexpr int kLongestClanBattlePhase = 28 * 86400;

// Accepts a whole decimal number within min and max, both included. from_chars skips no blanks and
// takes no leading '+', and it reports empty or overflowing text through ec.
std::optional<int> ParseInt(const std::string& text, int min, int max) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "80x" parses as 80 but stops one character early.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

// Like ParseInt but 64 bits wide, with no upper limit besides the type's own; 0 is accepted.
std::optional<std::int64_t> ParseSeconds(const std::string& text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<double> ParsePositive(const std::string& text) {
    try {
        std::size_t used = 0;
        double value = std::stod(text, &used);
        // Written as !(value > 0) so that NaN, which fails every comparison, is refused too;
        // infinity falls to the upper limit. For "5s" stod uses 1 of 2 characters, so it is
        // refused.
        if (used != text.size() || !(value > 0) || value > 1e6) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::filesystem::path ServerConfig::effectiveUpdateDir() const {
    return updateDir.empty() ? dataDir / "updates" : updateDir;
}

std::filesystem::path ServerConfig::effectiveUpdateKeyFile() const {
    return updateKeyFile.empty() ? dataDir / "update_sign.key" : updateKeyFile;
}

std::filesystem::path ServerConfig::effectiveGiftCodesFile() const {
    return giftCodesFile.empty() ? dataDir / "giftcodes.txt" : giftCodesFile;
}

std::filesystem::path ServerConfig::effectivePayKeyFile() const {
    return payKeyFile.empty() ? dataDir / "pay.key" : payKeyFile;
}

// One configured folder is enough to replace both built-in ones; they are not searched in
// addition.
std::vector<std::filesystem::path> ServerConfig::effectiveAssetRoots() const {
    if (!assetRoots.empty()) return assetRoots;
    return {MOONSTAR_SOURCE_ASSETS, MOONSTAR_BUILD_ASSETS};
}

std::string ServerConfig::effectiveAdvertisedIp() const {
    if (!advertisedIp.empty()) return advertisedIp;
    if (bind == "0.0.0.0") return "127.0.0.1";
    return bind;
}

// Changes at most one field, and leaves config untouched when it returns an error. Setting a key
// again replaces the earlier value, except for assets, which adds a folder.
std::optional<std::string> ApplySetting(ServerConfig& config, const std::string& key,
                                        const std::string& value) {
    auto badValue = [&] { return "bad value '" + value + "' for " + key; };
    // Assigns only after the range check: game_port = 70000 yields "bad value '70000' for
    // game_port" and the port keeps its previous value.
    auto setInt = [&](int& target, int min, int max) -> std::optional<std::string> {
        auto parsed = ParseInt(value, min, max);
        if (!parsed) return badValue();
        target = *parsed;
        return std::nullopt;
    };
    auto setSeconds = [&](double& target) -> std::optional<std::string> {
        auto parsed = ParsePositive(value);
        if (!parsed) return badValue();
        target = *parsed;
        return std::nullopt;
    };
    if (key == "bind") {
        if (value.empty()) return badValue();
        config.bind = value;
    } else if (key == "advertised_ip") {
        config.advertisedIp = value;
    } else if (key == "game_port") {
        return setInt(config.gamePort, 0, 65535);
    } else if (key == "http_port") {
        return setInt(config.httpPort, 0, 65535);
    } else if (key == "data_dir") {
        if (value.empty()) return badValue();
        config.dataDir = value;
    } else if (key == "update_dir") {
        // An empty value is allowed here, unlike for data_dir: it brings back the fallback folder
        // under dataDir. The key and gift code paths work the same way.
        config.updateDir = value;
    } else if (key == "update_key") {
        config.updateKeyFile = value;
    } else if (key == "assets") {
        if (value.empty()) return badValue();
        // Appends, so repeated settings build the list in the order given, which is also the
        // search order.
        config.assetRoots.emplace_back(value);
    } else if (key == "gift_codes") {
        config.giftCodesFile = value;
    } else if (key == "pay_key") {
        config.payKeyFile = value;
    } else if (key == "time_scale") {
        auto parsed = ParsePositive(value);
        if (!parsed) return badValue();
        config.timeScale = *parsed;
    } else if (key == "maintenance") {
        // Empty text clears the optional instead of storing an empty notice, so --maintenance ""
        // lifts a maintenance set in the file.
        if (value.empty()) {
            config.maintenance.reset();
        } else {
            config.maintenance = value;
        }
    } else if (key == "notice") {
        config.notice = value;
    } else if (key == "server_index") {
        return setInt(config.serverIndex, 0, 1000000);
    } else if (key == "server_name") {
        if (value.empty() || value.find_first_of(",\r\n") != std::string::npos) return badValue();
        config.serverName = value;
    } else if (key == "server_status") {
        return setInt(config.serverStatus, 1, 5);
    } else if (key == "max_sessions") {
        return setInt(config.maxSessions, 1, 100000);
    } else if (key == "login_timeout") {
        return setSeconds(config.loginTimeoutSeconds);
    } else if (key == "max_unauthenticated") {
        return setInt(config.maxUnauthenticated, 1, 1000000);
    } else if (key == "max_unauthenticated_per_address") {
        return setInt(config.maxUnauthenticatedPerAddress, 1, 1000000);
    } else if (key == "max_queued_bytes") {
        return setInt(config.maxQueuedBytes, 4096, 1 << 30);
    } else if (key == "max_unread_seconds") {
        return setSeconds(config.maxUnreadSeconds);
    } else if (key == "idle_timeout") {
        return setSeconds(config.idleTimeoutSeconds);
    } else if (key == "max_failed_logins") {
        return setInt(config.maxFailedLogins, 1, 1000000);
    } else if (key == "log_lines_per_connection") {
        return setInt(config.logLinesPerConnection, 1, 1000000);
    } else if (key == "log_lines_per_second") {
        return setInt(config.logLinesPerSecond, 1, 1000000);
    } else if (key == "workers") {
        return setInt(config.workers, 1, 256);
    } else if (key == "db_busy_timeout") {
        return setSeconds(config.dbBusyTimeoutSeconds);
    } else if (key == "http_workers") {
        return setInt(config.httpWorkers, 1, 1024);
    } else if (key == "http_timeout") {
        return setSeconds(config.httpTimeoutSeconds);
    } else if (key == "store_logins_per_minute") {
        return setInt(config.storeLoginsPerMinute, 1, 1000000);
    } else if (key == "rename_cost") {
        return setInt(config.renameCost, 0, 1000000);
    } else if (key == "clan_battle_signup_seconds") {
        // The minimum of 1 for each of the four phases keeps the cycle's length above zero.
        return setInt(config.clanBattleSignUpSeconds, 1, kLongestClanBattlePhase);
    } else if (key == "clan_battle_wait_seconds") {
        return setInt(config.clanBattleWaitSeconds, 1, kLongestClanBattlePhase);
    } else if (key == "clan_battle_fight_seconds") {
        return setInt(config.clanBattleFightSeconds, 1, kLongestClanBattlePhase);
    } else if (key == "clan_battle_rest_seconds") {
        return setInt(config.clanBattleRestSeconds, 1, kLongestClanBattlePhase);
    } else if (key == "clan_battle_offset_seconds") {
        // The limit equals the longest possible cycle, four phases of 28 days: 4 * 2419200 =
        // 9676800 seconds, which fits an int.
        return setInt(config.clanBattleOffsetSeconds, 0, 4 * kLongestClanBattlePhase);
    } else if (key == "test_clock_step_seconds") {
        return setInt(config.testClockStepSeconds, 0, 4 * kLongestClanBattlePhase);
    } else if (key == "game_time_start") {
        const auto parsed = ParseSeconds(value);
        if (!parsed) return badValue();
        config.gameTimeStart = *parsed;
    } else {
        return "unknown setting '" + key + "'";
    }
    return std::nullopt;
}

// Stops at the first bad line; settings from the lines before it remain in config.
std::optional<std::string> LoadConfigFile(const std::filesystem::path& path, ServerConfig& config) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path.string();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so the number in an error matches
        // the one an editor shows.
        ++number;
        std::string trimmed = Trim(line);
        // Only a '#' that starts the trimmed line makes a comment; later in a line it belongs to
        // the value.
        if (trimmed.empty() || trimmed.front() == '#') continue;
        // Splits at the first '=', so a value may itself contain one: "notice = a=b" sets the
        // notice to "a=b".
        auto eq = trimmed.find('=');
        if (eq == std::string::npos) {
            return path.string() + ":" + std::to_string(number) + ": expected key = value";
        }
        if (auto error =
                ApplySetting(config, Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1)))) {
            return path.string() + ":" + std::to_string(number) + ": " + *error;
        }
    }
    return std::nullopt;
}

// On failure returns nothing and fills error; otherwise error is left alone.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
    // Maps options to the keys ApplySetting knows. Keys without an entry, such as workers, can be
    // set only in the file.
    static const std::map<std::string, std::string> kOptionKeys = {
        {"--data-dir", "data_dir"},
        {"--game-port", "game_port"},
        {"--http-port", "http_port"},
        {"--bind", "bind"},
        {"--time-scale", "time_scale"},
        {"--maintenance", "maintenance"},
        {"--assets", "assets"},
        {"--update-dir", "update_dir"},
        {"--update-key", "update_key"},
        {"--gift-codes", "gift_codes"},
        {"--login-timeout", "login_timeout"},
        {"--pay-key", "pay_key"},
        {"--game-time-start", "game_time_start"},
    };
    CommandLine result;
    // Held back until the file is loaded, so the position of --config among the arguments does not
    // matter. A vector keeps the order and the repeats that --assets needs.
    std::vector<std::pair<std::string, std::string>> overrides;
    std::optional<std::string> configFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Returns at once, before any file is read or override applied; an error in an earlier
        // argument is still reported first.
        if (arg == "--help" || arg == "-h") {
            result.showHelp = true;
            return result;
        }
        bool isConfig = arg == "--config";
        auto key = kOptionKeys.find(arg);
        if (!isConfig && key == kOptionKeys.end()) {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "option " + arg + " needs a value";
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like: in "--bind --help" the text "--help"
        // becomes the address.
        const std::string& value = args[++i];
        if (isConfig) {
            // A repeated --config replaces the earlier path, so only the last file is read.
            configFile = value;
        } else {
            overrides.emplace_back(key->second, value);
        }
    }
    if (configFile) {
        if (auto failed = LoadConfigFile(*configFile, result.config)) {
            error = *failed;
            return std::nullopt;
        }
    }
    // Makes the clearing happen once. With A and B in the file and --assets C --assets D, C
    // empties the list and D joins it, leaving C and D.
    bool assetsGiven = false;
    for (const auto& [key, value] : overrides) {
        // Asset folders given on the command line replace those of the file.
        if (key == "assets" && !assetsGiven) {
            result.config.assetRoots.clear();
            assetsGiven = true;
        }
        if (auto failed = ApplySetting(result.config, key, value)) {
            error = *failed;
            return std::nullopt;
        }
    }
    return result;
}

// Nothing ties this text to kOptionKeys, so a new option has to be entered in both.
std::string UsageText() {
    return "usage: moonstar-server [--config FILE] [--data-dir DIR] [--game-port N]\n"
           "                       [--http-port N] [--bind ADDR] [--time-scale X]\n"
           "                       [--maintenance TEXT] [--assets DIR]... [--update-dir DIR]\n"
           "                       [--update-key FILE]\n"
           "                       [--gift-codes FILE] [--pay-key FILE] [--login-timeout SECONDS]\n"
           "                       [--game-time-start SECONDS]\n"
           "A port of 0 chooses a free port; the chosen ports are printed as\n"
           "'listening game=PORT http=PORT'.\n"
           "       moonstar-server mail ...   sends a mail to one or every account (--help).\n";
}

}  // namespace server
