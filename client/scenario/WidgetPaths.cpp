/*
 * Finds nodes of the running scene by slash-separated path and describes them as JSON. The walk
 * checks the scene's name against the first segment, then goes down one child per segment and
 * stops with an explanation at the first that fails. Descriptions combine the properties common to
 * all nodes with text and image, which are found by testing the node's concrete type. Lookups
 * return plain pointers that keep nothing alive, so a result must not be used once its node has
 * been destroyed.
 */
#include "client/scenario/WidgetPaths.h"

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "bridge/RichText.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"

namespace scenario {

namespace {

std::optional<int> AsTag(std::string_view segment) {
    // The whole segment must be a number, so "12a" is no tag, and neither is a value too large for
    // int. A minus sign is accepted.
    int tag = 0;
    auto [p, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), tag);
    if (ec != std::errc() || p != segment.data() + segment.size()) return std::nullopt;
    return tag;
}

engine::Node* FindChild(const engine::Node& parent, std::string_view segment) {
    // "#N": the N-th child (from 1) in drawing order, for nodes with neither tag nor name.
    if (segment.size() > 1 && segment.front() == '#') {
        // Once anything follows the #, the index alone decides: "#3" gives children[2], while "#0"
        // or "#x" fails without being tried as a name.
        const auto index = AsTag(segment.substr(1));
        const auto& children = parent.children();
        if (!index || *index < 1 || static_cast<std::size_t>(*index) > children.size()) {
            return nullptr;
        }
        return children[static_cast<std::size_t>(*index - 1)].get();
    }
    if (auto tag = AsTag(segment)) {
        if (auto child = parent.getChildByTag(*tag)) return child.get();
    }
    if (auto child = parent.getChildByName(segment)) return child.get();
    return nullptr;
}

// The class name without the engine's namespaces: "ui::Button", "Sprite", "FlowTextView".
std::string TypeName(const engine::Node& node) {
    // On a reference to a polymorphic object, typeid gives the type of the object itself and not
    // engine::Node.
    const char* mangled = typeid(node).name();
    int status = 0;
    // The demangled text is allocated with malloc, so it has to be released with free and not
    // delete.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    for (std::string_view drop : {"(anonymous namespace)::", "engine::"}) {
        for (auto at = name.find(drop); at != std::string::npos; at = name.find(drop))
            name.erase(at, drop.size());
    }
    return name;
}

// A rich text's plain text: its runs in order, each line break a "\n" (none at the end).
std::string RichTextPlain(const RichText& rich) {
    std::string text;
    for (const RichTextElement& element : rich.elements()) {
        if (const auto* run = std::get_if<RichTextRun>(&element)) {
            text += run->text;
        } else {
            text += '\n';
        }
    }
    // Strips every trailing newline, including one that ends a run's own text. The elements "a",
    // break, "b", break give two lines with nothing after "b".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Unlike RichTextPlain, this keeps trailing breaks, so the entries match the rich text's elements
// one for one.
Json RichTextRuns(const RichText& rich) {
    Json runs = Json::array();
    for (const RichTextElement& element : rich.elements()) {
        if (const auto* run = std::get_if<RichTextRun>(&element)) {
            runs.push_back({{"text", run->text},
                            {"colour", {run->color.r, run->color.g, run->color.b}},
                            {"opacity", run->opacity},
                            {"size", run->fontSize}});
        } else {
            runs.push_back({{"break", true}});
        }
    }
    return runs;
}

}  // namespace

WidgetLookup FindWidget(std::string_view path) {
    engine::Scene* scene = engine::Director::instance().runningScene();
    if (!scene) return {nullptr, "no scene is running"};
    std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    if (first != scene->name()) {
        return {nullptr, "the running scene is \"" + scene->name() + "\", not \"" +
                             std::string(first) + "\""};
    }
    engine::Node* node = scene;
    std::string walked(first);
    while (slash != std::string_view::npos) {
        // For "game/ConfirmBox/ok", slash is 4 and next is 15, so the segment is the 10 characters
        // from 5. On the last segment next is npos: substr takes the rest and the loop ends.
        const std::size_t next = path.find('/', slash + 1);
        const std::string_view segment =
            path.substr(slash + 1, next == std::string_view::npos ? next : next - slash - 1);
        // An empty segment, from a double or trailing slash, is refused here because a search by
        // name could otherwise match a child whose name is empty.
        engine::Node* child = segment.empty() ? nullptr : FindChild(*node, segment);
        if (!child) {
            return {nullptr, "no child \"" + std::string(segment) + "\" under " + walked};
        }
        node = child;
        walked += "/" + std::string(segment);
        slash = next;
    }
    return {node, ""};
}

std::string NodeText(const engine::Node& node) {
    if (auto* rich = dynamic_cast<const RichText*>(&node)) return RichTextPlain(*rich);
    if (auto* text = dynamic_cast<const engine::ui::Text*>(&node)) return text->string();
    if (auto* field = dynamic_cast<const engine::ui::TextField*>(&node)) return field->string();
    if (auto* button = dynamic_cast<const engine::ui::Button*>(&node)) return button->titleText();
    if (auto* label = dynamic_cast<const engine::Label*>(&node)) return label->string();
    if (auto* atlas = dynamic_cast<const engine::LabelAtlas*>(&node)) return atlas->string();
    return {};
}

std::string NodeImage(const engine::Node& node) {
    if (auto* image = dynamic_cast<const engine::ui::ImageView*>(&node)) return image->imageName();
    if (auto* panel = dynamic_cast<const engine::ui::Panel*>(&node)) {
        return panel->backGroundImage();
    }
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(&node)) {
        // The frame name is preferred. The texture's key serves only a sprite without one, and a
        // sprite with neither gives an empty string.
        if (!sprite->displayFrameName().empty()) return sprite->displayFrameName();
        if (sprite->texture()) return sprite->texture()->key();
    }
    return {};
}

Json DescribeNode(const engine::Node& node, bool deep) {
    Json out = Json::object();
    out["type"] = TypeName(node);
    out["tag"] = node.tag();
    out["name"] = node.name();
    out["visible"] = node.isVisible();
    // Reflects this node's own flags; a hidden or disabled parent is not taken into account.
    bool touchable = node.isTouchEnabled();
    if (auto* widget = dynamic_cast<const engine::ui::Widget*>(&node)) {
        touchable = touchable && widget->isEnabled();
    }
    out["touchable"] = touchable;
    // An empty text or image leaves its key out, so readers must treat a missing key as "shows
    // none".
    if (std::string text = NodeText(node); !text.empty()) out["text"] = std::move(text);
    if (std::string image = NodeImage(node); !image.empty()) out["image"] = std::move(image);
    const engine::Color3B color = node.color();
    out["colour"] = {color.r, color.g, color.b};
    out["opacity"] = node.opacity();
    out["position"] = {node.position().x, node.position().y};
    out["size"] = {node.contentSize().width, node.contentSize().height};
    out["scale"] = {node.scaleX(), node.scaleY()};
    if (auto* rich = dynamic_cast<const RichText*>(&node)) out["runs"] = RichTextRuns(*rich);
    if (deep && node.childCount() > 0) {
        Json children = Json::array();
        // Listed in the order FindChild counts, so the first entry here is "#1" in a path.
        for (const auto& child : node.children())
            children.push_back(DescribeNode(*child, true));
        out["children"] = std::move(children);
    }
    return out;
}

Json WidgetTree() {
    engine::Scene* scene = engine::Director::instance().runningScene();
    return scene ? DescribeNode(*scene, true) : Json(nullptr);
}

}  // namespace scenario
