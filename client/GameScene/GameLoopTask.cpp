// Handlers of the achievement and task entries (233, 234), the sign-in calendar (236) and the
// reward notices (238, 239), with the badges they keep: the bottom menu's task and achievement
// buttons while a reward can be taken, the main screen's sign-in button while signing in is
// possible.

#include <map>
#include <string>

#include "bridge/Net.h"
#include "client/GameScene/AttentionBadges.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainUILayer.h"
#include "client/GameScene/TaskLayer.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/SignIn.h"
#include "client/popup/TaskFinish.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "protocol/MessageIds.h"

namespace {

constexpr int kTitleWidth = 64;
constexpr int kDescWidth = 256;
constexpr int kProcWidth = 32;
constexpr int kSignInDays = 31;
// Goods ID that stands for boss challenges in an achievement prize.
constexpr int kBossChallengeGoodsID = 5001;

engine::Node* SignInButton() {
    if (!gameScene) return nullptr;
    const auto screen = gameScene->getChildByTag(GAMELAYER_MAINUI);
    const auto bar = screen ? screen->getChildByTag(MAINUI_TAG_TOPBAR) : nullptr;
    return bar ? bar->getChildByTag(MAINUI_TOP_SIGNIN).get() : nullptr;
}

bool AnyClaimable(const std::map<int, TaskData>& entries) {
    for (const auto& [id, entry] : entries)
        if (entry.canGet > 0) return true;
    return false;
}

// Reads one entry; an empty progress text removes it. Returns its ID.
int ReadTaskEntry(std::map<int, TaskData>& entries) {
    const int id = GetRecvLong();
    TaskData entry;
    entry.title = GetRecvString(kTitleWidth);
    entry.desc = GetRecvString(kDescWidth);
    entry.proc = GetRecvString(kProcWidth);
    entry.canGet = GetRecvLong();
    for (GoodsCount& goods : entry.goods) {
        goods.goodsID = GetRecvLong();
        goods.count = GetRecvLong();
    }
    if (entry.proc.empty())
        entries.erase(id);
    else
        entries[id] = std::move(entry);
    return id;
}

void OnRecvAchieveData() {
    const int id = ReadTaskEntry(g_achievementData);
    UpdateAchievementInfo(id);
    PlaceRedSign(MSG_SC_ACHIEVEDATA, AnyClaimable(g_achievementData),
                 BottomMenuButton(GAMELAYER_ACHIEVEMENT));
}

void OnRecvTaskData() {
    const int id = ReadTaskEntry(g_taskData);
    UpdateTaskInfo(id);
    PlaceRedSign(MSG_SC_TASKDATA, AnyClaimable(g_taskData), BottomMenuButton(GAMELAYER_TASK));
}

void OnRecvQiandao() {
    g_signinData = SigninData{};
    g_signinData.month = GetRecvLong();
    for (int day = 1; day <= kSignInDays; ++day) {
        GoodsCount prize;
        prize.goodsID = GetRecvLong();
        prize.count = GetRecvLong();
        if (prize.goodsID > 0) g_signinData.prizeList.push_back(prize);
    }
    g_signinData.signNum = GetRecvLong();
    g_signinData.canSign = GetRecvLong();
    OnUpdateSignInData();
    PlaceRedSign(MSG_SC_QIANDAO, *g_signinData.canSign > 0, SignInButton());
}

// "name x count", "(+100%)" added when doubled; empty for no goods. Boss challenges (5001)
// count only in achievement prizes.
std::string PrizeText(int goodsID, int count, bool bossChallenges, int doubled) {
    std::string text;
    if (bossChallenges && goodsID == kBossChallengeGoodsID) {
        text = strBossNum + " x " + std::to_string(count);
    } else if (goodsID > 0) {
        const auto goods = g_goodsInfo.find(goodsID);
        const std::string name = goods != g_goodsInfo.end() ? goods->second.name : std::string();
        text = name + " x " + std::to_string(count);
    }
    if (!text.empty() && doubled > 0) text += "(+100%)";
    return text;
}

void ShowPrizeNotice(bool bossChallenges) {
    const std::string title = GetRecvString(kTitleWidth);
    const int goods1 = GetRecvLong();
    const int count1 = GetRecvLong();
    const int goods2 = GetRecvLong();
    const int count2 = GetRecvLong();
    const int doubled = GetRecvLong();
    AddPopupAboveScreens(
        CreateTaskFinishLayer(title, PrizeText(goods1, count1, bossChallenges, doubled),
                              PrizeText(goods2, count2, bossChallenges, doubled), doubled));
}

void OnRecvAchievePrize() {
    ShowPrizeNotice(true);
}

void OnRecvTaskPrize() {
    ShowPrizeNotice(false);
}

}  // namespace

void RegisterTaskMsgHandlers(MsgHandlerTable& table) {
    table[MSG_SC_ACHIEVEDATA] = OnRecvAchieveData;
    table[MSG_SC_TASKDATA] = OnRecvTaskData;
    table[MSG_SC_QIANDAO] = OnRecvQiandao;
    table[MSG_SC_ACHIEVEPRIZE] = OnRecvAchievePrize;
    table[MSG_SC_TASKPRIZE] = OnRecvTaskPrize;
}
