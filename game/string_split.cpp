/*
 * Cuts text into copied pieces by searching for the separator from a moving position, so the
 * result does not depend on the lifetime of the input.
 */
#include "game/string_split.h"

std::vector<std::string> string_split(std::optional<std::string_view> text, std::string_view sep,
                                      std::optional<std::size_t> step) {
    std::vector<std::string> pieces;
    if (!text) return pieces;
    const std::size_t advance = step.value_or(sep.size());
    if (sep.empty() || advance == 0) {
        pieces.emplace_back(*text);
        return pieces;
    }
    std::size_t pos = 0;
    while (true) {
        const std::size_t match = text->find(sep, pos);
        if (match == std::string_view::npos) {
            pieces.emplace_back(text->substr(pos));
            return pieces;
        }
        pieces.emplace_back(text->substr(pos, match - pos));
        // A step shorter than the separator lets matches overlap: "aaa" split at "aa" with step 1
        // gives "", "" and "a".
        pos = match + advance;
        // Landing exactly on the end is fine, but substr throws for a position beyond it.
        if (pos > text->size()) {
            // A step longer than the separator may jump past the end: nothing is left.
            pieces.emplace_back();
            return pieces;
        }
    }
}
