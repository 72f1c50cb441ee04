#pragma once

// The process's locale as ICU and HarfBuzz take it: each reads it once, on
// first use, through setlocale's query, which hands back the C library's own
// record of the name. A thread that sets the locale at that moment frees the
// record under the reader (SDL's start does, on a thread of its own, for the
// input method). Settled before such a thread starts, both answer from their
// own copies from then on.

namespace textlayout {

void settle_default_locales();

}  // namespace textlayout
