#include "client/strings.h"

#include <cinttypes>
#include <cstdio>

#define MOONSTAR_GAME_TEXTS(X)                                                                \
    X(strBlank, "　")                                                                         \
    X(strNormalAttack, "普通攻击")                                                            \
    X(strBattleLoseFloat, "战斗失败")                                                         \
    X(strBattleWinFloat, "战斗胜利")                                                          \
    X(strBattleEscapeFloat, "怪物逃跑了，战斗失败")                                           \
    X(strPrizeMoney, "获得金钱：")                                                            \
    X(strPrizeExp, "获得经验：")                                                              \
    X(strPrizeGoods, "获得物品：")                                                            \
    X(strGoodsUnknown, "未知物品")                                                            \
    X(strWaitBattle, "秒后开打下一场")                                                        \
    X(strBattlePerHour, "战斗次数：%d/小时")                                                  \
    X(strBattleAvgTime, "战斗时长：%d秒/场")                                                  \
    X(strBattleWinRate, "胜　　率：%d%%")                                                     \
    X(strBattleDropRate, "掉　　落：%d件/小时")                                               \
    X(strBattleExpRate, "获得经验：%d/小时")                                                  \
    X(strBattleMoneyRate, "获得金币：%d/小时")                                                \
    X(strBattleNextLvTime, "团队升到%d级需要经验%d，约需要%d小时")                            \
    X(strBattleNextLvMax, "团队已升到最高等级")                                               \
    X(strOfflineBattle, "离线战斗")                                                           \
    X(strFastBattle, "快速战斗")                                                              \
    X(strOfflineText1, "您离线了")                                                            \
    X(strOfflineText2, "%d天%d小时%d分")                                                      \
    X(strOfflineText3, "共离线战斗")                                                          \
    X(strFastBattleText1, "共快速战斗")                                                       \
    X(strOfflineText4, "场")                                                                  \
    X(strOfflineText5, "战胜")                                                                \
    X(strOfflineText6, "获得金钱")                                                            \
    X(strOfflineText7, "获得经验")                                                            \
    X(strOfflineText8, "获得物品")                                                            \
    X(strOfflineText9, "个")                                                                  \
    X(strVIPPlusMoney, "您是VIP%d，额外获得%d%%金钱")                                         \
    X(strVIPDoubleGoods, "您是VIP%d，获得双倍物品")                                           \
    X(strVIPDoublePrize, "您是VIP%d，获得双倍奖励")                                           \
    X(strHeroStrength, "战力：")                                                              \
    X(strHeroLevel, "等级：")                                                                 \
    X(strHeroExp, "经验：")                                                                   \
    X(strHeroStrGrow, "力量成长：")                                                           \
    X(strHeroIntGrow, "智力成长：")                                                           \
    X(strHeroAgiGrow, "敏捷成长：")                                                           \
    X(strHeroSelZeroFlow, "至少要选择一名英雄出战")                                           \
    X(strChangeName, "更改名字")                                                              \
    X(strArenaLevelTip, "团队等级达到50级后开放竞技场")                                       \
    X(strEnchantLevelTip, "团队等级达到100级后开放附魔")                                      \
    X(strClanLevelTip, "团队等级达到50级后开放公会")                                          \
    X(strBattleFieldLevelTip, "团队等级达到100级后开放战场")                                  \
    X(strPartyMsgTitle, "活动公告")                                                           \
    X(strSingleLevel, "级")                                                                   \
    X(strZoneIndex, "区")                                                                     \
    X(strLoginOfficalQQ, "官方玩家交流群号请见游戏公告")                                      \
    X(strNewbieTextTitle, "新手指引")                                                         \
    X(strNewbieText1, "欢迎来到月之星辰！")                                                   \
    X(strNewbieText2, "英雄们会在")                                                           \
    X(strNewbieText3, "挂机地图")                                                             \
    X(strNewbieText4, "上自动战斗，离线时也不会停止。")                                       \
    X(strNewbieText5, "点击底部的")                                                           \
    X(strNewbieText6, "英雄")                                                                 \
    X(strNewbieText7, "按钮，用英雄之魂召唤新的英雄。")                                       \
    X(strNewbieText8, "为英雄穿齐六件装备后即可")                                             \
    X(strNewbieText9, "进阶")                                                                 \
    X(strNewbieText10, "，变得更加强大。")                                                    \
    X(strNewbieText11, "击败地图")                                                            \
    X(strNewbieText12, "首领")                                                                \
    X(strNewbieText13, "可以开启新的地图，")                                                  \
    X(strNewbieText14, "挑战竞技场")                                                          \
    X(strNewbieText15, "赢取荣誉。")                                                          \
    X(strBossNum, "首领挑战次数")                                                             \
    X(strBattleRoundNum, "回合：")                                                            \
    X(strBossFight, "首领挑战")                                                               \
    X(strBossFightDesc1, "在20回合内击败首领即可获胜。")                                      \
    X(strBossFightDesc2, "击败首领后有机会找到宝箱。")                                        \
    X(strBossFightWin1, "恭喜！你在第")                                                       \
    X(strBossFightWin2, "回合击败了首领！")                                                   \
    X(strBossFightLose, "很遗憾，你的队伍被首领击败了。")                                     \
    X(strBossFightTimeout, "战斗超时，首领逃走了。")                                          \
    X(strBossFightBoxPrize, "，开启宝箱后物品奖励提升%d00%%")                                 \
    X(strBossFightBoxLeave, "，可惜没有能力打开它")                                           \
    X(strBossLoseHelp1, "变强的方法：")                                                       \
    X(strBossLoseHelp2, "1. 提升英雄等级，使用经验丹可以快速升级；")                          \
    X(strBossLoseHelp3, "2. 为英雄穿齐装备并进阶；")                                          \
    X(strBossLoseHelp4, "3. 附魔装备，提升装备属性；")                                        \
    X(strBossLoseHelp5, "4. 升级英雄技能，或召唤更强的英雄。")                                \
    X(strRoundOver10, "已超过10回合，首领开始狂暴！")                                         \
    X(strRoundOver20, "已超过20回合，首领即将逃走！")                                         \
    X(strCannotSelMap, "需要团队等级达到%d级并击败首领%s才能进入")                            \
    X(strFastBattleConfirm,                                                                   \
      "花费%d钻石进行一次快速战斗，立即获得两小时的挂机收益。（VIP%d今日还可购买%d次）")      \
    X(strUnactiveHero, "未获得的英雄")                                                        \
    X(strJinHuaConfirm, "英雄升星需要花费%d金币，确定升星吗？")                               \
    X(strEquipNeedLv, "需要等级：")                                                           \
    X(strHaveGoodsNum, "拥有数量：%d")                                                        \
    X(strEnchantLv, "附魔%d级")                                                               \
    X(strEnchantMax, "已达最高附魔等级")                                                      \
    X(strExpIsFull, "附魔经验已满，无法继续添加材料")                                         \
    X(strCanBeatBossNum, "剩余挑战次数：")                                                    \
    X(strBuyChanceConfirm, "花费%d钻石购买一次挑战机会？")                                    \
    X(strVIPTodayCanBuy, "VIP%d今日还可购买%d次")                                             \
    X(strFirstBeatBossTip, "首次击败该首领将开启下一张挂机地图！")                            \
    X(strArenaRankListLevelTip, "团队等级达到300级后可查看竞技场排行榜")                      \
    X(strCannotFightArena, "今日挑战次数已用完")                                              \
    X(strLeftFightChance, "剩余挑战次数")                                                     \
    X(strBattleWin, "挑战胜利")                                                               \
    X(strBattleLose, "挑战失败")                                                              \
    X(strBattleFieldCanResetNum, "今日剩余重置次数：")                                        \
    X(strBattleFieldClear, "恭喜！你已通关战场的全部十五关")                                  \
    X(strBattleFieldRule, "规则说明")                                                         \
    X(strBattleFieldRule1, "1. 战场共有十五关，需要逐关挑战；")                               \
    X(strBattleFieldRule2, "2. 英雄在战场中受到的伤害不会自动恢复；")                         \
    X(strBattleFieldRule3, "3. 阵亡的英雄在本轮战场中不能再出战；")                           \
    X(strBattleFieldRule4, "4. 每通过一关都可以领取金币和勋章奖励；")                         \
    X(strBattleFieldRule5, "5. 必须领取本关奖励后才能挑战下一关；")                           \
    X(strBattleFieldRule6, "6. 重置战场后从第一关重新开始，英雄恢复满血；")                   \
    X(strBattleFieldRule7, "7. 每日重置次数随VIP等级增加；")                                  \
    X(strBattleFieldRule8, "8. 勋章可以在勋章商店兑换珍稀物品。")                             \
    X(strResetBattleFieldConfirm, "重置后将从第一关重新开始，所有英雄恢复满血，确定重置吗？") \
    X(strTeamLevel, "团队等级")                                                               \
    X(strStrength, "战力")                                                                    \
    X(strClanKickConfirm, "确定将%s请出公会吗？")                                             \
    X(strClanLog, "公会日志")                                                                 \
    X(strClanMember, "公会成员")                                                              \
    X(strClanQuitConfirm, "确定要退出公会吗？")                                               \
    X(strClanActorLv, "级")                                                                   \
    X(strClanDisbandConfirm, "解散后公会将不复存在，确定要解散公会吗？")                      \
    X(strCreateClanConfirm, "创建公会需要花费300钻石，确定创建吗？")                          \
    X(strNameCannotEmpty, "名字不能为空")                                                     \
    X(strSetClanName, "请输入公会名称")                                                       \
    X(strClanBattleLog, "公会战日志")                                                         \
    X(strClanBattleRule1, "1. 公会战每天举行，分为报名、等待、战斗和休战四个阶段；")          \
    X(strClanBattleRule2, "2. 报名阶段可以设置两支出战队伍；")                                \
    X(strClanBattleRule3, "3. 每支队伍最多五名英雄，同一英雄不能同时出现在两支队伍中；")      \
    X(strClanBattleRule4, "4. 战斗阶段双方队伍自动对战；")                                    \
    X(strClanBattleRule5, "5. 英雄受到的伤害在本次公会战中不会恢复；")                        \
    X(strClanBattleRule6, "6. 击败敌方英雄可以获得击杀数；")                                  \
    X(strClanBattleRule7, "7. 击杀数最多的公会成员将获得额外奖励；")                          \
    X(strClanBattleRule8, "8. 获胜的公会全体成员都可以领取公会福利。")                        \
    X(strMoneyShopBuyConfirm, "确定花费%d%s购买%d个%s吗？")                                   \
    X(strReflushConfirm, "花费%d钻石刷新商店中的物品？")                                      \
    X(strTodayReflushNum, "今日刷新次数")                                                     \
    X(strTreasureDiamondDesc, "钻石抽取，必得珍稀宝物")                                       \
    X(strTreasureMoneyDesc, "金币抽取，有机会获得宝物")                                       \
    X(strTreasureFlushNum, "今日抽取次数：%d/%d")                                             \
    X(strBuyMoneyDesc, "花费%d钻石购买%d金币")                                                \
    X(strBuyMoneyFreshDesc, "花费%d钻石，获得%d金币")                                         \
    X(strBuyMoneyLeftNum, "今日还可购买%d次")                                                 \
    X(strBuyMoneyCurVipLv, "当前VIP等级：%d")                                                 \
    X(strBuyMoneyNoneNum, "今日购买次数已用完，提升VIP等级可增加次数")                        \
    X(strIsCrti, "暴击！金币翻倍")                                                            \
    X(strVIPDesc1, "累计充值")                                                                \
    X(strVIPDesc2, "元即可成为VIP")                                                           \
    X(strVIPMaxDesc, "您已达到最高VIP等级")                                                   \
    X(strVIPNextLvDesc, "再充值%d元即可成为VIP%d")                                            \
    X(strVIPDescBuyFastBattle, "每日可购买快速战斗%d次")                                      \
    X(strVIPDescBuyFightBoss, "每日可购买首领挑战%d次")                                       \
    X(strVIPDescBuyMoney, "每日可购买金币%d次")                                               \
    X(strVIPDescResetBattleField, "每日可重置战场%d次")                                       \
    X(strVIPDescGetEndBattleItem, "结束战斗时额外获得%d件物品")                               \
    X(strVIPDescIdleMoneyAdd, "挂机金币收益增加%d%%")                                         \
    X(strVIPDescBuyMoneyCrti, "购买金币时有%d%%几率暴击")                                     \
    X(strVIPDescIdleGoodsDouble, "挂机获得的物品双倍")                                        \
    X(strVIPDescBossGoodsDouble, "首领挑战获得的物品双倍")                                    \
    X(strVIPDescBattleFieldDbl, "战场奖励双倍")                                               \
    X(strVIPDescSignDbl, "签到奖励双倍")                                                      \
    X(strVIPDescTaskDbl, "任务奖励双倍")                                                      \
    X(strVIPDescAchiDbl, "成就奖励双倍")                                                      \
    X(strCannotBuyTicket, "月卡尚未到期，暂时不能购买")                                       \
    X(strRMB, "元")                                                                           \
    X(strUndone, "未完成")                                                                    \
    X(strRandHeroItem, "随机英雄之魂")                                                        \
    X(strMonthSignedNum, "本月已签到%d天")                                                    \
    X(strActorInfo, "玩家信息")                                                               \
    X(strUserID, "用户ID")                                                                    \
    X(strActorRenameTitle, "修改名字")                                                        \
    X(strActorRenameConfirm, "修改名字需要花费100钻石，确定修改吗？")                         \
    X(strMailBox, "邮箱")                                                                     \
    X(strReconnecting, "与服务器的连接已断开，正在重新连接……")

#define MOONSTAR_DEFINE_TEXT(name, value) std::string name = value;
MOONSTAR_GAME_TEXTS(MOONSTAR_DEFINE_TEXT)
#undef MOONSTAR_DEFINE_TEXT

namespace {
TextList DefaultstrZoneStatus() {
    return TextList{1, {"流畅", "爆满", "繁忙", "维护", "新服"}};
}
TextList DefaultstrBossFightFindBox() {
    return TextList{1,
                    {"你发现了一个青铜宝箱", "你发现了一个白银宝箱", "你发现了一个黄金宝箱",
                     "你发现了一个白金宝箱", "你发现了一个星辰宝箱"}};
}
TextList DefaultstrShopTypeName() {
    return TextList{0, {"金币", "荣誉", "勋章", "钻石"}};
}
TextList DefaultstrPayTitle() {
    return TextList{
        1, {"100钻石", "月卡", "500钻石", "1000钻石", "2000钻石", "5000钻石", "10000钻石"}};
}
TextList DefaultstrPayDesc() {
    return TextList{
        1,
        {"获得100钻石", "30天内每天领取100钻石", "获得500钻石", "获得1000钻石，另赠50钻石",
         "获得2000钻石，另赠150钻石", "获得5000钻石，另赠500钻石", "获得10000钻石，另赠1200钻石"}};
}
TextList DefaultstrPayFirstDesc() {
    return TextList{
        1,
        {"首次充值额外赠送100钻石", "首次充值额外赠送300钻石", "首次充值额外赠送500钻石",
         "首次充值额外赠送1000钻石", "首次充值额外赠送2000钻石", "首次充值额外赠送5000钻石",
         "首次充值额外赠送10000钻石"}};
}
TextList DefaultstrPayExDesc() {
    return TextList{
        1,
        {"限购一次：额外赠送250钻石", "限购一次：额外赠送1000钻石", "限购一次：额外赠送5000钻石"}};
}
TextList DefaultHeroPropName() {
    return TextList{1,
                    {"最大生命", "物理攻击", "法术攻击", "物理防御", "法术防御", "力量", "智力",
                     "敏捷", "闪避", "暴击"}};
}
std::map<int, std::string> DefaultSkillBuffName() {
    return {{26, "盾"},  {28, "斗"},  {32, "威"},  {33, "乱"},  {36, "追"},  {39, "死"}, {46, "变"},
            {100, "晕"}, {101, "石"}, {102, "闪"}, {103, "弱"}, {104, "强"}, {105, "厚"}};
}
}  // namespace

TextList strZoneStatus = DefaultstrZoneStatus();
TextList strBossFightFindBox = DefaultstrBossFightFindBox();
TextList strShopTypeName = DefaultstrShopTypeName();
TextList strPayTitle = DefaultstrPayTitle();
TextList strPayDesc = DefaultstrPayDesc();
TextList strPayFirstDesc = DefaultstrPayFirstDesc();
TextList strPayExDesc = DefaultstrPayExDesc();
TextList HeroPropName = DefaultHeroPropName();
std::map<int, std::string> SkillBuffName = DefaultSkillBuffName();

const std::string& TextList::operator[](int index) const {
    static const std::string kEmpty;
    return Has(index) ? texts[static_cast<std::size_t>(index - first)] : kEmpty;
}

bool TextList::Has(int index) const {
    return index >= first && index - first < static_cast<int>(texts.size());
}

void InitStringsUnit() {
#define MOONSTAR_RESET_TEXT(name, value) name = value;
    MOONSTAR_GAME_TEXTS(MOONSTAR_RESET_TEXT)
#undef MOONSTAR_RESET_TEXT
    strZoneStatus = DefaultstrZoneStatus();
    strBossFightFindBox = DefaultstrBossFightFindBox();
    strShopTypeName = DefaultstrShopTypeName();
    strPayTitle = DefaultstrPayTitle();
    strPayDesc = DefaultstrPayDesc();
    strPayFirstDesc = DefaultstrPayFirstDesc();
    strPayExDesc = DefaultstrPayExDesc();
    HeroPropName = DefaultHeroPropName();
    SkillBuffName = DefaultSkillBuffName();
}

namespace {

void AppendArg(std::string& out, const FormatArg& arg) {
    if (const auto* n = std::get_if<std::int64_t>(&arg)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%" PRId64, *n);
        out += buf;
    } else {
        out += std::get<std::string>(arg);
    }
}

}  // namespace

std::string FormatTextArgs(std::string_view fmt, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    auto next = args.begin();
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (c != '%' || i + 1 >= fmt.size()) {
            out += c;
            continue;
        }
        const char spec = fmt[i + 1];
        if (spec == '%') {
            out += '%';
            ++i;
        } else if (spec == 'd' || spec == 's') {
            if (next != args.end()) AppendArg(out, *next++);
            ++i;
        } else {
            out += c;  // not a placeholder of ours: copied as it stands
        }
    }
    return out;
}
