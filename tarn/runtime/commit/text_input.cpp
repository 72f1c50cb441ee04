#include "tarn/runtime/commit/text_input.h"

#include "tarn-edit/edit_buffer.h"
#include "tarn/runtime/commit/link_entries.h"

namespace tarn {

El build_text_input_element(const EditBuffer& buffer, const el::TextStyle& style,
                            const LinkResolvers& resolvers) {
  El e = el::text_owned(buffer.display_text().text);
  TextSpec& spec = e.text_mut();
  spec.style = style;
  // A single-line field scrolls sideways to its caret instead of wrapping.
  spec.wrap = buffer.single_line() ? 0 : 1;
  spec.secure = buffer.secure ? 1 : 0;
  EditField& field = e.semantics_mut().edit_field.emplace(buffer);
  // The copy only shows the text, so it leaves the undo history to the
  // application's buffer: a history the element shared would make the
  // next key copy it before it could grow it.
  field.display_buffer.history.reset();
  // A secure field shows no links, so it has none to name.
  if ((resolvers.primary || resolvers.secondary) && !buffer.secure)
    resolve_span_items(display_link_spans(buffer), resolvers, field.link_entries);
  e.rebuild_field_display();
  return e;
}

}  // namespace tarn
