#pragma once
// Widget paths: from the running scene down, segments separated by "/", each a child's tag (a
// decimal number), a node's name, or "#N", the N-th child (from 1) in drawing order, which
// reaches nodes with neither tag nor name. The first segment names the running scene itself
// ("login", "game"). A number is tried as a tag first and then as a name; among several
// children that match, the first in drawing order wins. Example: "game/1/2/3",
// "game/ConfirmBox/ok", "login/InfoBoxBig/#3".

#include <string>
#include <string_view>

#include "client/scenario/StatePaths.h"

namespace engine {
class Node;
}

namespace scenario {

struct WidgetLookup {
    engine::Node* node = nullptr;  // null when the path does not resolve
    std::string error;             // why not
};

WidgetLookup FindWidget(std::string_view path);

// What a node shows: its text (labels, buttons, text fields, and a rich text's runs joined, each
// line break a "\n", none at the end) and image; empty when none.
std::string NodeText(const engine::Node& node);
std::string NodeImage(const engine::Node& node);

// One node: type, tag, name, visible, touchable, text, image, colour, opacity, position, size,
// scale, and for a rich text its runs (text, colour, opacity, size; a line break as
// {"break": true}); with its children when deep.
Json DescribeNode(const engine::Node& node, bool deep);

// The running scene's whole tree; null when no scene runs.
Json WidgetTree();

}  // namespace scenario
