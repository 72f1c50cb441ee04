/*
 * Keeps a window's shown cursor in step with its request in two stages. apply_os_cursor compares
 * the request with the stored state and shows whatever is ready; a picture or invisible cursor not
 * yet made is noted in the state and the old cursor stays up. build_pending_cursors later makes
 * and shows it, falling back to the arrow on failure.
 */
#include "tarn/runtime/input/cursor_apply.h"

#include <utility>

namespace tarn {
namespace {

// The picture behind a plus or image request; none for named cursors.
const CursorImage* picture_of(const CursorRequest& request) {
  if (const auto* image = std::get_if<CursorImage>(&request)) return image;
  return std::get<CursorKind>(request) == CursorKind::Plus ? &plus_cursor_image() : nullptr;
}

bool is_hidden(const CursorRequest& request) {
  const auto* kind = std::get_if<CursorKind>(&request);
  return kind != nullptr && *kind == CursorKind::Hidden;
}

bool unchanged(const WindowCursorState& state, const CursorRequest& request, bool inside,
               float scale) {
  if (!state.applied) return false;
  // Only pictures depend on the scale, so a change from 2 to 1.5 shows them anew and leaves named
  // cursors alone.
  if (picture_of(request) != nullptr)
    return same_cursor(state.last, request) && state.scale == scale;
  if (!inside && !state.last_inside) return true;
  return same_cursor(state.last, request) && inside == state.last_inside;
}

void show_picture(CursorSink& sink, const std::optional<SharedCursor>& cursor) {
  if (cursor) {
    sink.show_built(*cursor);
  } else {
    sink.show_system(CursorKind::Default);
  }
}

// The invisible cursor: one clear pixel, made once per cache.
std::optional<SharedCursor> hidden_cursor(CursorCache& cache, CursorSink& sink) {
  // A failed build is not kept, so a later request tries again.
  if (!cache.hidden) {
    base::Result<SharedCursor> built = sink.build(CursorPixels{1, 1, 0, 0, {0, 0, 0, 0}});
    if (built) cache.hidden = *built;
  }
  return cache.hidden;
}

}  // namespace

void apply_os_cursor(WindowCursorState& state, CursorCache& cache, CursorSink& sink,
                     const CursorRequest& request, bool pointer_inside, float window_scale) {
  const float s = cursor_scale(window_scale);
  const CursorRequest wanted = pointer_inside ? request : CursorRequest{CursorKind::Default};
  const CursorImage* picture = picture_of(wanted);
  // Compared before the state below is overwritten, or every request would match itself.
  const bool skip = unchanged(state, wanted, pointer_inside, s);
  state.applied = true;
  state.last = wanted;
  state.last_inside = pointer_inside;
  if (picture != nullptr) state.scale = s;
  if (skip) return;
  // Reached only on a change: a repeated request returns above and keeps its waiting build, while
  // a new one drops the old.
  state.pending.reset();
  state.waiting_hidden = false;
  if (picture != nullptr) {
    const CursorLookup found = cursor_cache_lookup(cache, *picture, s);
    if (const auto* cursor = std::get_if<SharedCursor>(&found)) {
      sink.show_built(*cursor);
    } else if (std::holds_alternative<CursorFailed>(found)) {
      sink.show_system(CursorKind::Default);
    } else {
      state.pending = PendingCursor{wanted, s};
    }
  } else if (is_hidden(wanted)) {
    if (cache.hidden) {
      sink.show_built(*cache.hidden);
    } else {
      state.waiting_hidden = true;
    }
  } else {
    sink.show_system(std::get<CursorKind>(wanted));
  }
}

void build_pending_cursors(WindowCursorState& state, CursorCache& cache, CursorSink& sink) {
  // At most one of the two waits is set, since apply_os_cursor clears both and then sets one or
  // none.
  if (std::optional<PendingCursor> pending = std::exchange(state.pending, std::nullopt)) {
    // Not null: only requests with a picture are put in `pending`.
    const CursorImage* picture = picture_of(pending->request);
    show_picture(sink, build_image_cursor(cache, *picture, pending->scale, sink));
  }
  if (std::exchange(state.waiting_hidden, false)) show_picture(sink, hidden_cursor(cache, sink));
}

}  // namespace tarn
