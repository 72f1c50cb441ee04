#include "tarn/states/action_context.h"

namespace tarn {
namespace {

thread_local ActionContext thread_context;

}  // namespace

const ActionContext& current_action_context() {
  return thread_context;
}

ActionContextScope::ActionContextScope(const ActionContext& context) : previous_(thread_context) {
  thread_context = context;
}

ActionContextScope::~ActionContextScope() {
  thread_context = previous_;
}

}  // namespace tarn
