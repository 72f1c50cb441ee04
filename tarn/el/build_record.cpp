/*
 * Keeps one record per thread, which a scope replaces and later restores from its own copy, so
 * nested scopes must end in reverse order.
 */
#include "tarn/el/build_record.h"

namespace tarn::el {
namespace {

thread_local BuildRecord current;

}  // namespace

const BuildRecord& build_record() {
  return current;
}

BuildRecordScope::BuildRecordScope(const BuildRecord& context) : previous_(current) {
  current = context;
}

BuildRecordScope::~BuildRecordScope() {
  current = previous_;
}

}  // namespace tarn::el
