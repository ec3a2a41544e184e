// The runner's outcomes: exit code 2 with the line of a malformed file (the client is never
// started), exit code 1 with the failing step and why, and the report of a run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "bridge/UiHelpers.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/LoginScene/CheckUpdateLayer.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/VisibleRect.h"
#include "client/loginstrings.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/ReConnecting.h"
#include "client/scenario/ScenarioRunner.h"
#include "client/scenario/StatePaths.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "tests/client/ClientStartup.h"

namespace {

namespace fs = std::filesystem;
using scenario::Json;

// Each test gets a directory of its own. Run writes a scenario into it, plays it and returns the
// exit code; Report then reads what that run wrote. A test may call Run several times, each call
// replacing the scenario file.
class ScenarioRunnerTest : public ::testing::Test {
protected:
    ScenarioRunnerTest() {
        std::random_device rd;
        // The random suffix keeps test processes that run side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("moonstar-scn-test-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    ~ScenarioRunnerTest() override {
        // With the error_code argument remove_all reports a failure instead of throwing. An
        // exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        // The runs leave their records in globals, so these are set up afresh for whichever test
        // comes next.
        InitGameSceneUnit();
        InitMainUnit();
        InitMaindefUnit();
    }

    int Run(const std::string& text) {
        const fs::path file = dir_ / "test.scn";
        // The temporary stream is closed at the end of this statement, so the text is complete on
        // disk before the runner opens the file.
        std::ofstream(file) << text;
        scenario::RunOptions options;
        options.scenarioFile = file.string();
        options.reportFile = (dir_ / "report.json").string();
        // The start is handed over as a callback, so starts_ shows whether the runner got as far
        // as starting the client, and how often.
        return scenario::RunScenarioFile(options, [this] {
            ++starts_;
            StartGameForTest();
        });
    }

    Json Report() const {
        std::ifstream in(dir_ / "report.json");
        return Json::parse(in);
    }

    fs::path dir_;
    // Adds up over all calls of Run in one test, since only a new fixture sets it back to 0.
    int starts_ = 0;
};

TEST_F(ScenarioRunnerTest, MalformedFileExitsTwoWithItsLineAndNeverStarts) {
    EXPECT_EQ(Run("start\nlogin\nadvance soon\n"), scenario::kScenarioMalformed);
    EXPECT_EQ(starts_, 0);
    const Json report = Report();
    EXPECT_EQ(report["outcome"], "malformed");
    EXPECT_EQ(report["failure"]["line"], 3);
}

// No report file is named here, so the exit code and the untouched counter are all there is to
// check.
TEST_F(ScenarioRunnerTest, UnreadableFileIsMalformed) {
    scenario::RunOptions options;
    options.scenarioFile = (dir_ / "missing.scn").string();
    EXPECT_EQ(scenario::RunScenarioFile(options, [this] { ++starts_; }),
              scenario::kScenarioMalformed);
    EXPECT_EQ(starts_, 0);
}

TEST_F(ScenarioRunnerTest, FailedExpectationExitsOneAndSaysWhichAndWhy) {
    EXPECT_EQ(Run("store Greeting \"hello\"\n"
                  "start\n"
                  "login\n"
                  "recv MSG_SC_ACTORMONEY 55\n"
                  "advance 0.05\n"
                  "expect-state g_actorData.money 56\n"
                  "expect-screen 1\n"),
              scenario::kScenarioFailed);
    EXPECT_EQ(starts_, 1);
    const Json report = Report();
    EXPECT_EQ(report["outcome"], "failed");
    EXPECT_EQ(report["failure"]["line"], 6);
    EXPECT_EQ(report["failure"]["message"], "g_actorData.money is 55, expected 56");
    ASSERT_EQ(report["steps"].size(), 7u);
    // The run stops at the first failure: the step before it has passed, and the one after it is
    // still listed, as "not run", so the report covers all seven steps.
    EXPECT_EQ(report["steps"][4]["result"], "passed");
    EXPECT_EQ(report["steps"][5]["result"], "failed");
    EXPECT_EQ(report["steps"][6]["result"], "not run");
    // The state, the storage and the tree at the end, and the login request, matched and with
    // the account code masked.
    EXPECT_EQ(report["state"]["g_actorData"]["money"], 55);
    EXPECT_EQ(report["store"]["Greeting"], "hello");
    EXPECT_EQ(report["widgets"]["name"], "game");
    ASSERT_GE(report["requests"].size(), 1u);
    const Json& login = report["requests"][0];
    EXPECT_EQ(login["name"], "MSG_CS_USERLOGIN");
    EXPECT_EQ(login["matched"], true);
    EXPECT_EQ(login["values"]["userCode"], "<account code>");
    // The raw bytes could spell out the code even where the decoded value is masked, so the hex
    // dump is searched too.
    EXPECT_EQ(login["hex"].get<std::string>().find("4d53312e"), std::string::npos);  // "MS1."
}

// The report's tree shows every node's scale, and a rich text's plain text and its runs with
// their colours and sizes.
TEST_F(ScenarioRunnerTest, TheReportShowsRichTextRunsAndEveryScale) {
    // Two notations meet here. In the message [n] is the game's own line break tag; in expect-text
    // the doubled backslash leaves \n in the scenario file, which the tokenizer turns into a real
    // line break. Both sides end up as "redbig", a break, "two".
    ASSERT_EQ(Run("start\n"
                  "login\n"
                  "recv MSG_SC_PARTYMSG \"[c255+0+0]red[e][f30]big[n]two\"\n"
                  "recv MSG_SC_PARTYMSGEND\n"
                  "advance 0.1\n"
                  "expect-text game/InfoBoxBig/1/#1/1 \"redbig\\ntwo\"\n"),
              scenario::kScenarioPassed);
    const Json report = Report();
    const Json* rich = nullptr;
    // A std::function lets the lambda call itself by name. It walks the whole tree, checks for a
    // scale at each node and remembers the last node with runs. The pointer stays valid because
    // report is const and outlives the walk.
    std::function<void(const Json&)> find = [&](const Json& node) {
        EXPECT_TRUE(node.contains("scale")) << node["type"];
        if (node.contains("runs")) rich = &node;
        if (node.contains("children"))
            for (const Json& child : node["children"])
                find(child);
    };
    find(report["widgets"]);
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ((*rich)["text"], "redbig\ntwo");
    // The runs follow the tags: [c255+0+0] gives the first its colour, [f30] gives the second its
    // size, and [n] is a run of its own, marked as a break.
    const Json& runs = (*rich)["runs"];
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0]["text"], "red");
    EXPECT_EQ(runs[0]["colour"], Json({255, 0, 0}));
    EXPECT_EQ(runs[1]["text"], "big");
    EXPECT_EQ(runs[1]["size"], 30);
    EXPECT_EQ(runs[2]["break"], true);
}

TEST_F(ScenarioRunnerTest, ExpectSentComparesTheNextUnmatchedRequest) {
    // Before the login the client sends nothing, so there is no request to match.
    EXPECT_EQ(Run("start\n"
                  "advance 1\n"
                  "expect-no-sent\n"
                  "expect-sent MSG_CS_USERLOGIN _ _ _\n"),
              scenario::kScenarioFailed);
    const Json report = Report();
    EXPECT_EQ(report["failure"]["line"], 4);
    EXPECT_EQ(report["failure"]["message"],
              "no request left unmatched (0 sent in all); expected MSG_CS_USERLOGIN userCode=_ "
              "reserved=_ clientKind=_");
}

// The login walked by hand up to the login request, which stays unmatched.
constexpr const char* kUpToLoginRequest =
    "start\n"
    "advance 2\n"
    "tap login/ServerSelLayer/3\n"
    "advance 1\n";

// Each row plays a complete run from start, then checks the exit code, the line and a part of the
// message. A malformed row fails before the client starts, yet names its line in the same way as a
// failed one.
TEST_F(ScenarioRunnerTest, ExpectationsFailAtTheirLineWithTheReason) {
    struct Case {
        const char* what;
        // A std::string, because the prefix is a plain character pointer and + needs a string on
        // at least one side.
        std::string steps;  // after kUpToLoginRequest, from line 5
        int exitCode;
        int line;             // the failing or malformed line (0: none)
        const char* message;  // part of the failure message
    };
    const std::vector<Case> cases{
        {"all values match", "expect-sent MSG_CS_USERLOGIN _ \"\" 4\nexpect-no-sent\n",
         scenario::kScenarioPassed, 0, ""},
        {"a value differs", "expect-sent MSG_CS_USERLOGIN _ \"\" 5\n", scenario::kScenarioFailed, 5,
         "the next request MSG_CS_USERLOGIN userCode=\"<account code>\" reserved=\"\" "
         "clientKind=4: "
         "clientKind is 4, expected 5; expected MSG_CS_USERLOGIN userCode=_ reserved=\"\" "
         "clientKind=5"},
        {"another request comes first", "expect-sent MSG_CS_SETFACE 1\n", scenario::kScenarioFailed,
         5, "the next request is MSG_CS_USERLOGIN"},
        {"a request left unmatched", "expect-no-sent\n", scenario::kScenarioFailed, 5,
         "1 request(s) left unmatched, the first MSG_CS_USERLOGIN"},
        {"a value missing", "expect-sent MSG_CS_USERLOGIN _ \"\"\n", scenario::kScenarioMalformed,
         5, "too few values"},
        {"log lines in their order",
         "expect-log \"TarvoSdk, login succeeded\"\nexpect-log \"NetConnect, connected\"\n",
         scenario::kScenarioPassed, 0, ""},
        {"log lines out of order",
         "expect-log \"NetConnect, connected\"\nexpect-log \"TarvoSdk, login succeeded\"\n",
         scenario::kScenarioFailed, 6, "no debug line since the last expect-log contains"},
        {"one log line matched twice",
         "expect-log \"NetConnect, connected\"\nexpect-log \"NetConnect, connected\"\n",
         scenario::kScenarioFailed, 6, "\"NetConnect, connected\""},
        {"a log line before the cursor",
         "expect-log \"NetConnect, connected\"\nexpect-no-log \"TarvoSdk\"\n",
         scenario::kScenarioPassed, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(kUpToLoginRequest + c.steps), c.exitCode);
        const Json report = Report();
        if (c.line == 0) {
            EXPECT_EQ(report["outcome"], "passed") << report["failure"].dump();
            continue;
        }
        EXPECT_EQ(report["failure"]["line"], c.line);
        const std::string message = report["failure"]["message"];
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// The scenario waits 2 seconds, as kUpToLoginRequest does before it taps in ServerSelLayer. A
// login that had gone through would show the layer by then, so its absence means something.
TEST_F(ScenarioRunnerTest, StoreLoginFailureKeepsTheLoginFromEndingInTheGame) {
    EXPECT_EQ(Run("store-login-fails \"closed for maintenance\"\n"
                  "start\n"
                  "advance 2\n"
                  "expect-log \"TarvoSdk, login failed: store service answered 403\"\n"
                  "expect-absent login/ServerSelLayer\n"),
              scenario::kScenarioPassed)
        << Report()["failure"].dump();
}

// A scene of its own with a text field and a button that pastes the clipboard into a label.
void StartInputScene() {
    auto scene = engine::Scene::create();
    // Node names make up the paths in the steps: this is the "test" of test/field, test/paste and
    // test/pasted.
    scene->setName("test");
    auto field = engine::ui::TextField::create("name", 20, {200, 40});
    field->setName("field");
    // The limit counts characters, not bytes. Of "星月abcdef" the first five are kept, "星月abc",
    // which take nine bytes in UTF-8.
    field->setMaxLength(5);
    field->setPosition(100, 600);
    scene->addChild(field);
    auto pasted = engine::ui::Text::create("", 20);
    pasted->setName("pasted");
    scene->addChild(pasted);
    auto paste = engine::ui::Widget::create();
    paste->setName("paste");
    paste->setTouchEnabled(true);
    paste->setContentSize({100, 60});
    paste->setPosition(100, 300);
    // GetParseString is called at the click, not while the scene is built, so it returns what the
    // clipboard step has put there since. The label is captured as a raw pointer and must live as
    // long as the button.
    paste->addClickEventListener(
        [label = pasted.get()](engine::ui::Widget&) { label->setString(GetParseString()); });
    scene->addChild(paste);
    engine::Director::instance().runWithScene(scene);
}

TEST_F(ScenarioRunnerTest, TypesIntoTextFieldsAndPastesTheClipboard) {
    // Run would start the real game, so this test writes its file and fills in the options itself
    // to pass StartInputScene instead.
    const fs::path file = dir_ / "input.scn";
    std::ofstream(file) << "start\n"
                           "type test/field \"星月abcdef\"\n"
                           "expect-text test/field \"星月abc\"\n"
                           "clipboard \"copied text\"\n"
                           "tap test/paste\n"
                           "expect-text test/pasted \"copied text\"\n";
    scenario::RunOptions options;
    options.scenarioFile = file.string();
    options.reportFile = (dir_ / "report.json").string();
    EXPECT_EQ(scenario::RunScenarioFile(options, StartInputScene), scenario::kScenarioPassed)
        << Report()["failure"].dump();
}

}  // namespace
