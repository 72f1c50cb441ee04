#pragma once

#include <string_view>

#include "platform/flexgrid/style.h"

namespace flexgrid::testing {

// Reads the inline CSS of a fixture node ("width:10px;flex-grow:1") over
// the fixtures' defaults. Unknown properties fail the test.
FullStyle parse_css(std::string_view css);

}  // namespace flexgrid::testing
