// moonstar-load: a load on a running reference server (the loopback only in tests and
// benchmarks). Prints one JSON line of figures.
//
//   moonstar-load --game-port N --http-port N [--host ADDR] [--players N] [--newcomers N]
//                 [--window SECONDS] [--hostile none|flood|stall|silent] [--hostiles N]
//                 [--device-prefix HEX4]

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/moonstar-load/LoadRun.h"

namespace {

// The match is exact and case-sensitive, so "Flood" is refused while "flood" is accepted. The
// table is static and built on the first call.
load::Hostile ParseHostile(const std::string& text) {
    static const std::map<std::string, load::Hostile> kinds = {{"none", load::Hostile::None},
                                                               {"flood", load::Hostile::Flood},
                                                               {"stall", load::Hostile::Stall},
                                                               {"silent", load::Hostile::Silent}};
    auto it = kinds.find(text);
    if (it == kinds.end()) throw std::invalid_argument("unknown hostile mode '" + text + "'");
    return it->second;
}

// Options left out keep the defaults from LoadOptions, and a repeated option keeps its last value.
// std::stoi and std::stod throw on text that does not start with a number; that exception travels
// to main like the ones thrown here.
load::LoadOptions Parse(int argc, char** argv) {
    load::LoadOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so this test comes before the name is looked at: a lone
        // unknown word at the end is reported as lacking a value. The next word is taken whatever
        // it looks like, so "--players --host" hands "--host" to std::stoi, which throws.
        if (i + 1 >= argc) throw std::invalid_argument("option " + arg + " needs a value");
        std::string value = argv[++i];
        if (arg == "--host") {
            options.host = value;
        } else if (arg == "--game-port") {
            options.gamePort = static_cast<unsigned short>(std::stoi(value));
        } else if (arg == "--http-port") {
            options.httpPort = static_cast<unsigned short>(std::stoi(value));
        } else if (arg == "--players") {
            options.players = std::stoi(value);
        } else if (arg == "--newcomers") {
            options.newcomers = std::stoi(value);
        } else if (arg == "--window") {
            options.windowSeconds = std::stod(value);
        } else if (arg == "--hostile") {
            options.hostile = ParseHostile(value);
        } else if (arg == "--hostiles") {
            options.hostiles = std::stoi(value);
        } else if (arg == "--device-prefix") {
            options.devicePrefix = value;
        } else {
            throw std::invalid_argument("unknown option '" + arg + "'");
        }
    }
    // Zero is the default of both ports and so stands for "not given"; an explicit 0 is refused
    // too.
    if (options.gamePort == 0 || options.httpPort == 0) {
        throw std::invalid_argument("--game-port and --http-port are needed");
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Parse runs inside the try, so bad options and a failed run end the same way, with a
        // message on stderr and status 2. Failed logins do not change the status; a caller has to
        // read them from the JSON line.
        load::LoadFigures figures = load::RunLoad(Parse(argc, argv));
        // Percentile takes a share, so p99 is 0.99, and it gives 0 for an empty list: 0.0 ms can
        // mean that no login was measured.
        std::printf(
            "{\"streaming\": %d, \"failed_logins\": %d, \"newcomer_login_p50_ms\": %.1f, "
            "\"newcomer_login_p99_ms\": %.1f, \"newcomer_accepted_p99_ms\": %.1f, "
            "\"stream_max_gap_s\": %.2f, \"window_s\": %.1f}\n",
            figures.streaming, figures.failedLogins, load::Percentile(figures.newcomerLoginMs, 0.5),
            load::Percentile(figures.newcomerLoginMs, 0.99),
            load::Percentile(figures.newcomerAnswerMs, 0.99), figures.maxStreamGapSeconds,
            figures.windowSeconds);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "moonstar-load: %s\n", failure.what());
        return 2;
    }
}
