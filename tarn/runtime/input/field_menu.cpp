#include "tarn/runtime/input/field_menu.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "tarn-spell/spelling_service.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/field/caret.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/field_edit.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/input_cx.h"
#include "tarn/runtime/input/popup_menus.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/paint_state.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr std::string_view kSuggestion = "suggestion-";

float menu_text_height(const MeasuredText& measured) {
  if (const auto* layout = std::get_if<TextLayout>(&measured)) return (*layout)->height;
  return std::get<SharedParagraphs>(measured)->total_height;
}

std::uint64_t char_start(std::string_view text, std::uint64_t offset) {
  offset = std::min<std::uint64_t>(offset, text.size());
  while (offset > 0 && !base::is_utf8_boundary(text, offset))
    --offset;
  return offset;
}

struct MenuSelection {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

MenuSelection menu_selection(const EditBuffer& buffer) {
  const std::uint64_t a = char_start(buffer.text, buffer.anchor);
  const std::uint64_t h = char_start(buffer.text, buffer.head);
  return {std::min(a, h), std::max(a, h)};
}

// A press outside the selection (or with none) moves the caret there, or
// selects the misspelled word it lands in; one inside keeps the selection.
void place_menu_caret(const InputCx& in, const RetainedNode& node, EditBuffer& buffer,
                      bool spelling, Point press) {
  if (!node.measured_text || buffer.composition) return;
  const std::optional<std::uint32_t> index = find_element_by_path(in, node.path);
  if (!index) return;
  const Point local = pointer_local_point(hit_records(in), *index, press);
  const float scale = in.metrics.scale_factor;
  const std::optional<Point> at =
      text_local_point(node, local, scale, in.paint.content.field_scroll);
  if (!at) return;
  const MeasuredText& text = *node.measured_text;
  const FieldHit hit = field_hit_offset(buffer, text_ref_of(text), menu_text_height(text), at->x,
                                        at->y, scale, buffer.single_line());
  const std::uint64_t o = hit.offset;
  const MenuSelection sel = menu_selection(buffer);
  if (o >= sel.start && o <= sel.end && sel.start != sel.end) return;
  if (spelling) {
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

popup_menu::MenuEntry item(std::string id, bool enabled) {
  popup_menu::MenuEntry entry = menu_action_item(id, standard_item_label(id));
  entry.enabled = enabled;
  return entry;
}

// The spelling items, when the selection is exactly one misspelled word.
void add_spelling_items(const EditBuffer& buffer, MenuSelection sel,
                        std::vector<popup_menu::MenuEntry>& entries, FieldMenuState& state) {
  const SpellingRanges ranges = spelling_ranges(buffer.text);
  const bool one_word = std::ranges::any_of(
      *ranges, [&](const SpellingRange& r) { return r.start == sel.start && r.end == sel.end; });
  if (!one_word || sel.start == sel.end) return;
  std::string word(buffer.text.substr(sel.start, sel.end - sel.start));
  state.suggestions = spelling_suggestions(word);
  for (std::size_t i = 0; i < state.suggestions.size(); ++i)
    entries.push_back(
        menu_action_item(std::string(kSuggestion) + std::to_string(i), state.suggestions[i]));
  if (state.suggestions.empty()) entries.push_back(item("no-guesses", false));
  entries.push_back(separator());
  entries.push_back(item("learn-spelling", true));
  entries.push_back(separator());
  state.word_start = sel.start;
  state.word_end = sel.end;
  state.word = std::move(word);
}

// The decimal index after "suggestion-", an optional "+" before it.
std::optional<std::uint64_t> suggestion_index(std::string_view id) {
  if (!id.starts_with(kSuggestion)) return std::nullopt;
  std::string_view digits = id.substr(kSuggestion.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// The shortcut's own edit, as if Ctrl and the letter were pressed.
bool run_shortcut_edit(const InputCx& in, AppHooks& hooks, char letter, HandlerCx& cx) {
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
  return std::string(id);
}

bool open_field_menu(const InputCx& in, AppHooks& hooks, std::string_view path, Point menu,
                     std::optional<Point> press, HandlerCx& cx) {
  const std::optional<std::uint32_t> index = find_element_by_path(in, path);
  if (!index) return false;
  const RetainedNode& node = in.tree.nodes[*index];
  if (!node.semantics || !(*node.semantics)->edit_field) return false;
  const EditField& field = *(*node.semantics)->edit_field;
  if (!field.buffer) return false;
  const auto access = *field.buffer;
  const bool secure = field.display_buffer.secure;
  const bool spelling = !secure && field.spellcheck != 0;
  if (in.focus_state.focus.focused_key != path)
    focus_set(in, FocusApp{hooks, cx}, std::string(path), false);
  EditBuffer& buffer = (*access)(hooks.state_handle());
  buffer.line_mode = field.in_text_area == 0 ? LineMode::SingleLine : LineMode::MultiLine;
  if (press) place_menu_caret(in, node, buffer, spelling, *press);
  const MenuSelection sel = menu_selection(buffer);

  FieldMenuState state;
  state.field_path = std::string(path);
  std::vector<popup_menu::MenuEntry> entries;
  if (spelling) add_spelling_items(buffer, sel, entries, state);
  const bool selected = sel.start != sel.end && !secure;
  entries.push_back(item("cut", selected));
  entries.push_back(item("copy", selected));
  entries.push_back(item("paste", true));
  entries.push_back(item("select-all", true));
  cx.raise_urgency();
  cx.state_changed = true;
  auto request = std::make_shared<PopupMenuRequest>();
  request->menu.entries = std::move(entries);
  request->x = menu.x;
  request->y = menu.y;
  request->field_menu = std::move(state);
  cx.popup_menus.push_back(std::move(request));
  return true;
}

void field_menu_chosen(const InputCx& in, AppHooks& hooks, const FieldMenuState& state,
                       std::string_view id, HandlerCx& cx) {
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
    cx.paste_request = true;
  } else if (id == "learn-spelling") {
    if (!state.word) return;
    learn_spelling(*state.word);
    cx.mark_state_render();
  } else if (const std::optional<std::uint64_t> n = suggestion_index(id)) {
    if (!state.word || *n >= state.suggestions.size()) return;
    const std::string& fix = state.suggestions[*n];
    const std::uint64_t start = state.word_start;
    const std::uint64_t end = state.word_end;
    (void)key_edit(in, hooks, FocusedEdit([start, end, fix](EditBuffer& b) {
                     b.set_selection(start, end);
                     b.insert_text(fix);
                     return EditOutcome{};
                   }),
                   false, cx);
  }
}

}  // namespace tarn
