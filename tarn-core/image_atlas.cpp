/*
 * Finds room for each drawn picture on a page and brings its pixels there. A placement pins the
 * picture's state for the frame, picks the animation frame and mip level, looks up or allocates a
 * slot for that image and level, and copies pixels when the slot's generation or frame is out of
 * date. Slots name their page by index, so pages in the middle are emptied in place and the list
 * is cut at its tail. Ending a frame turns this frame's use flags into last frame's, which
 * recycling and trimming then go by.
 */
#include "tarn-core/image_atlas.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "tarn-core/image.h"

namespace tarn {
namespace {

using image::AtlasPage;
using image::AtlasSlot;

constexpr uint32_t kMaxSide = 8192;
constexpr uint32_t kSharedSide = AtlasPage::kSharedSide;

// The pixels of the level a placement copies.
struct LevelView {
  std::span<const uint8_t> pixels;
  uint32_t width = 0, height = 0;
};

struct FrameChoice {
  uint64_t frame = 0;
  bool running = false;
  double next_change = 0.0;
};

struct PageSize {
  uint32_t width = 0, height = 0;
};

// A level up to 1024 on each side opens a shared page whose height is a power of two from 128: 50
// rows give 1024 × 128, 200 rows give 1024 × 256. A larger level, say 1500 × 300, gets a page of
// exactly its size.
PageSize new_page_size(uint32_t lw, uint32_t lh) {
  if (lw <= kSharedSide && lh <= kSharedSide)
    return {kSharedSide, std::max(128u, std::bit_ceil(lh))};
  return {lw, lh};
}

// The width stays, so rows already placed keep their offsets and the new ones are added as zeros
// below. The whole page is marked for upload, not just the added rows.
void grow_page(AtlasPage& page, uint32_t height) {
  page.height = height;
  page.pixels.resize(std::size_t{page.width} * height * 4, 0);
  page.dirty = std::pair{0u, height};
}

// Resets the shelves without touching the slots, so a caller must have removed those pointing
// here. A released page keeps its place in the list, and its empty pixels tell allocate to make it
// anew.
void empty_page(AtlasPage& page, bool release) {
  page.cursor_x = page.shelf_y = page.shelf_height = 0;
  page.dirty.reset();
  if (release) {
    page.pixels.clear();
    page.pixels.shrink_to_fit();
  }
}

void make_page(AtlasPage& page, PageSize size) {
  page.pixels.assign(std::size_t{size.width} * size.height * 4, 0);
  page.width = size.width;
  page.height = size.height;
  empty_page(page, false);
}

// The slot's generation stays 0, while a picture that has pixels is at 1 or more, so the first
// placement is sure to copy.
AtlasSlot put_level(AtlasPage& page, uint64_t index, uint32_t x, uint32_t y, uint32_t lw,
                    uint32_t lh) {
  page.cursor_x = x + lw;
  page.shelf_height = std::max(page.shelf_height, lh);
  return AtlasSlot{.page = index, .x = x, .y = y, .width = lw, .height = lh};
}

// Fills the open shelf from left to right and starts a new one below when the row is full. On a
// 1024 × 128 page with a 100-row shelf filled to x = 1000, a 50 × 60 level moves to y = 100; it
// ends at row 160, so the page grows to 256.
std::optional<AtlasSlot> shelf_place(AtlasPage& page, uint64_t index, uint32_t lw, uint32_t lh) {
  const uint32_t max_height = page.shared() ? kSharedSide : page.height;
  if (lw > page.width || lh > max_height) return std::nullopt;
  if (page.cursor_x + lw > page.width) {
    page.shelf_y += page.shelf_height;
    page.cursor_x = 0;
    page.shelf_height = 0;
  }
  // The open shelf is the lowest one, so a taller level may still join it and raise its height
  // without running into anything.
  if (page.shelf_y + lh <= page.height)
    return put_level(page, index, page.cursor_x, page.shelf_y, lw, lh);
  if (page.shared() && page.shelf_y + lh <= kSharedSide) {
    grow_page(page, std::bit_ceil(page.shelf_y + lh));
    return put_level(page, index, page.cursor_x, page.shelf_y, lw, lh);
  }
  return std::nullopt;
}

void remove_slots_on(ImageAtlas& atlas, uint64_t page) {
  std::erase_if(atlas.placements, [page](const auto& entry) { return entry.second.page == page; });
}

std::optional<AtlasSlot> recycle_page(ImageAtlas& atlas, uint32_t lw, uint32_t lh) {
  for (uint64_t i = 0; i < atlas.pages.size(); ++i) {
    AtlasPage& page = atlas.pages[i];
    const bool in_use = page.shelf_y + page.shelf_height > 0;
    // Quads of the current frame may already point into a page used in it, and a page drawn last
    // frame is likely to be wanted again.
    if (!page.shared() || !in_use || page.used_last_frame || page.used_this_frame) continue;
    // The slots must go before their area is handed out again, or another picture's key would find
    // the new pixels.
    remove_slots_on(atlas, i);
    empty_page(page, false);
    if (page.height < lh) grow_page(page, std::bit_ceil(lh));
    return put_level(page, i, 0, 0, lw, lh);
  }
  return std::nullopt;
}

AtlasSlot allocate(ImageAtlas& atlas, uint32_t lw, uint32_t lh) {
  const PageSize fresh = new_page_size(lw, lh);
  for (uint64_t i = 0; i < atlas.pages.size(); ++i) {
    AtlasPage& page = atlas.pages[i];
    // A released page is made to the size this level needs, so the attempt on the next line
    // succeeds whatever size the page had before.
    if (page.pixels.empty()) make_page(page, fresh);
    if (auto slot = shelf_place(page, i, lw, lh)) return *slot;
  }
  // Recycling comes after every page has refused the level and before the list grows. Larger
  // levels skip it, as recycled pages are shared ones.
  if (lw <= kSharedSide && lh <= kSharedSide) {
    if (auto slot = recycle_page(atlas, lw, lh)) return *slot;
  }
  AtlasPage& page = atlas.pages.emplace_back();
  make_page(page, fresh);
  return put_level(page, atlas.pages.size() - 1, 0, 0, lw, lh);
}

FrameChoice choose_frame(ImageAtlas& atlas, uint64_t id, const LiveImageState& state, bool animate,
                         double now) {
  if (!animate || !state.image || !state.image->animation) return {};
  // Keeps the first start time when there is one, so later frames go on with the same play. With a
  // start at 10.0 and a change due 0.9 seconds in, next_change is 10.9.
  const auto [start, inserted] = atlas.animation_starts.try_emplace(id, now);
  const Animation::FrameAt at =
      state.image->animation->frame_at(std::max(0.0, now - start->second));
  return {at.frame, at.running, start->second + at.change};
}

// The views borrow the state's bytes, so the state must outlive them; the atlas's frame_pictures
// entry holds it during a placement. Raw pixels have a single level, and animation frame 1 lies at
// index 0 of the frames list.
std::vector<LevelView> levels_of(const LiveImageState& state, uint64_t frame) {
  if (!state.image) return {{state.rgba, state.width, state.height}};
  const std::vector<MipLevel>& chain =
      frame == 0 ? state.image->levels : state.image->animation->frames[frame - 1];
  std::vector<LevelView> views;
  views.reserve(chain.size());
  for (const MipLevel& level : chain)
    views.push_back({level.pixels, level.width, level.height});
  return views;
}

// The smallest level that still covers the drawn size in both directions.
std::size_t choose_level(const std::vector<LevelView>& levels, const LiveImageState& state,
                         float width, float height) {
  // A 400 × 300 picture drawn at 150 × 110 takes the 200 × 150 level, since the next one, 100 ×
  // 75, is too small. The target is capped at the picture's own size, so an enlarged picture stays
  // at level 0.
  const float tw = std::min(static_cast<float>(state.width), std::max(1.0f, width));
  const float th = std::min(static_cast<float>(state.height), std::max(1.0f, height));
  std::size_t level = 0;
  while (level + 1 < levels.size() && static_cast<float>(levels[level + 1].width) >= tw &&
         static_cast<float>(levels[level + 1].height) >= th)
    ++level;
  return level;
}

void copy_level(AtlasPage& page, const AtlasSlot& slot, const LevelView& level) {
  const std::size_t row_bytes = std::size_t{slot.width} * 4;
  for (uint32_t r = 0; r < slot.height; ++r) {
    // The page's rows are wider than the slot's, so each row is copied by itself: a slot at x =
    // 10, y = 2 on a 1024-wide page starts at byte (2 * 1024 + 10) * 4 = 8232.
    std::memcpy(page.pixels.data() + ((std::size_t{slot.y} + r) * page.width + slot.x) * 4,
                level.pixels.data() + r * row_bytes, row_bytes);
  }
  const uint32_t end = slot.y + slot.height;
  page.dirty =
      page.dirty ? std::pair{std::min(page.dirty->first, slot.y), std::max(page.dirty->second, end)}
                 : std::pair{slot.y, end};
}

void drop_unused_pages(ImageAtlas& atlas, bool release_all) {
  std::vector<bool> referenced(atlas.pages.size(), false);
  for (const auto& [key, slot] : atlas.placements)
    referenced[slot.page] = true;
  for (std::size_t i = 0; i < atlas.pages.size(); ++i) {
    if (!referenced[i]) empty_page(atlas.pages[i], release_all || !atlas.pages[i].shared());
  }
  // Cuts the list after the last referenced page. With pages 0 and 2 of four referenced, three
  // stay and page 1 remains as an empty one, because removing it would shift the index that page
  // 2's slots hold.
  const auto last = std::find(referenced.rbegin(), referenced.rend(), true);
  atlas.pages.resize(static_cast<std::size_t>(referenced.rend() - last));
}

void forget_stopped_animations(ImageAtlas& atlas) {
  std::erase_if(atlas.animation_starts, [&](const auto& start) {
    return std::none_of(atlas.placements.begin(), atlas.placements.end(),
                        [&](const auto& entry) { return entry.first.first == start.first; });
  });
}

}  // namespace

const LiveImageState& frame_picture(ImageAtlas& atlas, const LiveImage& image) {
  std::shared_ptr<const LiveImageState>& read = atlas.frame_pictures[image.id()];
  if (!read) read = image.state();
  return *read;
}

std::optional<ImagePlacement> place_image_in_atlas(ImageAtlas& atlas, const LiveImage& image,
                                                   float width, float height, bool animate,
                                                   double now) {
  const LiveImageState& state = frame_picture(atlas, image);
  if (state.width < 1 || state.width > kMaxSide || state.height < 1 || state.height > kMaxSide)
    return std::nullopt;
  const FrameChoice frame = choose_frame(atlas, image.id(), state, animate, now);
  const std::vector<LevelView> levels = levels_of(state, frame.frame);
  const std::size_t level_index = choose_level(levels, state, width, height);
  const LevelView& level = levels[level_index];

  // The key leaves out the animation frame, so all frames of an animation take turns in one slot
  // per level.
  const std::pair<uint64_t, uint64_t> key{image.id(), level_index};
  auto it = atlas.placements.find(key);
  // A picture that changed size cannot reuse its slot. The old area stays taken until its page is
  // emptied.
  if (it != atlas.placements.end() &&
      (it->second.width != level.width || it->second.height != level.height)) {
    atlas.placements.erase(it);
    it = atlas.placements.end();
  }
  if (it == atlas.placements.end()) {
    it = atlas.placements.insert_or_assign(key, allocate(atlas, level.width, level.height)).first;
  }
  AtlasSlot& slot = it->second;
  // Taken after allocate, which may add a page and so move the whole list.
  AtlasPage& page = atlas.pages[slot.page];
  page.used_this_frame = true;
  if (slot.generation != state.generation || slot.frame != frame.frame) {
    slot.generation = state.generation;
    slot.frame = frame.frame;
    copy_level(page, slot, level);
  }
  return ImagePlacement{.x = slot.x,
                        .y = slot.y,
                        .width = level.width,
                        .height = level.height,
                        .page = slot.page,
                        .premultiplied = state.image != nullptr || state.premultiplied,
                        .running = frame.running,
                        .next_change = frame.next_change};
}

void ImageAtlas::end_frame() {
  const bool spare_first = !pages.empty() && pages[0].shared();
  // The order matters: slots go by this frame's flags, animation starts by the slots left, and
  // pages are dropped once no removed slot counts as a reference.
  std::erase_if(placements, [&](const auto& entry) {
    const uint64_t page = entry.second.page;
    return !pages[page].used_this_frame && !(page == 0 && spare_first);
  });
  forget_stopped_animations(*this);
  for (AtlasPage& page : pages) {
    page.used_last_frame = page.used_this_frame;
    page.used_this_frame = false;
  }
  drop_unused_pages(*this, false);
}

void ImageAtlas::trim() {
  frame_pictures.clear();
  // Runs between frames, when end_frame has already moved the use flags on. Page 0 gets no
  // exemption here, and unreferenced pages give up their buffers even when shared.
  std::erase_if(placements,
                [&](const auto& entry) { return !pages[entry.second.page].used_last_frame; });
  forget_stopped_animations(*this);
  drop_unused_pages(*this, true);
}

}  // namespace tarn
