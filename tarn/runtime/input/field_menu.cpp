/*
 * Builds the context menu of a text field and carries out the item chosen from it. Opening focuses
 * the field, settles its selection, collects the entries and queues them as a PopupMenuRequest,
 * along with a FieldMenuState that holds the word, suggestions, languages and handlers behind
 * them. Choosing takes that state and an item's id and turns them into an edit, a paste request or
 * a change of spelling settings. The two halves meet in the ids, so an id built while opening has
 * to match a test in field_menu_chosen.
 */
#include "tarn/runtime/input/field_menu.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "tarn-spell/checker_set.h"
#include "tarn-spell/spelling_languages.h"
#include "tarn-spell/spelling_service.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/field/caret.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/field_edit.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/language_names.h"
#include "tarn/runtime/input/popup_menus.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/input/suggestion_items.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// Begins the id of each language entry, with the tag after it: "language-de" switches "de".
constexpr std::string_view kLanguage = "language-";
// The language the menus speak.
constexpr std::string_view kMenuLanguage = "en";

// Laid-out text is either a single layout or a set of paragraphs. std::get throws for anything
// else, so a further alternative of the variant would need its own branch here.
float menu_text_height(const MeasuredText& measured) {
  if (const auto* layout = std::get_if<TextLayout>(&measured)) return (*layout)->height;
  return std::get<SharedParagraphs>(measured)->total_height;
}

// Cuts the offset to the text's length, then steps back to the start of the character it falls in.
// In the two-byte "é", offset 1 becomes 0, and offset 9 is first cut to 2.
std::uint64_t char_start(std::string_view text, std::uint64_t offset) {
  offset = std::min<std::uint64_t>(offset, text.size());
  while (offset > 0 && !base::is_utf8_boundary(text, offset))
    --offset;
  return offset;
}

// Byte offsets into the buffer's text, with start never after end.
struct MenuSelection {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The anchor lies after the head when the user selected backwards, so the two are sorted: anchor 7
// and head 3 give 3 to 7.
MenuSelection menu_selection(const EditBuffer& buffer) {
  const std::uint64_t a = char_start(buffer.text, buffer.anchor);
  const std::uint64_t h = char_start(buffer.text, buffer.head);
  return {std::min(a, h), std::max(a, h)};
}

// A press outside the selection (or with none) moves the caret there, or
// selects the misspelled word it lands in; one inside keeps the selection.
void place_menu_caret(const HitCx& hit, const RetainedNode& node, EditBuffer& buffer, bool spelling,
                      Point press) {
  // Without laid-out text there is nothing to hit, and a running composition keeps the selection
  // where it is.
  if (!node.measured_text || buffer.composition) return;
  const std::optional<std::uint32_t> index =
      find_element_by_path(hit.tree, hit.motion, hit.paint, node.path);
  if (!index) return;
  const Point local = pointer_local_point(hit, *index, press);
  const float scale = hit.scale;
  const std::optional<Point> at =
      text_local_point(node, local, scale, hit.paint.content.field_scroll);
  if (!at) return;
  const MeasuredText& text = *node.measured_text;
  const FieldHit field_hit = field_hit_offset(buffer, text_ref_of(text), menu_text_height(text),
                                              at->x, at->y, scale, buffer.single_line());
  const std::uint64_t o = field_hit.offset;
  const MenuSelection sel = menu_selection(buffer);
  // Both ends count as inside: with 3 to 7 selected, a press at 3 or at 7 keeps the selection. An
  // empty selection is never kept, so the caret follows the press.
  if (o >= sel.start && o <= sel.end && sel.start != sel.end) return;
  if (spelling) {
    // The whole word is selected, not just the caret placed, because add_spelling_items offers
    // suggestions only for a selection that spans exactly one misspelled word.
    if (const std::optional<SpellingRange> word = misspelling_at(buffer.text, o)) {
      buffer.set_selection(word->start, word->end);
      return;
    }
  }
  buffer.set_selection(o, o);
}

popup_menu::MenuEntry separator() {
  popup_menu::MenuEntry entry;
  entry.kind = popup_menu::EntryKind::Separator;
  return entry;
}

// The id is both what field_menu_chosen tests and the key to the label, so a new item needs an
// entry in standard_item_label as well.
popup_menu::MenuEntry item(std::string id, bool enabled) {
  popup_menu::MenuEntry entry = menu_action_item(id, standard_item_label(id));
  entry.enabled = enabled;
  return entry;
}

// The spelling items, when the selection is exactly one misspelled word.
void add_spelling_items(const EditBuffer& buffer, MenuSelection sel,
                        std::vector<popup_menu::MenuEntry>& entries, FieldMenuState& state) {
  const SpellingRanges ranges = spelling_ranges(buffer.text);
  // For a misspelled word at 4 to 7, only the selection 4 to 7 matches; part of the word, or the
  // word with a space after it, adds no spelling items.
  const bool one_word = std::ranges::any_of(
      *ranges, [&](const SpellingRange& r) { return r.start == sel.start && r.end == sel.end; });
  if (!one_word || sel.start == sel.end) return;
  std::string word(buffer.text.substr(sel.start, sel.end - sel.start));
  state.suggestions = spelling_suggestions(word);
  // A suggestion's id carries its index into state.suggestions, so that list must keep its order
  // until the menu is answered.
  for (SuggestionItem& s : suggestion_menu_items(state.suggestions, 0))
    entries.push_back(menu_action_item(std::move(s.id), std::move(s.item.text)));
  // Disabled, so it only tells the user that the checker had nothing to offer.
  if (state.suggestions.empty()) entries.push_back(item("no-guesses", false));
  entries.push_back(separator());
  entries.push_back(item("learn-spelling", true));
  entries.push_back(separator());
  state.word_start = sel.start;
  state.word_end = sel.end;
  // A word set here is what later lets field_menu_chosen act on "learn-spelling" and on
  // suggestions; without one it ignores both.
  state.word = std::move(word);
}

// What the field's ancestors set for its menu: the first preference and
// the first language handler up the parent chain.
struct SpellcheckChoices {
  std::optional<SpellcheckPreference> preference;
  base::OptRc<StateFn<void(const std::vector<std::string>&, HandlerCx&)>> on_languages;
};

// The walk starts at the field itself, so its own settings win over those of its ancestors.
// Preference and handler are looked up independently and may come from different nodes.
SpellcheckChoices spellcheck_choices(const RetainedTree& tree, std::uint32_t index) {
  SpellcheckChoices found;
  for (std::optional<std::uint32_t> at = index; at; at = tree.nodes[*at].parent) {
    const RareHandlers& rare = tree.nodes[*at].handler_slots().rare_slots();
    if (!found.preference && rare.spellcheck_preference)
      found.preference = rare.spellcheck_preference;
    if (!found.on_languages && rare.on_spellcheck_languages)
      found.on_languages = rare.on_spellcheck_languages;
  }
  return found;
}

// The checker's languages by display name, as the languages submenu lists
// them: named in the interface's language, in its collation order.
std::vector<LanguageName> menu_languages() {
  std::vector<LanguageName> names =
      language_display_names(supported_spelling_languages(), kMenuLanguage);
  // When ICU cannot collate the names, they are sorted by their bytes; a language without a name
  // counts as empty and comes first.
  if (!collate_with_icu(names, kMenuLanguage))
    std::ranges::stable_sort(names, {}, [](const LanguageName& n) { return n.name.value_or(""); });
  return names;
}

// The "Spellcheck" switch and, with a language handler and languages to
// offer, the "Spellcheck Languages" submenu.
void add_spellcheck_items(const SpellcheckChoices& choices,
                          std::vector<popup_menu::MenuEntry>& entries, FieldMenuState& state) {
  // With no preference on the field or above it, neither the switch nor the submenu appears, even
  // where a language handler is set.
  if (!choices.preference) return;
  entries.push_back(separator());
  popup_menu::MenuEntry toggle = item("spellcheck", true);
  toggle.check_mark = choices.preference->on;
  entries.push_back(std::move(toggle));
  state.preference = choices.preference;
  if (!choices.on_languages) return;
  std::vector<LanguageName> languages = menu_languages();
  if (languages.empty()) return;
  // The entries get their check marks from this list before it moves into the state, so
  // switch_language later toggles against the same list the user saw.
  std::vector<std::string> active = effective_spelling_languages();
  popup_menu::MenuEntry submenu;
  submenu.kind = popup_menu::EntryKind::Submenu;
  submenu.label = standard_item_label("spellcheck-languages");
  // While spellcheck is off the submenu still shows, but cannot be opened to change languages.
  submenu.enabled = choices.preference->on;
  spelling_language_entries(std::move(languages), active, submenu.entries);
  entries.push_back(std::move(submenu));
  state.languages = std::move(active);
  state.on_languages = choices.on_languages;
}

// Adds the tag when it is not in effect and takes it out when it is; the
// new list is the user's choice from then on.
void switch_language(AppHooks& hooks, const FieldMenuState& state, std::string_view tag,
                     HandlerCx& cx) {
  // Set only when the languages submenu was built, so without it there is no list to switch in.
  if (!state.languages) return;
  // Works on a copy, as the state is const. With "en" and "de" active, choosing "de" leaves "en",
  // and choosing "fr" gives "en", "de", "fr".
  std::vector<std::string> tags = *state.languages;
  if (const auto at = std::ranges::find(tags, tag); at != tags.end()) {
    tags.erase(at);
  } else {
    tags.emplace_back(tag);
  }
  set_spelling_languages(tags);
  if (state.on_languages) (**state.on_languages)(hooks.state_handle(), tags, cx);
  cx.mark_state_render();
}

// The decimal index after "suggestion-", an optional "+" before it.
std::optional<std::uint64_t> suggestion_index(std::string_view id) {
  if (!id.starts_with(kSuggestionPrefix)) return std::nullopt;
  std::string_view digits = id.substr(kSuggestionPrefix.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // Turns away the bare prefix and anything with a non-digit, such as "12x" or a second plus sign.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // A number too large for 64 bits passes the digit check above, and from_chars reports it as out
  // of range.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// A press on a link of a rich field runs the field's handler for links
// pressed so; a field that has none, a secret one, or a press beside its
// links opens the menu.
bool link_takes_press(const RetainedTree& tree, TraceRecord& traces, AppHooks& hooks,
                      const EditField& field, std::uint32_t index, Point menu,
                      const FieldMenuPress& press, HandlerCx& cx) {
  if (!field.display_buffer.rich || field.display_buffer.secure) return false;
  const std::optional<LinkHit> hit = link_at_pointer(press.links, index, press.point);
  if (!hit) return false;
  // Copied: the handler may rebuild the tree that holds the path.
  const std::string path(tree.nodes[index].path);
  // When the dispatch returns false, open_field_menu goes on and opens the menu after all.
  return dispatch_link_secondary(press.links, traces, hooks.state_handle(), path, hit->link, menu,
                                 cx);
}

// The shortcut's own edit, as if Ctrl and the letter were pressed.
bool run_shortcut_edit(const FocusCx& in, AppHooks& hooks, char letter, HandlerCx& cx) {
  KeyEvent key;
  key.key = Key::text_key(std::string(1, letter));
  key.control = true;
  return focused_field_key(in, hooks, key, false, cx);
}

}  // namespace

std::string standard_item_label(std::string_view id) {
  if (id == "no-guesses") return "No Guesses Found";
  if (id == "learn-spelling") return "Learn Spelling";
  if (id == "cut") return "Cut";
  if (id == "copy") return "Copy";
  if (id == "paste") return "Paste";
  if (id == "select-all") return "Select All";
  if (id == "spellcheck") return "Spellcheck";
  if (id == "spellcheck-languages") return "Spellcheck Languages";
  // An id without a label of its own is shown as it stands.
  return std::string(id);
}

void spelling_language_entries(std::vector<LanguageName> languages,
                               std::span<const std::string> active,
                               std::vector<popup_menu::MenuEntry>& out) {
  for (LanguageName& language : languages) {
    popup_menu::MenuEntry entry;
    entry.id = std::string(kLanguage) + language.tag;
    // A language without a display name is listed by its tag.
    entry.label = std::move(language.name).value_or(language.tag);
    entry.check_mark = std::ranges::find(active, language.tag) != active.end();
    // The only active language is disabled, so the menu cannot empty the list: with just "en"
    // active, "en" is greyed while "de" can still be added.
    entry.enabled = !(active.size() == 1 && active.front() == language.tag);
    out.push_back(std::move(entry));
  }
}

bool open_field_menu(const FocusCx& in, AppHooks& hooks, std::string_view path, Point menu,
                     const std::optional<FieldMenuPress>& press, HandlerCx& cx) {
  const std::optional<std::uint32_t> index = find_element_by_path(in, path);
  if (!index) return false;
  const RetainedNode& node = in.tree.nodes[*index];
  if (!node.semantics || !(*node.semantics)->edit_field) return false;
  const EditField& field = *(*node.semantics)->edit_field;
  // Links are asked before the focus moves or the buffer is fetched, so a press that a link takes
  // goes no further here.
  if (press && link_takes_press(in.tree, in.traces, hooks, field, *index, menu, *press, cx))
    return true;
  if (!field.buffer) return false;
  const SpellcheckChoices choices = spellcheck_choices(in.tree, *index);
  const auto access = *field.buffer;
  const bool secure = field.display_buffer.secure;
  const bool spelling = !secure && field.spellcheck != 0;
  if (in.focus_state.focus.focused_key != path)
    focus_set(in, FocusApp{hooks, cx}, std::string(path), false);
  EditBuffer& buffer = (*access)(hooks.state_handle());
  // Set before the caret is placed, because the hit test in place_menu_caret asks the buffer for
  // single_line().
  buffer.line_mode = field.in_text_area == 0 ? LineMode::SingleLine : LineMode::MultiLine;
  // Without a press the selection stays as it was, and the menu works on that.
  if (press) place_menu_caret(hit_records_of(in), node, buffer, spelling, press->point);
  // Read only after the press has settled the selection, since the spelling items and the state of
  // Cut and Copy depend on it.
  const MenuSelection sel = menu_selection(buffer);

  FieldMenuState state;
  state.field_path = std::string(path);
  std::vector<popup_menu::MenuEntry> entries;
  if (spelling) add_spelling_items(buffer, sel, entries, state);
  // A secret field never offers Cut or Copy, whatever is selected; Paste and Select All stay
  // enabled there.
  const bool selected = sel.start != sel.end && !secure;
  entries.push_back(item("cut", selected));
  entries.push_back(item("copy", selected));
  entries.push_back(item("paste", true));
  entries.push_back(item("select-all", true));
  add_spellcheck_items(choices, entries, state);
  cx.raise_urgency();
  cx.state_changed = true;
  auto request = std::make_shared<PopupMenuRequest>();
  request->menu.entries = std::move(entries);
  request->x = menu.x;
  request->y = menu.y;
  // The state travels with the request, as the choice is handled in a later call that needs the
  // word, its range and the lists the entries came from.
  request->field_menu = std::move(state);
  cx.popup_menus.push_back(std::move(request));
  return true;
}

void field_menu_chosen(const FocusCx& in, AppHooks& hooks, const FieldMenuState& state,
                       std::string_view id, HandlerCx& cx) {
  // The edits below act on whichever field holds the focus, so the focus first returns to the
  // field the menu was opened on.
  if (in.focus_state.focus.focused_key != state.field_path &&
      find_element_by_path(in, state.field_path))
    focus_set(in, FocusApp{hooks, cx}, state.field_path, false);
  if (id == "cut" || id == "copy") {
    (void)run_shortcut_edit(in, hooks, id == "cut" ? 'x' : 'c', cx);
  } else if (id == "select-all") {
    // What Ctrl+A does in a field: the whole text, caret at its end.
    (void)key_edit(in, hooks, FocusedEdit([](EditBuffer& b) {
                     b.set_selection(0, b.text.size());
                     return EditOutcome{};
                   }),
                   false, cx);
  } else if (id == "paste") {
    // Only raises a request; no text is inserted in this call.
    cx.paste_request = true;
  } else if (id == "spellcheck") {
    // The new value is the opposite of the one the menu showed: a checked item, with on true,
    // passes false to the handler.
    if (state.preference)
      (*state.preference->toggle)(hooks.state_handle(), !state.preference->on, cx);
  } else if (id.starts_with(kLanguage)) {
    switch_language(hooks, state, id.substr(kLanguage.size()), cx);
  } else if (id == "learn-spelling") {
    if (!state.word) return;
    learn_spelling(*state.word);
    cx.mark_state_render();
  } else if (const std::optional<std::uint64_t> n = suggestion_index(id)) {
    // The index comes out of a string, so it is checked against the list: with three suggestions,
    // 0 to 2 are taken and "suggestion-3" does nothing.
    if (!state.word || *n >= state.suggestions.size()) return;
    const std::string& fix = state.suggestions[*n];
    const std::uint64_t start = state.word_start;
    const std::uint64_t end = state.word_end;
    (void)key_edit(in, hooks, FocusedEdit([start, end, fix](EditBuffer& b) {
                     // Selecting the word first makes the insertion replace it: with "teh" at 4 to
                     // 7, inserting "the" overwrites those three bytes.
                     b.set_selection(start, end);
                     b.insert_text(fix);
                     return EditOutcome{};
                   }),
                   false, cx);
  }
}

}  // namespace tarn
