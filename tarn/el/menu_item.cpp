/*
 * Turns a standard menu item into its English text by visiting the variant with one overload per
 * alternative, which gives a fixed string, the item's own text, a name after a fixed word, or a
 * counted phrase.
 */
#include "tarn/el/menu_item.h"

#include <fmt/format.h>

namespace tarn {

namespace {

using namespace menu_item;

// std::visit needs a match for every alternative, so a type added to StandardMenuItem without an
// overload here stops the build.
struct Label {
  std::string operator()(const Cut&) const { return "Cut"; }
  std::string operator()(const Copy&) const { return "Copy"; }
  std::string operator()(const Paste&) const { return "Paste"; }
  std::string operator()(const SelectAll&) const { return "Select All"; }
  std::string operator()(const Undo&) const { return "Undo"; }
  std::string operator()(const Redo&) const { return "Redo"; }
  std::string operator()(const LearnSpelling&) const { return "Learn Spelling"; }
  std::string operator()(const NoGuessesFound&) const { return "No Guesses Found"; }
  std::string operator()(const Spellcheck&) const { return "Spellcheck"; }
  std::string operator()(const SpellcheckLanguages&) const { return "Spellcheck Languages"; }
  std::string operator()(const Suggestion& s) const { return s.text; }
  std::string operator()(const Language& l) const { return l.text; }
  std::string operator()(const Minimize&) const { return "Minimize"; }
  std::string operator()(const Close&) const { return "Close"; }
  // An app_name of "Notes" gives "About Notes"; an empty one leaves the trailing space.
  std::string operator()(const About& a) const { return "About " + a.app_name; }
  std::string operator()(const Services&) const { return "Services"; }
  std::string operator()(const Hide& h) const { return "Hide " + h.app_name; }
  std::string operator()(const HideOthers&) const { return "Hide Others"; }
  std::string operator()(const ShowAll&) const { return "Show All"; }
  std::string operator()(const Quit& q) const { return "Quit " + q.app_name; }
  std::string operator()(const MoreNestedLines& m) const {
    // Only a count of 1 takes the singular: 0 gives "0 more nested lines" and 5 gives "5 more
    // nested lines".
    if (m.count == 1) return "1 more nested line";
    return fmt::format("{} more nested lines", m.count);
  }
};

}  // namespace

std::string menu_item_label(const StandardMenuItem& item) {
  // A variant left valueless by an exception makes std::visit throw std::bad_variant_access.
  return std::visit(Label{}, item);
}

}  // namespace tarn
