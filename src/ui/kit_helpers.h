#pragma once

// The small pieces the screens add to the kit's pop-ups.

#include <string>
#include <utility>

#include "tarn-kit/menu.h"

namespace morvex {

struct AppState;

// `item` with one more action: pressing the item's row runs `handler` with
// the application state and `text` (a row's recording id, a clip name).
template <class F>
tarn::kit::MenuItem menu_item_text_action(tarn::kit::MenuItem item, std::string text, F handler) {
  item.decorators.push_back([text = std::move(text), handler](tarn::El row) mutable {
    return std::move(row).on_press([text, handler](AppState& state) { handler(state, text); });
  });
  return item;
}

}  // namespace morvex
