#include "tarn/runtime/input/field_edit.h"

#include "base/fatal.h"
#include "base/utf8.h"
#include "tarn-edit/formatting.h"
#include "tarn-edit/ime.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/field/caret.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/edit_burst.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/keyboard_record.h"
#include "tarn/runtime/input/navigate.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// Urgency after an edit: an instant commit unless a later frame was asked.
void raise_edit_urgency(HandlerCx& cx) {
  cx.urgency = cx.urgency < 3 ? 2 : 3;
}

KeyPress command_press(char32_t character, const KeyEvent& key) {
  KeyPress press;
  press.key = KeyKind::Command;
  press.character = character;
  press.shift = key.shift;
  press.ctrl = press.command = key.control;
  press.alt = key.alt;
  press.super = key.meta;
  return press;
}

// The keys a field edits with; page keys, function keys and the rest stay
// with the runtime.
bool edits_with(Key::Kind kind) {
  switch (kind) {
    case Key::Kind::Text:
    case Key::Kind::Enter:
    case Key::Kind::Backspace:
    case Key::Kind::Delete:
    case Key::Kind::Left:
    case Key::Kind::Right:
    case Key::Kind::Up:
    case Key::Kind::Down:
    case Key::Kind::Home:
    case Key::Kind::End:
    case Key::Kind::Escape:
    case Key::Kind::Tab:
    case Key::Kind::Modifier:
      return true;
    default:
      return false;
  }
}

// The shortcut letters every field takes; the formatting ones only where
// the buffer answers them with a style.
bool field_shortcut(char32_t c, const KeyPress& press, const EditBuffer& buffer) {
  if (c == U'a' || c == U'c' || c == U'x' || c == U'y' || c == U'z') return true;
  return style_for_shortcut(buffer, press).has_value();
}

// Tab edits a field only in its lists, and, forwards, in a code block;
// everywhere else it moves the focus.
bool field_takes_tab(const KeyEvent& key, const EditBuffer& buffer) {
  if (key.control || key.alt || key.meta || buffer.secure || buffer.single_line()) return false;
  if (selection_has_list(buffer)) return true;
  return !key.shift && block_at_selection(buffer).kind == BlockKind::CodeBlock;
}

char32_t lower_ascii(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// The focused text field with a buffer, the node that shows it and the
// application's buffer behind it, asked once for all the key's work.
struct FieldTarget {
  const EditField& field;
  std::uint32_t node = 0;
  EditBuffer& buffer;
};

std::optional<FieldTarget> field_target(const RetainedTree& tree, const FocusRecord& focus,
                                        AppHooks& hooks) {
  const std::optional<std::uint32_t> focused = focused_element(tree, focus);
  if (!focused) return std::nullopt;
  const RetainedNode& node = tree.nodes[*focused];
  if (!node.semantics || !(*node.semantics)->edit_field) return std::nullopt;
  const EditField& field = *(*node.semantics)->edit_field;
  if (!field.buffer) return std::nullopt;
  EditBuffer& buffer = (**field.buffer)(hooks.state_handle());
  // The element's options go into the buffer before every use.
  const bool secure = node.text && (*node.text)->secure != 0;
  buffer.line_mode = field.in_text_area != 0 ? LineMode::MultiLine : LineMode::SingleLine;
  if (secure && !buffer.secure) buffer.set_secure(true);
  return FieldTarget{field, *focused, buffer};
}

bool run_field_edit(const FocusCx& in, AppHooks& hooks, const FieldTarget& target, FocusedEdit edit,
                    bool repeat, HandlerCx& cx) {
  // The handlers may rebuild the tree; the field's closures outlive that.
  const std::optional<SharedStateFn<void()>> on_change = target.field.on_change;
  const std::optional<SharedStateFn<void()>> on_submit = target.field.on_submit;
  const std::string_view node_path = in.tree.nodes[target.node].path;
  in.pointer.state.field_clicks = {};

  const StatesView states = hooks.state_handle();
  EditBuffer& buffer = target.buffer;
  const std::uint64_t revision = buffer.text_revision;
  EditOutcome outcome = edit.run(buffer);
  const bool changed = buffer.text_revision != revision;
  // A held key's repeats belong to the burst its first press began. The
  // burst keeps the field's path only when an edit that changed nothing
  // ends it, so the path is copied for that edit alone; the submit trace
  // copies it before the handlers run.
  const bool ends_burst = !changed && !repeat;
  edit_burst_apply(in.keyboard.edit_burst, changed, repeat,
                   ends_burst ? std::optional<std::string>(node_path) : std::nullopt);
  if (repeat) outcome.submit = outcome.dismiss = false;
  const std::string submit_trace = outcome.submit && on_submit && in.input.input_log_on
                                       ? "submit " + std::string(node_path)
                                       : std::string();
  // The frame's last scroll pass shows the caret where the edit left it.
  in.caret.edited = true;
  raise_edit_urgency(cx);
  // The buffer is application state, so the view is built again even
  // when only the caret moved.
  cx.state_changed = true;
  if (on_change && changed) {
    buffer.edited = true;
    (**on_change)(states);
  }
  if (outcome.copied) {
    ClipboardContent write;
    write.text = std::move(*outcome.copied);
    if (outcome.copied_html && !outcome.copied_html->empty())
      write = std::move(write).with_html(std::move(*outcome.copied_html));
    cx.clipboard_write = std::move(write);
  }
  if (outcome.dismiss)
    focus_set(in, FocusApp{hooks, cx}, std::nullopt, in.focus_state.focus.focus_visible != 0);
  if (outcome.submit && on_submit) {
    if (in.input.input_log_on) push_trace_text(in.input.input_log, submit_trace);
    cx.urgency = cx.urgency >= 3 ? 4 : 0;
    (**on_submit)(states);
  } else if (outcome.submit) {
    (void)default_button_press(hit_records_of(in), in.traces, hooks, repeat, cx);
  }
  return true;
}

}  // namespace

EditOutcome FocusedEdit::run(EditBuffer& buffer) {
  if (!work_) base::fatal("focused edit runs once");
  auto work = std::move(*work_);
  work_.reset();
  return work(buffer);
}

namespace {

// Copy and Cut of a rich field put the selection's HTML beside its text,
// taken before a Cut removes it.
bool copies_as_html(const EditBuffer& b, const KeyPress& key) {
  if (!b.rich || b.secure || key.key != KeyKind::Command) return false;
  const std::optional<char32_t> c = command_char(key);
  return c == U'c' || c == U'x';
}

}  // namespace

FocusedEdit apply_key_edit(const KeyPress& key, const MeasuredText* laid_out) {
  return FocusedEdit([&key, laid_out](EditBuffer& b) {
    std::optional<std::string> html;
    if (copies_as_html(b, key)) html = b.selection_html();
    EditOutcome outcome;
    if (laid_out == nullptr) {
      outcome = apply_edit(b, key);
    } else {
      const TextRef layout = text_ref_of(*laid_out);
      outcome = apply_edit(b, key, &layout);
    }
    if (outcome.copied) outcome.copied_html = std::move(html);
    return outcome;
  });
}

FocusedEdit insert_text_edit(std::string_view text) {
  return FocusedEdit([text = base::SecretText(base::utf8_lossy(text))](EditBuffer& b) {
    return b.insert_text(text);
  });
}

FocusedEdit replace_all_edit(std::string_view text) {
  return FocusedEdit([text = base::SecretText(base::utf8_lossy(text))](EditBuffer& b) {
    b.set_selection(0, b.text.view().size());
    return b.insert_text(text);
  });
}

FocusedEdit paste_edit(const PasteContent& content, PasteMode mode) {
  const std::string_view html = mode != PasteMode::Plain && content.html
                                    ? std::string_view(*content.html)
                                    : std::string_view();
  return FocusedEdit([html = base::SecretText(html), text = base::SecretText(content.text),
                      own = content.own](EditBuffer& b) {
    if (html.view().empty()) return b.insert_text(text);
    return b.paste(html, text, own);
  });
}

namespace {

const EditField* edit_field_at(const RetainedTree& tree, std::uint32_t node) {
  const RetainedNode& n = tree.nodes[node];
  if (!n.semantics || !(*n.semantics)->edit_field) return nullptr;
  return &*(*n.semantics)->edit_field;
}

// Every field but a secret reads the clipboard's HTML: a rich field keeps
// its structure, a plain one falls back on its text when a program offered
// HTML alone.
PasteMode field_paste_mode(const EditField& field) {
  return field.display_buffer.secure ? PasteMode::Plain : PasteMode::Rich;
}

}  // namespace

std::optional<FocusedEditor> focused_editor(const RetainedTree& tree, const FocusRecord& focus) {
  const std::optional<std::uint32_t> focused = focused_element(tree, focus);
  if (!focused) return std::nullopt;
  const EditField* field = edit_field_at(tree, *focused);
  if (field == nullptr) return std::nullopt;
  return FocusedEditor{focus.focused_key, field_paste_mode(*field)};
}

FocusedEdit set_selection_edit(std::uint64_t anchor, std::uint64_t head) {
  return FocusedEdit([anchor, head](EditBuffer& b) {
    b.set_selection(b.display_to_text_offset(anchor), b.display_to_text_offset(head));
    return EditOutcome{};
  });
}

FocusedEdit commit_composition_edit() {
  return FocusedEdit([](EditBuffer& b) {
    commit_composition(b);
    return EditOutcome{};
  });
}

FocusedEdit ime_edit(ImeEvent event) {
  return FocusedEdit([event = std::move(event)](EditBuffer& b) { return apply_ime(b, event); });
}

bool key_edit(const FocusCx& in, AppHooks& hooks, FocusedEdit edit, bool repeat, HandlerCx& cx) {
  const std::optional<FieldTarget> target = field_target(in.tree, in.focus_state.focus, hooks);
  return target && run_field_edit(in, hooks, *target, std::move(edit), repeat, cx);
}

std::optional<KeyPress> field_key_press(const KeyEvent& key, const EditBuffer& buffer) {
  if (key.key.kind == Key::Kind::Command) {
    const auto c = static_cast<char32_t>(key.key.command);
    KeyPress press = command_press(c, key);
    if (key.alt || key.meta || (key.shift && c != U'z') || !field_shortcut(c, press, buffer))
      return std::nullopt;
    return press;
  }
  if (!edits_with(key.key.kind)) return std::nullopt;
  if (key.key.kind == Key::Kind::Tab && !field_takes_tab(key, buffer)) return std::nullopt;
  if (key.key.kind == Key::Kind::Text) {
    const std::string_view text = key.key.text;
    if (text == " " && key.alt && !key.control && !key.meta) return std::nullopt;
    // A Control chord with one letter is a shortcut; one without a
    // character types nothing.
    if (key.control && !key.alt) {
      if (text.empty()) return std::nullopt;
      const base::Utf8Char c = base::decode_utf8(text, 0);
      if (c.length != text.size()) return std::nullopt;
      const char32_t letter = lower_ascii(c.code_point);
      KeyPress press = command_press(letter, key);
      if (key.meta || (key.shift && letter != U'z') || !field_shortcut(letter, press, buffer))
        return std::nullopt;
      return press;
    }
  }
  KeyPress press;
  press.key = key.key.kind;
  if (key.key.kind == Key::Kind::Text) {
    // Typed text is nearly always well formed and goes in as it is.
    if (base::is_valid_utf8(key.key.text))
      press.text.assign(key.key.text);
    else
      press.text = base::SecretText(base::utf8_lossy(key.key.text));
  }
  press.shift = key.shift;
  press.ctrl = press.command = key.control;
  press.alt = key.alt;
  press.super = key.meta;
  return press;
}

bool focused_field_key(const FocusCx& in, AppHooks& hooks, const KeyEvent& key, bool repeat,
                       HandlerCx& cx) {
  // Which keys the field takes depends on its options and on the blocks
  // under its selection now, so the application's buffer is asked.
  const std::optional<FieldTarget> target = field_target(in.tree, in.focus_state.focus, hooks);
  if (!target) return false;
  const std::optional<KeyPress> press = field_key_press(key, target->buffer);
  if (!press) return false;
  // Held here, where the edit that reads it runs: the handlers may rebuild
  // the tree.
  const std::optional<MeasuredText> laid_out = in.tree.nodes[target->node].measured_text;
  return run_field_edit(in, hooks, *target, apply_key_edit(*press, laid_out ? &*laid_out : nullptr),
                        repeat, cx);
}

}  // namespace tarn
