#include "tarn/app/single_instance.h"

namespace tarn {

bool single_instance(std::string_view) {
  return true;
}

}  // namespace tarn
