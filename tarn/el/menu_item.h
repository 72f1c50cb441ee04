/*
 * Gives each standard menu item a type of its own and joins the types in one variant, so that the
 * held alternative tells which item it is and the few items that need data carry it as a member.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tarn {

// The standard items of tarn's context menus, in tag order.
namespace menu_item {
// As the first alternative, this is what a default-constructed StandardMenuItem holds.
struct Cut {};
struct Copy {};
struct Paste {};
struct SelectAll {};
struct Undo {};
struct Redo {};
struct LearnSpelling {};
struct NoGuessesFound {};
struct Spellcheck {};
struct SpellcheckLanguages {};
// The text becomes the label unchanged.
struct Suggestion {
  std::string text;
};
struct Language {
  std::string text;
};
struct Minimize {};
struct Close {};
struct About {
  std::string app_name;
};
struct Services {};
struct Hide {
  std::string app_name;
};
struct HideOthers {};
struct ShowAll {};
struct Quit {
  std::string app_name;
};
// A count of 1 has its own wording in the label; 0 and larger counts share the plural.
struct MoreNestedLines {
  std::uint64_t count = 0;
};
}  // namespace menu_item

using StandardMenuItem =
    std::variant<menu_item::Cut, menu_item::Copy, menu_item::Paste, menu_item::SelectAll,
                 menu_item::Undo, menu_item::Redo, menu_item::LearnSpelling,
                 menu_item::NoGuessesFound, menu_item::Spellcheck, menu_item::SpellcheckLanguages,
                 menu_item::Suggestion, menu_item::Language, menu_item::Minimize, menu_item::Close,
                 menu_item::About, menu_item::Services, menu_item::Hide, menu_item::HideOthers,
                 menu_item::ShowAll, menu_item::Quit, menu_item::MoreNestedLines>;

// The built-in English label.
[[nodiscard]] std::string menu_item_label(const StandardMenuItem& item);

}  // namespace tarn
