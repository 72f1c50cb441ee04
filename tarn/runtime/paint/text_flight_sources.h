#pragma once

// Text flights that handlers ask for: the text of a source element, as the
// last paint drew it, is kept as records and flies to a destination text.

namespace tarn {

struct HandlerCx;
struct PaintCx;

// Takes the context's text flight requests that name a source element and
// starts a flight for each whose source is a laid-out text (one layout or
// a list of paragraphs) with
// something of it in view; the others are dropped. Requests that name a
// window point stay for the flight step. Runs before the commit, while the
// tree still holds the source as it was drawn.
void resolve_text_flight_sources(const PaintCx& px, HandlerCx& cx);

}  // namespace tarn
