#include "tarn/el/memo_element.h"

#include <cstdint>
#include <utility>

namespace tarn::el {

El memo_element(El built) {
  // Views are built on their windows' thread, and a window's memo runs are
  // filed by id: one counter per thread keeps the ids of every recording a
  // window sees apart.
  thread_local std::uint64_t next_id = 0;
  const std::uint64_t id = ++next_id;
  // The children go into the record alone; the standing element copies the
  // rest, whose side records the two then share.
  ElChildren children = std::move(built.children_list);
  El standing = built;
  built.children_list = std::move(children);
  standing.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(built), id, id, 1});
  return standing;
}

bool reuse_memo_part(const MemoPart& part) {
  if (!deps_still_hold(part.deps)) return false;
  memo_record_deps(part.deps);
  return true;
}

}  // namespace tarn::el
