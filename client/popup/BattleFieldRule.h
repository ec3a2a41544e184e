#pragma once
// The battlefield's rules: the big information box titled with the rules heading, its items in
// their colours and sizes, each on a line of its own.

#include <memory>

namespace engine {
class Layer;
}

std::shared_ptr<engine::Layer> CreateBattleFieldRuleLayer();
