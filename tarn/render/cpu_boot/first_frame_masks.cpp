/*
 * Takes the mask fills the atlas has pending, rasterises them on the pool and copies the results
 * into the atlas pages. The records are flattened into places and requests, two arrays that share
 * one index, and the requests are then handled in groups. Threads claim groups through a shared
 * atomic counter and leave the masks in the slot with the group's index. The pages are written
 * after cpu_pool_run, by the calling thread, so copy_mask takes no lock.
 */
#include "tarn/render/cpu_boot/first_frame_masks.h"

#include <algorithm>
#include <cstring>

#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn/render/cpu_boot/pool.h"

namespace tarn {
namespace {

constexpr std::uint32_t kPageSide = 2048;

struct PagedRequest {
  std::uint16_t page = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

std::uint64_t group_area(const std::vector<std::uint32_t>& group,
                         std::span<const FillRequest> requests) {
  std::uint64_t area = 0;
  for (std::uint32_t i : group)
    area += std::uint32_t{requests[i].width * requests[i].rows};
  return area;
}

// Copies what lies inside the page and marks the mask's rows, with its
// gutter rows, dirty.
void copy_mask(GlyphAtlas& atlas, const PagedRequest& at, const FillRequest& request,
               const std::vector<std::uint8_t>& mask) {
  if (at.page >= atlas.page_count()) return;
  std::span<std::uint8_t> texels = atlas.page_texels(at.page);
  // Cuts the mask at the page's right edge: at x = 2040 a mask 16 wide copies 8 columns, while its
  // rows are still read 16 apart.
  const std::uint32_t width = at.x < kPageSide ? std::min(request.width, kPageSide - at.x) : 0;
  for (std::uint32_t r = 0; r < request.rows && width > 0; ++r) {
    const std::size_t to = (std::size_t{at.y} + r) * kPageSide + at.x;
    const std::size_t from = std::size_t{r} * request.width;
    // Later rows lie further on in both buffers, so once one does not fit, none after it can.
    if (to + width > texels.size() || from + width > mask.size()) break;
    std::memcpy(texels.data() + to, mask.data() + from, width);
  }
  // On row 0 there is no gutter row above, and at.y - 1 would wrap.
  atlas.mark_rows_dirty(at.page, {at.y > 0 ? at.y - 1 : 0, at.y + request.rows + 1});
}

}  // namespace

std::uint32_t mask_fill_extra_threads(std::uint64_t area, std::uint32_t pool_threads) {
  // Rounds up, then leaves out the one thread that is not extra: 4000 texels want 3 threads and so
  // 2 extra, while 1500 or fewer want none.
  const std::uint64_t wanted =
      std::max<std::uint64_t>(1, (area + kMaskAreaPerThread - 1) / kMaskAreaPerThread);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted - 1, pool_threads));
}

void fill_mask_groups(const MaskGroupsJob& job) {
  for (;;) {
    // The counter runs past the group count, once for each thread, and that is how a thread learns
    // that nothing is left.
    const std::uint64_t index = job.next->fetch_add(1);
    if (index >= job.groups.size()) return;
    const std::vector<std::uint32_t>& group = job.groups[index];
    std::vector<std::vector<std::uint8_t>> masks(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
      const FillRequest& request = job.requests[group[i]];
      masks[i].reserve(std::size_t{request.width} * request.rows);
    }
    fill_group({group, masks, job.requests, job.outlines, nullptr});
    // The rasterising is already done, so the lock is held just for the move.
    std::lock_guard guard(job.slots[index].lock);
    job.slots[index].masks = std::move(masks);
  }
}

void fill_first_frame_masks(GlyphAtlas& atlas, PaintPool& pool) {
  std::vector<PagedRequest> places;
  std::vector<FillRequest> requests;
  for (const PageFills& page : atlas.atlas_take_gpu_fills(FillTake::Cpu)) {
    for (const GpuFillRecord& r : page.records) {
      places.push_back({page.page, r.x, r.y});
      requests.push_back({0, 0, r.w, r.h, r.params});
    }
  }
  if (requests.empty()) return;
  std::vector<std::vector<std::uint32_t>> groups = group_fill_requests(requests);
  // Largest groups go first, so that a big one is not started last while the other threads stand
  // idle.
  std::ranges::stable_sort(groups, std::greater{}, [&](const std::vector<std::uint32_t>& group) {
    return group_area(group, requests);
  });
  std::uint64_t area = 0;
  for (const FillRequest& r : requests)
    area += std::uint32_t{r.width * r.rows};
  std::vector<MaskSlot> slots(groups.size());
  std::atomic<std::uint64_t> next{0};
  const MaskGroupsJob job{&next, groups, requests, atlas.outlines.texels(), slots};
  cpu_pool_run(pool, mask_fill_extra_threads(area, pool.workers()),
               [&job] { fill_mask_groups(job); });
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::vector<std::uint8_t>>& masks = slots[g].masks;
    for (std::size_t i = 0; i < groups[g].size() && i < masks.size(); ++i)
      copy_mask(atlas, places[groups[g][i]], requests[groups[g][i]], masks[i]);
  }
}

}  // namespace tarn
