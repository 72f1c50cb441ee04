/*
 * Joins text pieces into one label of limited length, and picks out the nodes whose stored
 * fingerprint no longer matches, so that unchanged nodes need not be sent again.
 */
#include "tarn/runtime/a11y/a11y_texts.h"

#include "base/utf8.h"
#include "tarn-text/icon/attrs.h"

namespace tarn {

void a11y_label_append(std::string& label, std::string_view piece) {
  piece = icon::trim_unicode(piece);
  if (piece.empty()) return;
  const std::size_t separator = label.empty() ? 0 : 1;
  const std::size_t used = label.size() + separator;
  std::size_t room = used < kA11yLabelLimit ? kA11yLabelLimit - used : 0;
  if (room >= piece.size()) {
    room = piece.size();
  } else {
    // With 395 bytes in the label and one for the space, 4 are left: the 6 byte piece "abc€" is
    // cut from 4 back to 3, since byte 4 lies inside its last character.
    while (room > 0 && !base::is_utf8_boundary(piece, room))
      --room;
  }
  if (room == 0) return;
  if (separator != 0) label += ' ';
  label.append(piece.substr(0, room));
}

std::vector<bool> a11y_changed_flags(std::span<const A11yNodeStamp> nodes,
                                     std::span<const std::optional<std::uint64_t>> previous,
                                     bool full_update, bool root) {
  std::vector<bool> changed(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (full_update || (i == 0 && root)) {
      changed[i] = true;
      continue;
    }
    // The two lists are matched by index, not by id, so the caller must build them in the same
    // order.
    changed[i] = i >= previous.size() || previous[i] != nodes[i].fingerprint;
  }
  return changed;
}

}  // namespace tarn
