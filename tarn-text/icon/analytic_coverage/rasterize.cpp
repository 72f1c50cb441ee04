/*
 * Fills a path into an 8-bit coverage image by walking its edges downwards in bands of at most one
 * pixel row. `rasterize_path` collects and sorts the edges, accumulates coverage in a mask the
 * size of the path's box, then copies the part inside the image. The edges form one linked list:
 * those already reached, kept in x order, followed by those still to start, in order of their top.
 * `Walk::band` covers the spans of one band and advances its edges, after which `merge_new_edges`
 * must bring in the edges starting at the new y. The two share `next_next_y`, the nearest y at
 * which the next band has to end.
 */
#include "tarn-text/icon/analytic_coverage/rasterize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/int_math.h"
#include "tarn-text/icon/analytic_coverage/blit.h"
#include "tarn-text/icon/analytic_coverage/edge.h"

namespace tarn::icon::analytic_coverage {
namespace {

// The edges are linked in place inside the caller's vector, which must not grow during a walk.
struct Walk {
  CoverageEdge* head;
  CoverageEdge* tail;
  CoverageMask& mask;
  int32_t left_clip, right_clip;
  bool look_ahead;

  static void unlink(CoverageEdge* x) {
    x->prev->next = x->next;
    x->next->prev = x->prev;
  }
  static void link_after(CoverageEdge* x, CoverageEdge* after) {
    x->prev = after;
    x->next = after->next;
    x->next->prev = x;
    after->next = x;
  }

  // Moves by exactly 65536 >> shift in y, so the shift must match the band's height.
  static void step_move(CoverageEdge& x, int32_t y_new, int shift) {
    x.y = y_new;
    x.x = base::saturating_add(x.x, x.dx >> shift);
  }
  static void jump_move(CoverageEdge& x, int32_t y_new) {
    if (static_cast<int64_t>(y_new) == static_cast<int64_t>(x.y) + 65536) {
      x.x = base::saturating_add(x.x, x.dx);
    } else if (y_new != x.y) {
      // For other distances x is worked out from the top of the segment, so no rounding builds up
      // from the bands before.
      const int64_t moved =
          x.x_top + ((static_cast<int64_t>(x.dx) * (static_cast<int64_t>(y_new) - x.y_top)) >> 16);
      x.x = static_cast<int32_t>(std::clamp<int64_t>(moved, kMin32, kMax32));
    }
    x.y = y_new;
  }

  static int64_t next_x(const CoverageEdge& x) { return static_cast<int64_t>(x.x) + x.dx; }

  // A crossing with the predecessor expected within the next band.
  void check_crossing_back(const CoverageEdge* x, int32_t y, int32_t& next_next_y) const {
    const CoverageEdge* p = x->prev;
    // A band is never planned shorter than a quarter pixel, so y + 16384 is the earliest end and
    // needs no min.
    if (p != head && next_x(*p) > next_x(*x)) next_next_y = y + 16384;
  }
  void check_crossing_forward(const CoverageEdge* x, int32_t y, int32_t& next_next_y) const {
    const CoverageEdge* n = x->next;
    if (n != tail && next_x(*x) > next_x(*n)) next_next_y = y + 16384;
  }

  void move_backwards(CoverageEdge* x) const {
    CoverageEdge* p = x->prev;
    // Edges at equal x are not passed, so ties keep their order.
    while (p != head && p->x > x->x)
      p = p->prev;
    if (p->next != x) {
      unlink(x);
      link_after(x, p);
    }
  }

  static void lower(int32_t& next_next_y, int32_t v, int32_t y) {
    if (v > y && v < next_next_y) next_next_y = v;
  }

  // Merges the edges that begin at y, starting at `first`.
  void merge_new_edges(CoverageEdge* first, int32_t y, int32_t& next_next_y) const {
    // Edges yet to start are ordered by y_top, so if the first is below y the others are too; its
    // top just limits the next band.
    if (first->y_top > y) {
      next_next_y = std::min(next_next_y, first->y_top);
      return;
    }
    CoverageEdge* const pred = first->prev;
    CoverageEdge* edge = first;
    // The new edges are in x order among themselves, so if the first fits behind its predecessor
    // they all stay where they are.
    if (pred->x <= first->x) {
      while (edge->y_top <= y) {
        check_crossing_back(edge, y, next_next_y);
        next_next_y = std::min(next_next_y, edge->y_bottom);
        edge = edge->next;
      }
      next_next_y = std::min(next_next_y, edge->y_top);
      return;
    }
    CoverageEdge* start = pred;
    // Goes back to the insertion point of the leftmost new edge. From there one forward pass
    // places them all, since each new edge lies no further left than the one before.
    while (start != head && start->x > first->x)
      start = start->prev;
    do {
      // Saved first because `link_after` rewrites edge->next.
      CoverageEdge* const following = edge->next;
      bool in_place = false;
      while (true) {
        CoverageEdge* const after = start->next;
        if (after == edge) {
          in_place = true;
          break;
        }
        if (after->x >= edge->x) break;
        start = after;
      }
      if (!in_place) {
        unlink(edge);
        link_after(edge, start);
      }
      check_crossing_back(edge, y, next_next_y);
      check_crossing_forward(edge, y, next_next_y);
      next_next_y = std::min(next_next_y, edge->y_bottom);
      start = edge;
      edge = following;
    } while (edge->y_top <= y);
    next_next_y = std::min(next_next_y, edge->y_top);
  }

  static bool too_close_after(const CoverageEdge& edge, const CoverageEdge& next, int32_t next_y) {
    // The next edge has begun and, allowing for its movement over a row, may come within a pixel
    // of this one. `write_single` must then add to a shared pixel and not replace it.
    return next.y_top < next_y &&
           base::saturating_add(edge.x, int32_t{65536}) >=
               base::saturating_sub(next.x, next.dx == kMin32 ? kMax32 : std::abs(next.dx));
  }

  // One band from y; returns the band end.
  int32_t band(int32_t y, int32_t& next_next_y, int32_t winding_mask) {
    // A band stops at the next row boundary or at `next_next_y`, whichever comes first.
    int32_t next_y = static_cast<int32_t>(
        std::min<int64_t>((static_cast<int64_t>(y) & ~int64_t{65535}) + 65536, next_next_y));
    int shift = 0;
    // Band heights are a whole, half or quarter pixel, so a move is a plain shift of dx. Three
    // quarters are cut to one quarter here, and the rest is left to later bands.
    if ((next_y - y) & 16384) {
      shift = 2;
      next_y = y + 16384;
    } else if ((next_y - y) & 32768) {
      shift = 1;
    }
    const int64_t d = static_cast<int64_t>(next_y) - y;
    // The height as a byte: a whole row gives 255, a half 128 and a quarter 64.
    const uint8_t full_alpha = static_cast<uint8_t>((d * 255 + 32768) >> 16);
    const int32_t row = y >> 16;

    // Gathered afresh from the edges that live on past this band, then lowered further by
    // `merge_new_edges`.
    next_next_y = kMax32;
    int32_t prev_x = head->x;
    int32_t w = 0;
    bool inside = false;
    int32_t left = left_clip;
    int32_t left_inv_slope = 0;
    CoverageEdge* left_edge = head;
    int64_t prev_right = left_clip >> 16;

    CoverageEdge* cur = head->next;
    while (cur->y_top <= y) {
      CoverageEdge& edge = *cur;
      w = base::wrapping_add(w, edge.winding);
      const bool was_inside = inside;
      // The mask is 1 for even-odd, which tests the lowest bit of the winding sum, and −1 for
      // non-zero, which tests them all.
      inside = (w & winding_mask) != 0;
      if (inside && !was_inside) {
        // The upper x is read before the move; the lower one comes from `left_edge` once the span
        // closes.
        left = std::max(edge.x, left_clip);
        left_inv_slope = edge.inv_slope;
        left_edge = cur;
        step_move(edge, next_y, shift);
      } else if (!inside && was_inside) {
        int32_t right = edge.x;
        step_move(edge, next_y, shift);
        const int32_t next_left = std::max(left_edge->x, left_clip);
        right = std::min(right, right_clip);
        const int32_t next_right = std::min(edge.x, right_clip);
        // `prev_right` is the pixel end of the span before. If it passes the first pixel of this
        // span, both may have coverage in it.
        const bool crowded =
            full_alpha == 255 && (prev_right > (left >> 16) || prev_right > (left_edge->x >> 16) ||
                                  too_close_after(edge, *edge.next, next_y));
        blit::cover_trapezoid_row(mask, row, left, right, next_left, next_right, left_inv_slope,
                                  edge.inv_slope, full_alpha, crowded);
        prev_right = (static_cast<int64_t>(std::max(right, edge.x)) + 65535) >> 16;
      } else {
        step_move(edge, next_y, shift);
      }

      // Taken before the edge is unlinked or moved back, so the loop goes on from the old place.
      CoverageEdge* const following = edge.next;
      // The segment is used up but the curve goes on. The next segment starts at the x and y
      // reached by the walk, so the side stays joined. Cubics start from cur_x and quadratics from
      // `snap_x`.
      while (edge.y_bottom <= next_y && edge.steps != 0) {
        if (edge.kind == EdgeKind::Cubic) {
          edge.cur_x = edge.x;
        } else {
          edge.snap_x = edge.x;
        }
        edge.snap_y = edge.y;
        if (!edge.step_curve()) break;
      }
      if (edge.y_bottom <= next_y) {
        // The edge leaves the list but not the vector, so `left_edge` may still point to it.
        unlink(cur);
      } else {
        next_next_y = std::min(next_next_y, edge.y_bottom);
        // `prev_x` is the largest x so far; an edge that falls behind it has crossed a neighbour
        // and is sorted back.
        if (edge.x < prev_x) {
          move_backwards(cur);
        } else {
          prev_x = edge.x;
        }
        if (look_ahead) check_crossing_back(cur, next_y, next_next_y);
      }
      cur = following;
    }

    // No edge closed the last span, so it runs to the right border of the box.
    if (inside) {
      const CoverageEdge& le = *left_edge;
      const CoverageEdge& before = *le.prev;
      const bool crowded =
          full_alpha == 255 && le.y_top < next_y &&
          base::saturating_add(before.x, int32_t{65536}) >=
              base::saturating_sub(le.x, le.dx == kMin32 ? kMax32 : std::abs(le.dx));
      blit::cover_trapezoid_row(mask, row, left, right_clip, std::max(le.x, left_clip), right_clip,
                                left_inv_slope, 0, full_alpha, crowded);
    }
    // The first edge not yet begun, from which the caller merges next.
    pending = cur;
    return next_y;
  }

  CoverageEdge* pending = nullptr;
};

// The order the walk starts from: by top, then x, then slope; edges that tie
// keep their path order.
struct EdgeOrder {
  int32_t y_top, x, dx;
  int32_t index;

  friend bool operator<(const EdgeOrder& a, const EdgeOrder& b) {
    if (a.y_top != b.y_top) return a.y_top < b.y_top;
    if (a.x != b.x) return a.x < b.x;
    if (a.dx != b.dx) return a.dx < b.dx;
    // `std::sort` may reorder equal elements; the index leaves no two equal, which makes the
    // result repeatable.
    return a.index < b.index;
  }
};

// Buffers reused by every fill on a thread, so that a fill allocates only
// when it needs more than any fill before it.
struct Scratch {
  std::vector<CoverageEdge> edges;
  std::vector<EdgeOrder> order;
  std::vector<uint8_t> mask;
};

Scratch& thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Links the edges between the head and tail sentinels, sorted; returns the
// first.
CoverageEdge* link_sorted(std::vector<CoverageEdge>& edges, std::vector<EdgeOrder>& order) {
  order.clear();
  // Skips the sentinels at 0 and 1, whose links are set separately below.
  for (size_t i = 2; i < edges.size(); ++i)
    order.push_back({edges[i].y_top, edges[i].x, edges[i].dx, static_cast<int32_t>(i)});
  std::sort(order.begin(), order.end());
  CoverageEdge* const head = &edges[0];
  CoverageEdge* const tail = &edges[1];
  CoverageEdge* prev = head;
  for (const EdgeOrder& o : order) {
    CoverageEdge* const e = &edges[static_cast<size_t>(o.index)];
    prev->next = e;
    e->prev = prev;
    prev = e;
  }
  prev->next = tail;
  tail->prev = prev;
  head->prev = nullptr;
  tail->next = nullptr;
  return head->next;
}

// Copies the clipped box of the accumulation mask into `out`. Masks too
// large for exact coverage snap near-empty and near-full pixels.
void copy_out(const CoverageMask& mask, int64_t CL, int64_t CT, int64_t CR, int64_t CB, bool exact,
              uint32_t width, std::span<uint8_t> out) {
  const size_t count = static_cast<size_t>(CR - CL);
  for (int64_t row = CT; row < CB; ++row) {
    // The mask starts at the path's box and has a spare byte in front, while `out` starts at the
    // image's corner, so each needs its own offset.
    const uint8_t* from = mask.bytes.data() + (row - mask.top) * static_cast<int64_t>(mask.stride) +
                          (CL - mask.left) + 1;
    uint8_t* to = out.data() + row * width + CL;
    if (exact) {
      std::copy_n(from, count, to);
    } else {
      for (size_t i = 0; i < count; ++i) {
        const uint8_t v = from[i];
        // 7 becomes 0 and 248 becomes 255, while 100 stays as it is.
        to[i] = v < 8 ? 0 : v >= 248 ? 255 : v;
      }
    }
  }
}

}  // namespace

void rasterize_path(const Path& path, FillRule fill_rule, uint32_t width, int32_t height,
                    std::span<uint8_t> out) {
  // Done before the early returns, so a path that draws nothing leaves a zeroed image.
  std::fill(out.begin(), out.end(), 0);
  const int32_t L = base::saturating_cast<int32_t>(std::floor(path.bounds.left));
  const int32_t T = base::saturating_cast<int32_t>(std::floor(path.bounds.top));
  const int32_t R = base::saturating_cast<int32_t>(std::ceil(path.bounds.right));
  const int32_t B = base::saturating_cast<int32_t>(std::ceil(path.bounds.bottom));
  const int32_t MW = base::saturating_sub(R, L), MH = base::saturating_sub(B, T);
  // The box may reach outside the image. The mask covers all of it, and just this clipped part is
  // copied at the end.
  const int64_t CL = std::max(L, 0), CT = std::max(T, 0);
  const int64_t CR = std::min<int64_t>(R, width), CB = std::min(B, height);
  if (CR <= CL || CB <= CT) return;

  Scratch& scratch = thread_scratch();
  std::vector<CoverageEdge>& edges = scratch.edges;
  collect_edges(path, edges);
  // The sentinels alone mean that there is nothing to fill.
  if (edges.size() <= 2) return;

  const int64_t clipped_w = CR - CL, clipped_h = CB - CT;
  // The width is rounded up to a multiple of 4 for the area test: 30 × 32 counts as 1024 and is
  // exact, 30 × 33 counts as 1056 and is not.
  const bool exact = clipped_w < 33 && ((clipped_w + 3) & ~int64_t{3}) * clipped_h < 1025;
  // Bounds the size of the mask; for a larger box `out` stays zero.
  if (MW > 2048 || MH > 2048 || static_cast<int64_t>(MW) * MH > 1048576) return;

  scratch.mask.assign(static_cast<size_t>(MW) * static_cast<size_t>(MH) + 2, 0);
  CoverageMask mask{scratch.mask, static_cast<uint64_t>(MW), L, T};
  CoverageEdge* const first = link_sorted(edges, scratch.order);

  Walk walk{&edges[0],
            &edges[1],
            mask,
            base::wrapping_mul(L, int32_t{65536}),
            base::wrapping_mul(R, int32_t{65536}),
            static_cast<int64_t>(path.points.size()) <= 2 * clipped_h};
  // The sentinels take the borders of the box as their x, so that `band` starts `prev_x` from the
  // left border.
  walk.head->x = walk.head->x_top = walk.left_clip;
  walk.tail->x = walk.tail->x_top = walk.right_clip;

  int32_t y = std::max(base::wrapping_mul(T, int32_t{65536}), first->y_top);
  int32_t next_next_y = kMax32;
  CoverageEdge* edge = first;
  // Edges that begin at or above the first y are brought to it, and the nearest of their ends
  // below y limits the first band.
  for (; edge->y_top <= y; edge = edge->next) {
    Walk::jump_move(*edge, y);
    Walk::lower(next_next_y, edge->y_bottom, y);
  }
  next_next_y = std::min(next_next_y, edge->y_top);

  const int64_t stop_y = static_cast<int64_t>(B) * 65536;
  const int32_t winding_mask = fill_rule == FillRule::EvenOdd ? 1 : -1;
  // Quarter bands use four counts a row, so the cap leaves ample room and still ends the loop if y
  // stood still.
  const int64_t cap = 64 * static_cast<int64_t>(MH) + 128;
  for (int64_t count = 0; count < cap;) {
    y = walk.band(y, next_next_y, winding_mask);
    if (y >= stop_y) break;
    // Has to follow each band, because the next one takes its edges from the front of the list and
    // expects them in x order.
    walk.merge_new_edges(walk.pending, y, next_next_y);
    ++count;
  }
  copy_out(mask, CL, CT, CR, CB, exact, width, out);
}

}  // namespace tarn::icon::analytic_coverage
