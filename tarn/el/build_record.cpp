#include "tarn/el/build_record.h"

namespace tarn::el {
namespace {

thread_local BuildContext current;

}  // namespace

const BuildContext& build_context() {
  return current;
}

BuildContextScope::BuildContextScope(const BuildContext& context) : previous_(current) {
  current = context;
}

BuildContextScope::~BuildContextScope() {
  current = previous_;
}

}  // namespace tarn::el
