#!/usr/bin/env python3
"""Writes the game's nine data tables into assets/data/ as readable CSV (CR LF line endings).

The content is authored here as tables and rules, so that the large tables (equipment, rank-up
lists, monsters) stay consistent with each other. Run it after changing this file and commit
both the script and its output:

    python3 tools/datagen/gen_data.py [--out assets/data]

Layouts of the files (which columns the client reads, which ones only the server uses) are
described in docs/datafiles.md. Texts must not contain ASCII commas or '+' (the field and value
separators); Chinese punctuation is used instead.
"""

import argparse
import pathlib

# --------------------------------------------------------------------------------------------
# Heroes: name, type (1 strength, 2 intelligence, 3 agility), base star, description,
# skill names (3), the kind of skill 2 ("buff", "heal" or "control").
HEROES = [
    ("岳山", 1, 1, "镇守北境的老将，一身重甲刀枪难入。", ("裂地斩", "铁壁守护", "山岳崩"), "buff"),
    ("赤焰", 2, 1, "火焰学院最年轻的导师，脾气和她的法术一样火爆。", ("火球术", "炎爆", "焚天烈焰"), "control"),
    ("疾风", 3, 1, "来去如风的游侠，箭无虚发。", ("穿云箭", "疾风步", "万箭齐发"), "control"),
    ("石磐", 1, 1, "矿工出身的巨汉，挥起铁锤能开山裂石。", ("重锤击", "坚石之躯", "开山裂石"), "buff"),
    ("寒霜", 2, 1, "来自雪原的冰术师，沉默寡言。", ("冰锥术", "冰霜新星", "极寒风暴"), "control"),
    ("青影", 3, 1, "潜伏在暗处的刺客，只在月光下出手。", ("背刺", "影遁", "千影杀"), "control"),
    ("雷钧", 1, 2, "雷神殿的守门人，战锤上缠绕着电光。", ("雷霆一击", "电光护体", "天雷怒"), "buff"),
    ("白露", 2, 2, "温柔的治愈者，以晨露之力抚平伤痛。", ("晨露之光", "治愈之泉", "圣光普照"), "heal"),
    ("夜枭", 3, 2, "夜色中的猎手，擅长一击致命。", ("暗影箭", "致盲", "夜幕降临"), "control"),
    ("狂狮", 1, 2, "草原部落的勇士，怒吼声令敌人胆寒。", ("狮吼", "狂暴", "王者咆哮"), "buff"),
    ("紫萱", 2, 2, "隐居紫竹林的女术士，精通迷魂之术。", ("紫电", "迷魂术", "紫霞漫天"), "control"),
    ("流萤", 3, 2, "身轻如萤的少女，在刀光中翩翩起舞。", ("萤火", "流光", "流光飞舞"), "control"),
    ("破军", 1, 3, "百战百胜的将军，所到之处敌阵尽破。", ("破阵", "战意", "横扫千军"), "buff"),
    ("星澜", 2, 3, "观星台的守望者，能借来星辰的力量。", ("星陨", "星辉护佑", "星河倒悬"), "heal"),
    ("烈羽", 3, 3, "驯鹰人的后代，火羽箭矢百步穿杨。", ("烈焰箭", "鹰眼", "火羽流星"), "control"),
    ("龙骧", 1, 3, "身负龙血的骑士，鳞甲坚不可摧。", ("龙爪", "龙鳞", "龙啸九天"), "buff"),
    ("幽月", 2, 3, "行走于生死之间的巫女，月光是她的刀刃。", ("月刃", "幽冥之触", "月蚀"), "control"),
    ("千机", 3, 3, "机关世家的传人，一身暗器变化无穷。", ("机关弩", "连环陷阱", "千机变"), "control"),
    ("天罡", 1, 4, "天罡门的掌门，罡气护体万法不侵。", ("罡风斩", "天罡护体", "北斗七星"), "buff"),
    ("玄冥", 2, 4, "掌控寒冰与冥河的大法师。", ("玄冰掌", "冥河之水", "玄冥寒狱"), "heal"),
    ("风行者", 3, 4, "追逐风暴的旅人，从未有人看清她的身影。", ("风刃", "风之守护", "飓风"), "control"),
    ("金刚", 1, 4, "降妖伏魔的武僧，金身不坏。", ("金刚拳", "金刚不坏", "降魔杵"), "buff"),
    ("月神", 2, 5, "月神殿供奉的神明，降世守护人间。", ("月光", "月神祝福", "皓月当空"), "heal"),
    ("影舞者", 3, 5, "传说中的影之舞者，刀刃所至无人生还。", ("影刃", "舞步", "刃舞"), "control"),
    ("星辰王", 1, 5, "统御群星的古老君王，自星空归来。", ("星辰之力", "星辰壁垒", "星辰陨落"), "buff"),
]

TYPE_NAMES = {1: "力量", 2: "智力", 3: "敏捷"}

# --------------------------------------------------------------------------------------------
# Goods IDs and image numbers. Frames goods/1..6 by quality (white, green, blue, purple,
# orange, red); icons from goods/7 on, one per goods.
SOUL_ICON0 = 7           # soul goods 1..25
EXP_GOODS = range(898, 908)
EXP_ICON0 = 32
ENCHANT_GOODS = range(908, 918)
ENCHANT_ICON0 = 42
BASIC_MATERIALS = [      # id, name, description, frame, enchant value, icon
    (300, "铁矿石", "最常见的矿石，可以锻造初级装备。", 1, 0),
    (301, "粗布", "结实的粗布，用于缝制衣甲。", 1, 0),
    (302, "兽皮", "野兽的皮革，经过鞣制后坚韧耐用。", 1, 0),
    (303, "灵木", "吸收了月光的木材，是制作法器的好材料。", 1, 0),
    (304, "月光石碎片", "蕴含微弱月光之力的碎石，可用于附魔。", 2, 5),
    (305, "星辰砂", "从星坠平原收集的细砂，可用于附魔。", 3, 15),
]
MATERIAL_ICON0 = 52
FORGE_STONE0 = 310       # forge stone of rank-up level r is 310 + r, r = 1..11
ESSENCE0 = 330           # type essence of hero type t is 329 + t
EQUIP0 = 1000            # equipment of rank-up level r, hero type t, slot s
EQUIP_ICON0 = 72
BOXES = [
    (1500, "青铜宝箱", "打开后随机获得材料或经验丹。", 2),
    (1501, "白银宝箱", "打开后随机获得装备或附魔石。", 3),
    (1502, "黄金宝箱", "打开后随机获得珍稀装备或英雄之魂。", 5),
]
BOX_ICON0 = 290

RANKS = 12  # rank-up levels 0..11
RANK_NEED_LV = [1, 10, 20, 30, 45, 60, 80, 100, 130, 170, 220, 300]
RANK_QUALITY = [1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6]
RANK_PREFIX = ["学徒", "新兵", "精铁", "百炼", "寒钢", "秘银", "星铁", "月华", "龙鳞", "神谕", "天穹", "星辰"]
CHINESE_NUMBERS = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一"]

# Slot names per hero type (slot 1 weapon, 2 helmet, 3 armour, 4 bracers, 5 boots, 6 charm).
SLOT_NAMES = {
    1: ["战斧", "头盔", "重铠", "护腕", "战靴", "护符"],
    2: ["法杖", "头冠", "法袍", "手镯", "布靴", "法珠"],
    3: ["长弓", "兜帽", "皮甲", "护手", "轻靴", "挂坠"],
}
TYPE_PROP = {1: 6, 2: 7, 3: 8}         # the type's main attribute
TYPE_ATTACK = {1: 2, 2: 3, 3: 2}       # physical or magic attack


def equip_id(rank, hero_type, slot):
    return EQUIP0 + rank * 20 + (hero_type - 1) * 6 + slot


def equip_icon(rank, hero_type, slot):
    return EQUIP_ICON0 + rank * 18 + (hero_type - 1) * 6 + (slot - 1)


def equip_props(rank, hero_type, slot):
    """Attribute bonuses: (attribute ID, base value, bonus per enchant level)."""
    f = rank + 1
    main = TYPE_PROP[hero_type]
    table = {
        1: [(TYPE_ATTACK[hero_type], 12 * f * f), (10, 2 * f)],
        2: [(1, 60 * f * f), (5, 4 * f * f)],
        3: [(1, 80 * f * f), (4, 6 * f * f)],
        4: [(main, 5 * f * f), (TYPE_ATTACK[hero_type], 4 * f * f)],
        5: [(8, 4 * f * f), (9, 2 * f)],
        6: [(main, 6 * f * f), (10, 3 * f)],
    }[slot]
    return [(prop, base, max(1, base // 10)) for prop, base in table]


# --------------------------------------------------------------------------------------------
# Idle maps: name, and the names of its three monsters and its boss.
MAPS = [
    ("青石村", ["偷菜的野兔", "田鼠", "醉酒的村霸"], "恶霸·王二"),
    ("翠竹林", ["竹叶青", "山猴", "林间大盗"], "竹林怪·翠娘"),
    ("野狼谷", ["灰狼", "狼崽", "狼人斥候"], "狼王·嚎月"),
    ("落日坡", ["土匪", "弓手喽啰", "刀疤脸"], "山大王·黑虎"),
    ("黑风寨", ["黑风喽啰", "黑风刀客", "黑风军师"], "寨主·黑风"),
    ("迷雾沼泽", ["沼泽蟾蜍", "泥潭怪", "雾妖"], "沼泽之母"),
    ("枯骨荒原", ["骷髅兵", "骷髅弓手", "亡灵术士"], "骨龙·枯朽"),
    ("赤炎山", ["火蜥蜴", "炎魔仆从", "熔岩傀儡"], "炎魔·赤炎"),
    ("熔岩洞窟", ["熔岩蝠", "火焰元素", "岩浆巨人"], "熔火之心"),
    ("寒冰湖", ["冰晶蛛", "雪人", "冰霜精灵"], "冰湖女妖"),
    ("雪狼原", ["雪狼", "冰原猎人", "雪怪"], "雪狼王·霜牙"),
    ("冰封要塞", ["冰甲卫兵", "寒冰弩手", "霜语者"], "冰封统领"),
    ("幽灵古堡", ["游荡幽魂", "吸血蝠", "古堡管家"], "血伯爵"),
    ("血月林", ["血月狼人", "嗜血藤蔓", "月影刺客"], "血月祭司"),
    ("沉睡墓地", ["守墓人", "腐尸", "怨灵"], "墓王·长眠"),
    ("龙脊山脉", ["飞龙幼崽", "龙人卫士", "岩石巨龙"], "龙母·赤鳞"),
    ("风暴峡谷", ["风暴鹰", "雷鸟", "风之精灵"], "风暴之主"),
    ("雷鸣高地", ["雷霆战士", "电光蛇", "雷灵"], "雷神使者"),
    ("沙海遗迹", ["沙虫", "木乃伊", "沙漠盗贼"], "法老之影"),
    ("蝎王巢穴", ["毒蝎", "蝎人战士", "巨钳蝎"], "蝎王·千毒"),
    ("海妖礁石", ["食人鱼", "海妖", "珊瑚巨蟹"], "海妖女王"),
    ("深渊海沟", ["深海巨鲨", "鱼人祭司", "触手怪"], "深渊之眼"),
    ("天空之城", ["云中卫士", "天使守卫", "风之巨像"], "天空领主"),
    ("星坠平原", ["陨石怪", "星光游魂", "坠星巨人"], "星陨魔将"),
    ("月影神殿", ["月影祭司", "神殿守卫", "月光傀儡"], "堕落神使"),
    ("暗夜森林", ["暗夜精灵", "夜行豹", "树妖"], "暗夜女王"),
    ("魔晶矿坑", ["矿坑魔工", "魔晶傀儡", "晶化巨虫"], "魔晶之王"),
    ("巨人故土", ["山丘巨人", "石巨人", "巨人萨满"], "巨人王·撼地"),
    ("堕落圣堂", ["堕落骑士", "黑暗牧师", "审判者"], "堕落主教"),
    ("时光回廊", ["时光守卫", "逆时者", "时之沙灵"], "时光之主"),
    ("永夜之境", ["永夜行者", "暗影魔", "虚空猎犬"], "永夜君王"),
    ("混沌裂隙", ["混沌魔兽", "裂隙行者", "虚空术士"], "混沌之源"),
    ("诸神战场", ["神之仆从", "战神傀儡", "英灵战士"], "战神·天武"),
    ("星辰祭坛", ["星辰守卫", "占星师", "星界巨兽"], "星辰守护者"),
    ("月神之巅", ["月神卫士", "月光天马", "银月骑士"], "月之化身"),
    ("天穹尽头", ["天穹使徒", "虚空巨龙", "终焉骑士"], "天穹之主"),
]


def map_level(index):  # index from 1
    return 1 if index == 1 else (index - 1) * 10


def rank_for_level(level):
    """The highest rank-up level whose equipment a hero of this level can start to wear."""
    rank = 0
    for r, need in enumerate(RANK_NEED_LV):
        if need <= level:
            rank = r
    return rank


# --------------------------------------------------------------------------------------------
VIP = [
    # need, fast battle, boss, gold buys, battlefield resets, end items, extra gold %,
    # idle x2, boss x2, gold crit %, battlefield x2, sign-in x2, task x2, achievement x2,
    # treasure diamond draws
    (0, 5, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1),
    (10, 10, 3, 10, 0, 1, 5, 0, 0, 5, 0, 0, 0, 0, 2),
    (50, 15, 4, 15, 1, 1, 10, 0, 0, 10, 0, 0, 0, 0, 3),
    (100, 20, 5, 20, 1, 2, 15, 1, 0, 10, 0, 1, 0, 0, 4),
    (300, 25, 6, 30, 2, 2, 20, 1, 0, 15, 0, 1, 0, 0, 5),
    (500, 30, 8, 40, 2, 3, 25, 1, 1, 15, 0, 1, 1, 0, 6),
    (1000, 40, 10, 50, 3, 3, 30, 1, 1, 20, 1, 1, 1, 0, 8),
    (2000, 50, 12, 60, 3, 4, 40, 1, 1, 20, 1, 1, 1, 1, 10),
    (5000, 60, 15, 80, 4, 4, 50, 1, 1, 25, 1, 1, 1, 1, 12),
    (10000, 80, 18, 100, 5, 5, 60, 1, 1, 30, 1, 1, 1, 1, 15),
    (20000, 100, 22, 150, 6, 6, 80, 1, 1, 40, 1, 1, 1, 1, 20),
    (50000, 150, 30, 200, 8, 8, 100, 1, 1, 50, 1, 1, 1, 1, 30),
]

RAND_NAMES_LIST1 = ["逍遥", "孤独", "无敌", "快乐", "霸气", "沉默", "潇洒", "疯狂", "温柔", "冷酷",
                    "神秘", "傲娇", "勇敢", "迷糊", "优雅", "狂野", "淡定", "天真", "寂寞", "骄傲",
                    "飘渺", "热血", "闪耀", "慵懒", "清风", "明月", "流浪", "苍穹", "月下", "星河"]
RAND_NAMES_LIST2 = ["的", "之", "小", "大", "老", "の", "丶"]
RAND_NAMES_LIST3 = ["剑客", "刀客", "书生", "游侠", "法师", "骑士", "浪子", "少年", "公主", "剑仙",
                    "猎人", "和尚", "道士", "将军", "侠女", "魔王", "仙子", "旅人", "诗人", "行者",
                    "舞者", "战神", "月使", "星君", "猫咪", "兔子", "狐狸", "熊猫", "白狼", "飞鹰"]


# --------------------------------------------------------------------------------------------
class Table:
    def __init__(self, headers):
        self.lines = list(headers)

    def add(self, *fields):
        self.lines.append(",".join(str(f) for f in fields))

    def text(self):
        for line in self.lines:
            assert "\r" not in line and "\n" not in line, line
        return "".join(line + "\r\n" for line in self.lines)


def plus(*values):
    return "+".join(str(v) for v in values)


def check_text(s):
    assert "," not in s and "+" not in s, s
    return s


def skill_rows():
    rows = []
    for h, (name, hero_type, star, _, names, second) in enumerate(HEROES, start=1):
        dam = 2 if hero_type == 2 else 1
        dam_word = "法术" if dam == 2 else "物理"
        base = 40 + 15 * star
        kinds = []
        kinds.append((1, dam, base, 8 + 2 * star, f"对一名敌人造成%d点{dam_word}伤害。"))
        if second == "buff":
            kinds.append((4, None, base * 2, 12 + 3 * star, "为全体友方附加护盾，吸收%d点伤害。"))
        elif second == "heal":
            kinds.append((3, None, base * 2, 12 + 3 * star, "为生命最低的友方恢复%d点生命。"))
        else:
            kinds.append((5, dam, base, 6 + 2 * star, f"对一名敌人造成%d点{dam_word}伤害，并使其眩晕一回合。"))
        kinds.append((2, dam, base * 3, 20 + 5 * star, f"对所有敌人造成%d点{dam_word}伤害。"))
        for k, (skill_type, dam_type, p1, p2, desc) in enumerate(kinds):
            skill_id = 3 * (h - 1) + k + 1
            rows.append((skill_id, check_text(names[k]), skill_id, skill_type,
                         "" if dam_type is None else dam_type, k + 1, plus(p1, p2),
                         check_text(desc)))
    return rows


def goods_table():
    t = Table(["ID,名称,描述,图片(框+图标+缩放),穿戴等级,附魔经验,合成配方,合成费用,属性,来源,使用数值",
               "id,name,desc,res,needLv,enchantExp,combine,combinePrize,props,source,useValue"])
    for h, (name, _, star, _, _, _) in enumerate(HEROES, start=1):
        t.add(h, f"{name}之魂", f"集齐后可召唤英雄{name}，也可用于英雄升星。",
              plus(min(6, star + 1), SOUL_ICON0 + h - 1, 100), "", "", "", "", "",
              "挂机地图掉落，商店购买", "")
    for r in range(1, RANKS):
        stone = FORGE_STONE0 + r
        if r == 1:
            recipe, prize = plus(300, 5), 50
        else:
            recipe, prize = plus(stone - 1, 3), 100 * r
        t.add(stone, f"{CHINESE_NUMBERS[r - 1]}阶锻造石", "锻造装备的必需材料，三块低阶锻造石可合成一块高阶锻造石。",
              plus(RANK_QUALITY[r], MATERIAL_ICON0 + 6 + r - 1, 90), "", "", recipe, prize, "",
              "挂机地图与首领掉落", "")
    for hero_type in (1, 2, 3):
        t.add(ESSENCE0 + hero_type - 1, f"{TYPE_NAMES[hero_type]}精华", f"凝聚{TYPE_NAMES[hero_type]}之力的精华，用于锻造{TYPE_NAMES[hero_type]}型英雄的装备。",
              plus(3, MATERIAL_ICON0 + 17 + hero_type - 1, 90), "", "", "", "", "",
              "挂机地图与首领掉落", "")
    for goods_id, name, desc, frame, enchant in BASIC_MATERIALS:
        t.add(goods_id, name, desc, plus(frame, MATERIAL_ICON0 + goods_id - 300, 90), "",
              enchant or "", "", "", "", "挂机地图掉落", "")
    rows = {}
    for r in range(RANKS):
        for hero_type in (1, 2, 3):
            for slot in range(1, 7):
                gid = equip_id(r, hero_type, slot)
                name = RANK_PREFIX[r] + SLOT_NAMES[hero_type][slot - 1]
                need = RANK_NEED_LV[r] + (slot - 1) * 2
                if r == 0:
                    basic = [300, 301, 302, 300, 302, 303][slot - 1]
                    recipe = plus(basic, 2 + slot % 2)
                else:
                    recipe = plus(equip_id(r - 1, hero_type, slot), 1, FORGE_STONE0 + r, r,
                                  ESSENCE0 + hero_type - 1, 1 + r // 2)
                prize = 100 * (r + 1) * (r + 1)
                props = plus(*[v for triple in equip_props(r, hero_type, slot) for v in triple])
                rows[gid] = (gid, check_text(name),
                             f"{TYPE_NAMES[hero_type]}型英雄的{CHINESE_NUMBERS[r] if r < 11 else '十二'}阶装备。",
                             plus(RANK_QUALITY[r], equip_icon(r, hero_type, slot), 100), need, "",
                             recipe, prize, props, "合成获得，首领挑战掉落", "")
    for gid in sorted(rows):
        t.add(*rows[gid])
    for gid, name, desc, frame in BOXES:
        t.add(gid, name, desc, plus(frame, BOX_ICON0 + gid - 1500, 100), "", "", "", "", "",
              "首领挑战与活动奖励", "")
    exp_names = ["小经验丹", "经验丹", "大经验丹", "特大经验丹", "精炼经验丹", "上品经验丹", "极品经验丹",
                 "神品经验丹", "传说经验丹", "月华仙丹"]
    exp_values = [100, 500, 2000, 5000, 12000, 30000, 80000, 200000, 500000, 1000000]
    for k, gid in enumerate(EXP_GOODS):
        t.add(gid, exp_names[k], f"使用后英雄获得{exp_values[k]}点经验。",
              plus(1 + k * 5 // 9, EXP_ICON0 + k, 90), "", "", "", "", "", "挂机地图掉落，任务奖励",
              exp_values[k])
    enchant_names = ["微光", "荧光", "月光", "星光", "辉光", "晨曦", "烈阳", "皓月", "星辰", "天穹"]
    enchant_values = [10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000]
    for k, gid in enumerate(ENCHANT_GOODS):
        t.add(gid, f"{enchant_names[k]}附魔石", f"用于装备附魔，提供{enchant_values[k]}点附魔经验。",
              plus(1 + k * 5 // 9, ENCHANT_ICON0 + k, 90), "", enchant_values[k], "", "", "",
              "首领挑战掉落，荣誉商店", "")
    return t


def hero_table():
    t = Table(["ID,名称,描述,头像,类型,初始星级,基础生命,基础攻击,基础防御,力量成长,智力成长,敏捷成长,技能1,技能2,技能3,英雄之魂,战斗特效",
               "id,name,desc,resID,heroType,baseStar,baseHp,baseAttack,baseDefence,strGrow,intGrow,agiGrow,skill1,skill2,skill3,goodsID,effectID"])
    for h, (name, hero_type, star, desc, _, _) in enumerate(HEROES, start=1):
        grow = {1: (280, 120, 150), 2: (120, 290, 140), 3: (150, 120, 280)}[hero_type]
        grow = tuple(g + 10 * (star - 1) + (h % 3) * 5 for g in grow)
        base_hp = {1: 900, 2: 600, 3: 700}[hero_type] + 100 * star
        base_atk = {1: 80, 2: 100, 3: 95}[hero_type] + 10 * star
        base_def = {1: 60, 2: 35, 3: 45}[hero_type] + 5 * star
        effect = (h - 1) % 5 + 1
        t.add(h, check_text(name), check_text(desc), h, hero_type, star, base_hp, base_atk, base_def,
              *grow, 3 * h - 2, 3 * h - 1, 3 * h, h, effect)
    return t


def skill_table():
    t = Table(["ID,名称,图标,技能类型,伤害类型,技能序号,数值(基础+每级),描述",
               "id,name,resID,skillType,damType,order,param,desc"])
    for row in skill_rows():
        t.add(*row)
    return t


def monster_id(map_index, k):  # k 0..2 monsters, 3 boss
    return 100 + (map_index - 1) * 4 + k


def monster_table():
    t = Table(["ID,名称,头像,等级,是否首领,生命,攻击,防御",
               "id,name,resID,level,isBoss,hp,attack,defence"])
    for i, (_, monsters, boss) in enumerate(MAPS, start=1):
        level = map_level(i)
        for k, name in enumerate(monsters + [boss]):
            is_boss = 1 if k == 3 else 0
            mlevel = level + (2 if is_boss else k % 2)
            hp = (300 + 90 * mlevel) * (4 if is_boss else 1)
            res = 26 + ((i - 1) * 4 + k) % 105
            t.add(monster_id(i, k), check_text(name), res, mlevel, is_boss, hp, 20 + 9 * mlevel,
                  10 + 4 * mlevel)
    return t


def map_table():
    t = Table(["ID,名称,图标,等级,每场经验,每场金币,怪物,挂机掉落,掉落几率,首领金币,首领经验,首领,首领等级,首领主奖励(几率+数量+物品),首领副奖励(数量+物品)",
               "id,name,resID,level,exp,money,monsters,drops,dropRate,bossMoney,bossExp,bossID,bossLevel,mainPrize,subPrize"])
    for i, (name, _, _) in enumerate(MAPS, start=1):
        level = map_level(i)
        rank = rank_for_level(level)
        exp = 20 + 6 * level
        money = 50 + 12 * level
        monsters = plus(*[monster_id(i, k) for k in range(3)])
        souls = [((i - 1) * 2) % 25 + 1, ((i - 1) * 2 + 1) % 25 + 1]
        exp_goods = 898 + min(9, (i - 1) // 4)
        drops = plus(*souls, 300 + (i - 1) % 4, FORGE_STONE0 + max(1, min(11, rank)), exp_goods)
        main = [equip_id(rank, t_, 1) for t_ in (1, 2, 3)] + [souls[0]]
        sub_enchant = 908 + min(9, (i - 1) // 4)
        sub = [sub_enchant, ESSENCE0 + (i - 1) % 3, 1500 + min(2, (i - 1) // 12)]
        t.add(i, check_text(name), i, level, exp, money, monsters, drops, 20 + i // 3, money * 20,
              exp * 20, monster_id(i, 3), level + 2, plus(30, 1, *main), plus(2, *sub))
    return t


def jinjie_table():
    t = Table(["英雄ID,进阶等级,装备1,装备2,装备3,装备4,装备5,装备6",
               "heroID,rank,slot1,slot2,slot3,slot4,slot5,slot6"])
    for h, (_, hero_type, _, _, _, _) in enumerate(HEROES, start=1):
        for r in range(RANKS):
            t.add(h, r, *[equip_id(r, hero_type, s) for s in range(1, 7)])
    return t


def fumo_table():
    t = Table(["物品品阶,升1级,升2级,升3级,升4级,升5级,升6级,升7级,升8级,升9级",
               "rank,t1,t2,t3,t4,t5,t6,t7,t8,t9"])
    # Goods rank 1 (wear level below 100) cannot be enchanted: it has no thresholds.
    for goods_rank in range(2, 11):
        t.add(goods_rank, *[50 * goods_rank * goods_rank * k for k in range(1, 10)])
    return t


def vip_table():
    t = Table(["VIP等级,累计充值,快速战斗购买,首领挑战购买,金币购买,战场重置,结束战斗物品,挂机金币加成,挂机物品双倍,首领物品双倍,金币暴击几率,战场双倍,签到双倍,任务双倍,成就双倍,宝物钻石抽取",
               "level,needPayValue,buyFastBattleNum,buyFightBossNum,buyMoneyNum,resetBattleFieldNum,getEndBattleItemNum,extraMoneyPercent,isDoubleIdleItem,isDoubleBossItem,buyMoneyCrtiPercent,isDoubleBattleField,isDoubleSignIn,isDoubleTask,isDoubleAchi,treasureDiamondNum"])
    for level, row in enumerate(VIP):
        t.add(level, *row)
    return t


def randname_table():
    t = Table(["名,连接字,姓"])
    rows = max(len(RAND_NAMES_LIST1), len(RAND_NAMES_LIST2), len(RAND_NAMES_LIST3))
    for k in range(rows):
        def word(words):
            return words[k] if k < len(words) else ""
        t.add(word(RAND_NAMES_LIST3), word(RAND_NAMES_LIST2), word(RAND_NAMES_LIST1))
    return t


FILES = {
    "Goods.csv": goods_table,
    "Skill.csv": skill_table,
    "Hero.csv": hero_table,
    "Monster.csv": monster_table,
    "Map.csv": map_table,
    "JinJie.csv": jinjie_table,
    "FuMo.csv": fumo_table,
    "Vip.csv": vip_table,
    "RandName.csv": randname_table,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", type=pathlib.Path, default=root / "assets" / "data")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    for name, build in FILES.items():
        (args.out / name).write_bytes(build().text().encode("utf-8"))
        print(f"wrote {args.out / name}")


if __name__ == "__main__":
    main()
