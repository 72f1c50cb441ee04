/*
 * Makes ICU and HarfBuzz look up their default locales, discarding both answers.
 */
#include "platform/textlayout/process_locale.h"

#include <hb.h>
#include <unicode/uloc.h>

namespace textlayout {

void settle_default_locales() {
  (void)uloc_getDefault();
  (void)hb_language_get_default();
}

}  // namespace textlayout
