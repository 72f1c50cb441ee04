#include "tarn/a11y/text_direction.h"

#include <cmath>
#include <utility>

#include "tarn/el/el.h"

namespace tarn {

StrongDirection text_base_direction(const El& element) {
  if (!element.text) return StrongDirection::None;
  return first_strong_direction((*element.text)->text, true);
}

void mirror_for_rtl(float corner_radius, base::OptRc<Decor>& decor, base::OptRc<ElVisual>& visual) {
  // Corner radii run top-left, top-right, bottom-right, bottom-left.
  if (std::isnan(corner_radius) && decor) {
    const std::array<float, 4>& r = (*decor)->corner_radii;
    if (r[0] != r[1] || r[2] != r[3]) {
      std::array<float, 4>& w = decor->make_mut().corner_radii;
      std::swap(w[0], w[1]);
      std::swap(w[2], w[3]);
    }
  }
  // Edge values run left, right, top, bottom.
  if (visual) {
    const ElVisual& v = **visual;
    const bool widths =
        v.edge_widths.flag != 0 && v.edge_widths.values[0] != v.edge_widths.values[1];
    const bool record =
        v.edge_record.flag != 0 && v.edge_record.values[0] != v.edge_record.values[1];
    if (widths || record) {
      ElVisual& m = visual->make_mut();
      if (widths) std::swap(m.edge_widths.values[0], m.edge_widths.values[1]);
      if (record) std::swap(m.edge_record.values[0], m.edge_record.values[1]);
    }
  }
}

}  // namespace tarn
