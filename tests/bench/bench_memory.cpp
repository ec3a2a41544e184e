// Resident memory of the client process, drawn offscreen at 640 x 1136 after a login (the data
// tables loaded, the game scene built). Each figure comes from a fresh child process, so that
// none inherits another's heap:
//   rss_main_screen_mb: the main screen shown and drawn
//   chat_rss_mb: what 200 wrapped rich-text chat lines of 60 characters in a scroll view, drawn,
//     add on top of the main screen
//   rss_all_screens_mb: after every screen and popup that exists was opened and drawn
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bridge/Net.h"
#include "bridge/NetLoopback.h"
#include "bridge/RichText.h"
#include "client/GameScene/GameScene.h"
#include "client/main.h"
#include "client/popup/BattleFieldHeroSel.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/HeroSel.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/InfoBoxSmall.h"
#include "client/popup/ReConnecting.h"
#include "client/popup/SingleHeroSel.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/render/Display.h"
#include "engine/ui/ListView.h"

// One executable plays two roles. Started without arguments, it spawns itself once per figure and
// collects the results; started with an argument, it builds the client world, takes one
// measurement and prints it. The number travels from child to parent over a pipe that stands in
// for the child's stdout. The parent prints its JSON line only after all three children have
// succeeded.
extern char** environ;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kChatLines = 200;

// The second field of statm counts resident pages, so it is scaled by the page size and given in
// decimal megabytes: 25,000 pages of 4,096 bytes make 102.4. If the file cannot be read, the
// result is 0.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Draws a few frames, whatever changed.
void Draw(engine::Director& director) {
    for (int i = 0; i < 3; ++i) {
        director.requestRedraw();
        director.step(kFrame);
    }
}

// A chat line: the speaker in colour, then 60 characters of text, wrapped at the box width.
std::shared_ptr<RichText> ChatLine(int n) {
    auto line = CreateRichText();
    SetRichTextSize(line, 560, 0);
    RichTextAddText(line, 0, {255, 220, 80}, 255, "Player" + std::to_string(n) + ": ", 20);
    std::string text;
    const char* words[] = {"\xE6\x9C\x88\xE5\x85\x89", "\xE5\x8B\x87\xE5\xA3\xAB",
                           "\xE6\x98\x9F\xE8\xBE\xB0", "\xE5\x90\x8C\xE7\x9B\x9F"};
    for (int i = 0; i < 30; ++i)  // 30 words of two characters: 60 characters
        text += words[(n + i) % 4];
    RichTextAddText(line, 0, {255, 255, 255}, 255, text, 20);
    // The height depends on how the text wraps, so it is read only once both pieces are in.
    line->setContentSize({560, RichTextGetRealHeight(line)});
    return line;
}

void OpenChat(engine::Scene& scene) {
    auto list = engine::ui::ListView::create({580, 800});
    list->setPosition(30, 200);
    for (int n = 0; n < kChatLines; ++n)
        list->pushBackCustomItem(ChatLine(n));
    list->jumpToBottom();
    scene.addChild(list, 100);
}

void OpenEverything(engine::Director& director) {
    for (int id :
         {GAMELAYER_MAINUI, GAMELAYER_IDLEBATTLE, GAMELAYER_HERO, GAMELAYER_PACKAGE, GAMELAYER_TASK,
          GAMELAYER_ACHIEVEMENT, GAMELAYER_SELBOSS, GAMELAYER_BOSSBATTLE, GAMELAYER_SELARENA,
          GAMELAYER_ARENABATTLE, GAMELAYER_SELBATTLEFIELD, GAMELAYER_BATTLEFIELDBATTLE,
          GAMELAYER_MONEYSHOP, GAMELAYER_ENCHANTSHOP, GAMELAYER_TREASURESHOP, GAMELAYER_SELCLAN,
          GAMELAYER_CLAN, GAMELAYER_SELCLANBATTLE, GAMELAYER_CLANBATTLE}) {
        ChangeMainMutexLayer(id);  // screens not built yet are skipped
        Draw(director);
    }
    // Back to the main screen, so that the popups are drawn over it and not over the last screen
    // opened.
    ChangeMainMutexLayer(GAMELAYER_MAINUI);
    engine::Scene& scene = *director.runningScene();
    const Team team{};
    // The list is built before the loop starts, so all the popups exist together and live until
    // the loop ends, even after removal from the scene.
    for (const auto& popup :
         {CreateHeroSelLayer([](const Team&) {}, team),
          CreateBattleFieldHeroSelLayer([](const Team&) {}, team),
          CreateSingleHeroSelLayer([](int) {}), CreateConfirmBoxLayer([] {}, "Sure?"),
          CreateInfoBoxBigLayer("Notice"), CreateInfoBoxSmallLayer("Done"),
          CreateReconnectingLayer()}) {
        if (!popup) continue;
        // A popup that already has a parent is left where it is.
        if (!popup->parent()) scene.addChild(popup, 1000);
        Draw(director);
        popup->removeFromParent();
    }
}

// The child: one figure, printed as a number.
int Measure(const std::string& what) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::SetLogToStderr(false);
    engine::Director& director = engine::Director::instance();
    director.reset();
    auto display = engine::Display::create({engine::BackendKind::Offscreen, 640, 1136});
    if (!display) return 1;
    MainInit();
    OnLoginSuccess();
    NetLoopback server;
    NetConnect("127.0.0.1", 9100);
    director.advance(1.0);
    Draw(director);
    // The baseline must be taken before anything else is opened, since the chat figure is the
    // growth from here. "main" matches neither branch below and reports this value.
    const double main = ResidentMegabytes();
    double figure = main;
    if (what == "chat") {
        OpenChat(*director.runningScene());
        Draw(director);
        figure = ResidentMegabytes() - main;
    } else if (what == "all") {
        OpenEverything(director);
        figure = ResidentMegabytes();
    }
    std::printf("%.2f\n", figure);
    return 0;
}

std::optional<double> InChild(const std::string& self, const std::string& what) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args{self, what};
    // These pointers lead into args, which must stay unchanged until the spawn; the null ends the
    // list.
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the stream.
    close(fds[1]);
    std::string out;
    char buffer[128];
    ssize_t n = 0;
    while (spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    // Waiting comes after the pipe is drained, so a child can't block on a full pipe while the
    // parent waits for it.
    waitpid(pid, &status, 0);
    // A child killed by a signal, a non-zero exit or empty output all count as no figure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty()) return std::nullopt;
    return std::atof(out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return Measure(argv[1]);
    const std::string self = "/proc/self/exe";
    std::vector<double> figures;
    // The order fixes the indices used in the final print: 0 main, 1 chat, 2 all.
    for (const char* what : {"main", "chat", "all"}) {
        auto figure = InChild(self, what);
        if (!figure) {
            std::fprintf(stderr, "bench_memory: the %s measurement failed\n", what);
            return 1;
        }
        figures.push_back(*figure);
    }
    std::printf(
        "{\"rss_main_screen_mb\": %.1f, \"chat_rss_mb\": %.1f, \"rss_all_screens_mb\": %.1f}\n",
        figures[0], figures[1], figures[2]);
    return 0;
}
