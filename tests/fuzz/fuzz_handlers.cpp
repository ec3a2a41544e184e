// libFuzzer target over the message pump and every handler of the game scene's handler table.
// Build and run (clang, AddressSanitizer and UndefinedBehaviorSanitizer):
//   scripts/fuzz 60 fuzz_handlers
//
// Input: a sequence of records, each one control byte and what follows it:
//   - control 0xFF: the link breaks; the pump must stop; the next record reconnects and
//     restarts it (as the reconnection does);
//   - control 0xFE: one frame of the manual clock runs;
//   - control 0xFD: the application goes to the background (the link is closed and the pump
//     runs once), then reconnects;
//   - otherwise: a packet. The control byte picks the message ID from the handler table (index
//     modulo its size), or, when above 0xF0, takes the ID from the next four bytes; the next byte
//     gives the field bytes that follow (0 to 255, cut at the end of the input). The packets of
//     a run are handled by the pump in one frame.
// Checks: no crash and no sanitizer finding; every packet is handled in its frame; a link break
// stops the pump and clears the battle flags and the event notice; the records stay within what
// the input can fill (no hero entry beyond the hero table, no bag entry without its packet).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace {

constexpr std::uint8_t kBreakLink = 0xFF;
constexpr std::uint8_t kRunFrame = 0xFE;
constexpr std::uint8_t kBackground = 0xFD;
constexpr std::uint8_t kRawId = 0xF0;
// Longer than any floating text or badge animation lives.
constexpr double kSettleSeconds = 4.0;
constexpr double kSettleStep = 0.25;

void Check(bool condition) {
    if (!condition) std::abort();
}

// The real game scene, built as after a login: every unit initialised (MainInit, which loads
// the data tables), the scene on stage with its screens, and the pump scheduled on its base layer.
struct World {
    World() {
        engine::SetLogToStderr(false);
        engine::Director::instance().reset();
        MainInit();
        if (g_heroInfo.empty()) {
            std::fprintf(stderr, "fuzz_handlers: the hero table did not load\n");
            std::abort();
        }
        for (const auto& entry : GetMsgHandlerTable())
            ids.push_back(entry.first);
        OnLoginSuccess();
        Frame();  // the stage handler builds the screens
        for (const auto& child : gameScene->children())
            sceneContent.insert(child.get());
    }

    // Removes what the handlers added above the screens (popups, boxes), so that one input's
    // popups do not pile up under the next ones.
    void RemoveAddedPopups() {
        const auto children = gameScene->children();
        for (const auto& child : children) {
            if (!sceneContent.contains(child.get())) child->removeFromParent();
        }
    }

    // A new link, and the pump restarted on it, as the reconnection does.
    void Reconnect() {
        NetConnect("127.0.0.1", 9100);
        Check(GetNetStatus() == NET_STATUS_CONNECTED);
        RestartGameLoop();
    }

    void Frame() { engine::Director::instance().step(1.0 / 60.0); }

    NetLoopback server;
    std::vector<int> ids;
    std::set<const engine::Node*> sceneContent;  // the scene as built, before any message
};

World& TheWorld() {
    static World world;
    return world;
}

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

void QueuePacket(World& world, std::int32_t msgID, std::span<const std::uint8_t> fields) {
    std::vector<std::uint8_t> payload(4);
    for (std::size_t i = 0; i < 4; ++i)
        payload[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(msgID) >> (8 * i));
    payload.insert(payload.end(), fields.begin(), fields.end());
    world.server.QueueFrame(payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = TheWorld();
    InitMaindefUnit();
    world.Reconnect();

    std::span<const std::uint8_t> input(data, size);
    while (!input.empty()) {
        const std::uint8_t control = input[0];
        input = input.subspan(1);
        if (control == kBreakLink) {
            world.server.DropLink();
            // The packets sent before the server closed are handled first; the next frame then
            // finds the link broken.
            world.Frame();
            world.Frame();
            Check(!IsGameLoopScheduled(*gameBaseLayer));
            Check(!g_isFightingBoss && !g_isFightingArena && !g_isFightingBattleField);
            Check(g_partyMsg.empty());
            world.Reconnect();
            continue;
        }
        if (control == kBackground) {
            OnAppEnterBackground();
            Check(!IsGameLoopScheduled(*gameBaseLayer));
            world.Reconnect();
            continue;
        }
        if (control == kRunFrame) {
            world.Frame();
            continue;
        }
        std::int32_t msgID = 0;
        if (control > kRawId) {
            msgID = static_cast<std::int32_t>(ReadU32(input));
            input = input.subspan(std::min<std::size_t>(4, input.size()));
        } else {
            msgID = world.ids[control % world.ids.size()];
        }
        const std::size_t length = input.empty() ? 0 : input[0];
        input = input.subspan(input.empty() ? 0 : 1);
        const auto fields = input.first(std::min(length, input.size()));
        input = input.subspan(fields.size());
        QueuePacket(world, msgID, fields);
    }
    world.Frame();

    // Every packet was handled in its frame, and what the records hold came from the input.
    Check(GetNetPack() <= 0);
    Check(g_packageData.size() <= size);
    Check(g_heroData.size() <= g_heroInfo.size());
    Check(g_partyMsg.size() <= 3 * size);

    // Let floating texts and other timed effects run out, close the popups and drop the records,
    // so that an input frees what it allocated (libFuzzer's leak check then stays cheap).
    engine::Director::instance().advance(kSettleSeconds, kSettleStep);
    world.RemoveAddedPopups();
    InitMaindefUnit();
    return 0;
}
