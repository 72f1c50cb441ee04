#include "tarn/runtime/input/sync_text_fields.h"

#include <vector>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/field/editor_focus.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

bool sync_text_fields(const RetainedTree& tree, const FocusState& focus_state, AppHooks& hooks) {
  const std::optional<std::uint32_t> focused = focused_element(tree, focus_state.focus);
  // The access closures are taken first: reaching a buffer may not run
  // into a tree the loop walks.
  struct Field {
    SharedStateFn<EditBuffer&()> access;
    bool secure = false;
    bool single_line = false;
    bool focused = false;
  };
  std::vector<Field> fields;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    if (!node.semantics || !(*node.semantics)->edit_field) continue;
    const EditField& field = *(*node.semantics)->edit_field;
    if (!field.buffer) continue;
    fields.push_back({*field.buffer, node.text && (*node.text)->secure != 0,
                      field.in_text_area == 0, focused == i});
  }
  // A field built but not mounted (a focused row out of its list's window)
  // is still a field of the window, and hears whether it holds focus.
  const std::optional<std::string>& focused_path = focus_state.focus.focused_key;
  for (const auto& [path, field] : focus_state.editor_registry) {
    if (!field.buffer) continue;
    fields.push_back({*field.buffer, field.display_buffer.secure, field.in_text_area == 0,
                      !focused && focused_path == path});
  }
  const StatesView states = hooks.state_handle();
  bool changed = false;
  for (const Field& f : fields) {
    EditBuffer& buffer = (*f.access)(states);
    TextFieldBinding binding;
    binding.editor = [&buffer] { return &buffer; };
    binding.secure = f.secure;
    binding.single_line = f.single_line;
    changed = sync_editor_focus(binding, f.focused) || changed;
  }
  return changed;
}

}  // namespace tarn
