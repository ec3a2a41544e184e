#pragma once
// Small helpers of the end-to-end tests: the server executable's reported ports, file reading.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/server/ChildProcess.h"

namespace servertest {

struct Ports {
    unsigned short game = 0;
    unsigned short http = 0;
};

// Reads "listening game=PORT http=PORT", the server's first line on stdout.
inline Ports ReadPorts(ChildProcess& server) {
    std::string line = server.readLine().value_or("");
    std::smatch match;
    if (!std::regex_match(line, match, std::regex("listening game=(\\d+) http=(\\d+)"))) {
        ADD_FAILURE() << "the server did not report its ports: " << line;
        return {};
    }
    return {static_cast<unsigned short>(std::stoi(match[1])),
            static_cast<unsigned short>(std::stoi(match[2]))};
}

// The server executable on free ports of 127.0.0.1 with its data in dataDir, signing its server
// list with the secret update key in updateKeyFile (by default the build's own, which the client
// executable trusts).
inline std::vector<std::string> ServerCommand(
    const std::filesystem::path& dataDir,
    const std::filesystem::path& updateKeyFile = MOONSTAR_UPDATE_SIGNING_KEY) {
    return {MOONSTAR_SERVER_EXECUTABLE,
            "--data-dir",
            dataDir.string(),
            "--game-port",
            "0",
            "--http-port",
            "0",
            "--update-key",
            updateKeyFile.string()};
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace servertest
