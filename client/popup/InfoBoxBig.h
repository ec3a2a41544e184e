#pragma once
// The big information box: a title, a scrolling rich text and an OK button on a dark backdrop
// that takes every touch (only OK closes it). Any number may exist; one close action is
// remembered for all of them together. Node names: the box "InfoBoxBig", its button "ok".
//
// Use: box = CreateInfoBoxBigLayer(title); fill GetInfoBoxBigRichText(box) (the root's child
// tag 1, the scroll view, holds the rich text tag 1) with RichTextAddText or FormatRichText;
// ReflushInfoBoxLayer(box); add the box to the scene at depth 100.

#include <memory>
#include <string_view>

namespace engine {
class Layer;
}
class RichText;

// A close action is a plain function so that two of them can be told apart: a box asked for
// with a different action than the one remembered is refused.
using InfoBoxCloseAction = void (*)();

// Returns a new big information box titled title. If onClose is given while a different close
// action is remembered, logs "CreateInfoBoxBigLayer, callback unfit" and returns null. Otherwise
// remembers onClose (none when not given) as the action that the next OK of any big box runs.
std::shared_ptr<engine::Layer> CreateInfoBoxBigLayer(std::string_view title,
                                                     InfoBoxCloseAction onClose = nullptr);

// The rich text of a big box (null when box is not one).
std::shared_ptr<RichText> GetInfoBoxBigRichText(const std::shared_ptr<engine::Layer>& box);

// Fits the scroll area to the rich text once it is filled: the content is 500 wide and
// h + 12 high, h being the text's real height but at least 653, with the text at its top.
void ReflushInfoBoxLayer(const std::shared_ptr<engine::Layer>& box);

// Forgets the remembered close action.
void InitInfoBoxBigUnit();
