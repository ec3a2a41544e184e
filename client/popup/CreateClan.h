#pragma once
// The founding popup: a name field (at most 6 characters), the emblem preview (emblem 1 each time
// the popup is built), the price of 300 diamonds, a button that opens the emblem chooser and the
// create button, which asks for confirmation before it sends the founding. An empty name is
// refused here with a floating text; the diamonds and the name's uniqueness are the server's to
// check. On a dark backdrop that closes it without sending; at most one is shown.
//
// The emblem chooser, shared with the clan settings popup, offers the clan emblems (the icons of
// the skills with a damage type) five to a row in frames, on its own backdrop.
//
// Node names: the popup "CreateClan", its "panel"; in the panel the field (tag
// CREATECLAN_TAG_NAME), "preview", "price", "changeIcon", "create". The chooser "ClanIconChooser",
// its "panel" holding the scroll view "icons", whose cells "icon<emblem>" are tagged with their
// emblem.

#include <cstddef>
#include <functional>
#include <memory>

namespace engine {
class Layer;
namespace ui {
class ImageView;
}
}  // namespace engine

inline constexpr int CREATECLAN_TAG_NAME = 1;
inline constexpr std::size_t CREATECLAN_NAME_MAX_CHARS = 6;
// The price shown; the real one is the server's.
inline constexpr int CREATECLAN_PRICE = 300;
inline constexpr int CLANICONCHOOSER_COLUMNS = 5;

// The founding popup; while one is shown, returns that one. The caller adds it at popup level.
std::shared_ptr<engine::Layer> CreateCreateClanLayer();

// The emblem chooser above its caller. Tapping an emblem loads its image into preview (when it
// still exists), calls onChosen with the emblem and closes the chooser; tapping the backdrop
// closes it and keeps the emblem chosen before. Built anew on every call; the caller adds it at
// popup level.
std::shared_ptr<engine::Layer> CreateClanIconChooser(
    const std::shared_ptr<engine::ui::ImageView>& preview, std::function<void(int)> onChosen);

// An emblem's image (node "emblem") inside its frame, anchored at its centre; the clan screens'
// previews and the chooser's cells.
std::shared_ptr<engine::ui::ImageView> CreateFramedClanEmblem(int emblem);

// Forgets the popup shown. Creates no widget.
void InitCreateClanUnit();
