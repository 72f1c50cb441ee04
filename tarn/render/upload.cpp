// Frame preparation: the frame's records, atlas rows and uniforms brought
// to the GPU through the belt, and the tables the encoder draws from.

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/fatal.h"
#include "platform/gpu/descriptors.h"
#include "tarn-core/image_atlas.h"
#include "tarn-staging/device_poll.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn/render/renderer.h"

namespace tarn {
namespace {

// A page is this many texels wide and at most this many rows high. At one byte a texel, row r
// begins at byte r × kPageSide, which the uploads below use.
constexpr std::uint32_t kPageSide = 2048;
constexpr std::uint32_t kFirstPageLeast = 256;
// The full comparison first looks at 64 records at a time, then narrows a block that differs.
// Changed spans no more than kMergeGap records apart go out as one write, which resends the few
// unchanged records between them.
constexpr std::uint32_t kCompareBlock = 64;
constexpr std::uint32_t kMergeGap = 64;

// The rows a page's allocator has reached.
std::uint32_t used_rows(const AtlasPage& page) {
  if (page.empty()) return 0;
  // The extra row is kept below the current shelf: row_y 300 with row_height 20 gives 321. The cap
  // holds the result to the page when the shelf ends at its last row.
  return std::min(page.row_y + page.row_height + 1, kPageSide);
}

std::span<const std::byte> record_bytes(std::span<const Instance> records) {
  return std::as_bytes(records);
}

bool records_equal(const Instance& a, const Instance& b) {
  // Compares bits and not float values, so 0.0 and -0.0 count as different and a NaN equals
  // itself.
  return std::memcmp(&a, &b, sizeof(Instance)) == 0;
}

bool params_differ_bytewise(std::span<const Instance> old, std::span<const Instance> now) {
  // Indexes old by now's length, so old must be at least as long. send meets this by cutting the
  // shadow to the same size.
  for (std::size_t i = 0; i < now.size(); ++i)
    if (std::memcmp(&old[i].params, &now[i].params, sizeof(Vec4)) != 0) return true;
  return false;
}

// The words that decide a record's kind and texture, compared as floats.
bool kind_words_differ(std::span<const Instance> old, std::span<const Instance> now) {
  for (std::size_t i = 0; i < now.size(); ++i) {
    const Vec4& a = old[i].params;
    const Vec4& b = now[i].params;
    // The fourth word is left out, so a change in it alone does not make the frame tables invalid.
    if (a.x != b.x || a.y != b.y || a.z != b.z) return true;
  }
  return false;
}

// A half-open range of records: end is one past the last.
struct Span {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

}  // namespace

bool instances_equal(std::span<const Instance> a, std::span<const Instance> b) {
  // Only the common length is compared, so 3 records equal 5 when the first three match. Callers
  // pass spans of one length or check the sizes themselves. The test for zero keeps memcmp away
  // from the null data of an empty span.
  const std::size_t n = std::min(a.size(), b.size());
  return n == 0 || std::memcmp(a.data(), b.data(), n * sizeof(Instance)) == 0;
}

// Keeps the order of the groups and of the records in them; queue_atlas_fills counts its page
// ranges on that.
std::vector<Instance> build_fill_instances(std::span<const PageFills> groups) {
  std::vector<Instance> out;
  for (const PageFills& group : groups) {
    for (const GpuFillRecord& r : group.records) {
      const float x = static_cast<float>(r.x);
      const float y = static_cast<float>(r.y);
      Instance fill;
      // The quad reaches one texel past the glyph on every side to leave room for edge coverage: x
      // 10 and w 20 give 9 to 31.
      fill.rect = {x - 1.0f, y - 1.0f, static_cast<float>(r.w) + 2.0f,
                   static_cast<float>(r.h) + 2.0f};
      // The pen is given relative to the record's place, so adding x and y turns it into page
      // coordinates.
      fill.radii = {x + r.params.pen_x, y + r.params.pen_y, r.params.scale, 1.0f};
      fill.fill = {1.0f, 1.0f, 1.0f, 1.0f};
      fill.border = {static_cast<float>(r.params.record), static_cast<float>(r.params.hint),
                     r.params.radius, static_cast<float>(r.params.mode)};
      // The negative exponent marks an atlas fill.
      fill.params = {0.0f, 2.0f, 0.0f, -1.0f};
      fill.clip = kUnboundedClip;
      out.push_back(fill);
    }
  }
  return out;
}

UploadBelt& Renderer::belt_for(const gpu::Device& gpu_device, const gpu::Queue& queue) {
  // The belt is made on first use, by whichever of prepare_frame and upload_image_atlas comes
  // first; the placeholder's single texel is staged once with it.
  if (!upload.belt) upload.belt = UploadBelt::make(gpu_device, queue);
  if (!atlas.placeholder_written) {
    // Textures start as anything: the placeholder reads transparent.
    const std::array<std::byte, 4> clear{};
    upload.belt->write_texture_rows(atlas.image_placeholder, 0, clear);
    atlas.placeholder_written = true;
  }
  return *upload.belt;
}

void Renderer::prepare_frame(const gpu::Device& gpu_device, const gpu::Queue& queue,
                             GlyphAtlas& glyphs, std::span<const Instance> records,
                             std::uint32_t width, std::uint32_t height, bool byte_exact,
                             LayerCacheRegistry* kept_layers) {
  // What the GPU finished since the last frame is let go without waiting:
  // the belt's chunks come back for reuse and the frames' submissions
  // release what they held. Nothing else polls between steady frames.
  (void)poll_gpu_device(gpu_device, gpu::PollMode::Poll);
  // The steps below depend on their order. Pipelines and the belt come first, lost uploads are
  // handled before anything new is staged, and textures grow before their rows are sent. Records
  // go up before the tables are checked, and the layers draw from tables that are already current.
  take_pinned_pipelines(gpu_device);
  UploadBelt& belt = belt_for(gpu_device, queue);
  // The belt's count is compared with the one last seen, so each loss is recovered once.
  if (belt.lost_chunks() != upload.lost_seen) {
    upload.lost_seen = belt.lost_chunks();
    recover_lost_uploads(glyphs);
  }
  grow_first_page(gpu_device, glyphs);
  // Outlines are drawn on the GPU only when the variant is ready. While that is undecided glyphs
  // are filled on the CPU, and otherwise no outlines are kept.
  const GpuFillState mode = pipelines.zephrel.kind == ZephrelKind::Ready ? GpuFillState::GpuFills
                            : pipelines.zephrel.kind == ZephrelKind::Undecided
                                ? GpuFillState::CpuFills
                                : GpuFillState::NoOutlines;
  glyphs.gpu_fill_state = mode;
  gpu_outline_mode().store(mode);
  prepare_subpixel(gpu_device, glyphs);
  upload_glyph_pages(gpu_device, glyphs);
  // Runs after upload_glyph_pages, because sending a page's rows overwrites fills drawn there and
  // asks for them again; the requests are then taken in the same frame.
  if (pipelines.zephrel.parts) {
    upload_outlines(gpu_device, glyphs);
    queue_atlas_fills(gpu_device, queue, glyphs);
  }
  upload_instances(gpu_device, records);
  write_uniforms(width, height, byte_exact);
  // upload_instances may just have cleared valid, so the check cannot move above it. With valid
  // tables only the effect records are refreshed.
  if (!tables.valid) {
    rebuild_frame_tables(tables, records);
  } else {
    refresh_effect_records(tables, records);
  }
  render_layers(gpu_device, tables.has_layer_composites ? records : std::span<const Instance>{},
                width, height);
  if (kept_layers != nullptr) fill_kept_layers(*kept_layers);
  prepare_backdrops(gpu_device, width, height);
}

// Staged uploads that never reached the GPU: everything is sent again.
void Renderer::recover_lost_uploads(GlyphAtlas& glyphs) {
  // An invalid key refuses the next change hint, and an empty shadow makes every record count as
  // new, so the whole instance buffer is written again.
  upload.key_valid = false;
  upload.shadow.clear();
  tables.valid = false;
  // All bits set stands for a width and height of 4294967295 each, which no real target has, so
  // the next write_uniforms sends the size.
  upload.viewport_cache = ~std::uint64_t{0};
  upload.flags.set = false;
  glyphs.reset_gpu_state();
  // The last taps written may not have reached their buffers.
  auto mark = [](LayerTarget& target) {
    if (target.blur) target.blur->dirty = true;
  };
  for (std::optional<LayerTarget>& slot : layers.slots)
    if (slot) mark(*slot);
  std::ranges::for_each(layers.kept, mark);
  std::ranges::for_each(layers.spare, mark);
}

void Renderer::grow_first_page(const gpu::Device& gpu_device, GlyphAtlas& glyphs) {
  if (glyphs.page_count() == 0) return;
  const AtlasPage& page = glyphs.page(0);
  std::uint32_t needed = used_rows(page);
  // Dirty rows can reach past the allocator's own mark, and the texture has to hold whichever ends
  // lower on the page.
  if (page.dirty) needed = std::max(needed, page.dirty->end);
  if (needed <= atlas.first_page.height()) return;
  // Heights are powers of two from 256 to 2048: 300 rows give 512. encode_atlas_fills picks its
  // projection by that height, so another size would select the wrong one.
  const std::uint32_t rows =
      needed < 2 ? kFirstPageLeast : std::clamp(std::bit_ceil(needed), kFirstPageLeast, kPageSide);
  atlas.first_page = gpu_device.create_texture(
      {"glyph atlas", kPageSide, rows, gpu::TextureFormat::R8Unorm, glyph_page_usage()});
  // The old bind groups still refer to the texture just replaced.
  rebuild_uber_bind_groups(gpu_device);
  std::vector<std::optional<DirtyRows>> before;
  // The new texture has none of the old pixels, so the GPU state is reset. The rows that were
  // already waiting are noted first and marked again afterwards, so the reset cannot lose them.
  for (std::uint16_t i = 0; i < glyphs.page_count(); ++i)
    before.push_back(glyphs.page(i).dirty);
  glyphs.reset_gpu_state();
  for (std::uint16_t i = 0; i < before.size(); ++i)
    if (before[i]) glyphs.mark_rows_dirty(i, *before[i]);
}

// Every group that binds the first glyph page or the outline records.
void Renderer::rebuild_uber_bind_groups(const gpu::Device& gpu_device) {
  pipelines.main_group = create_uber_bind_group(gpu_device, pipelines, atlas.first_page,
                                                atlas.image_placeholder, nullptr);
  for (GlyphPageTexture& page : atlas.further)
    page.group = create_uber_bind_group(gpu_device, pipelines, page.texture,
                                        atlas.image_placeholder, nullptr);
  // Image groups bind the first glyph page beside their own texture, so they go stale with it too.
  for (ImageSlot& slot : atlas.images) {
    if (slot.texture.valid())
      slot.group =
          create_uber_bind_group(gpu_device, pipelines, atlas.first_page, slot.texture, nullptr);
  }
  // Layer targets rebuild theirs, and redraw, on the new generation.
  ++layers.group_generation;
  // The fill group binds the placeholder where the glyph page would be, since a texture cannot be
  // sampled in the pass that renders into it.
  if (ZephrelParts* parts = pipelines.zephrel.parts ? &*pipelines.zephrel.parts : nullptr)
    parts->fill_group = create_uber_bind_group(gpu_device, pipelines, atlas.image_placeholder,
                                               atlas.image_placeholder, &parts->fill_projection);
}

// The outline texture grows to the rows the store has; changed rows are
// sent.
void Renderer::upload_outlines(const gpu::Device& gpu_device, GlyphAtlas& glyphs) {
  // The caller has checked that parts is present; without it this dereference has nothing to refer
  // to.
  ZephrelParts& parts = *pipelines.zephrel.parts;
  const std::span<const OutlineTexel> texels = glyphs.outlines.texels();
  const auto rows = static_cast<std::uint32_t>(texels.size() / kOutlineTextureWidth);
  // Height grows by powers of two, 5 rows giving 8, so a growing store does not need a new texture
  // each time. The new one is empty, so everything is marked dirty before take_dirty below reads
  // the marks.
  if (rows > parts.outlines.height()) {
    parts.outlines = gpu_device.create_texture(
        {"glyph outlines", kOutlineTextureWidth, rows < 2 ? 1 : std::bit_ceil(rows),
         gpu::TextureFormat::Rgba32Uint,
         gpu::TextureUsageBit::CopyDst | gpu::TextureUsageBit::TextureBinding});
    glyphs.outlines.mark_all_dirty();
    rebuild_uber_bind_groups(gpu_device);
  }
  const std::optional<OutlineDirtyPages> dirty = glyphs.outlines.take_dirty();
  if (!dirty || dirty->end <= dirty->first) return;
  // The subspan below would run past the store, so an inconsistent range ends the program here.
  // The product is taken in size_t to avoid 32-bit overflow.
  if (std::size_t{dirty->end} * kOutlineTextureWidth > texels.size())
    base::fatal("outline rows past the store");
  upload.belt->write_texture_rows(
      parts.outlines, dirty->first,
      std::as_bytes(texels.subspan(std::size_t{dirty->first} * kOutlineTextureWidth,
                                   std::size_t{dirty->end - dirty->first} * kOutlineTextureWidth)));
}

// This frame's fill requests become instances of the fill buffer, one
// range per page, pending until the next encoding or flush takes them.
void Renderer::queue_atlas_fills(const gpu::Device& gpu_device, const gpu::Queue& queue,
                                 GlyphAtlas& glyphs) {
  const std::vector<PageFills> groups = glyphs.atlas_take_gpu_fills(FillTake::Gpu);
  if (groups.empty()) return;
  // Fills still pending index the same instance buffer from 0. They are encoded and submitted
  // before the write below replaces their records.
  flush_atlas_fills();
  const std::vector<Instance> records = build_fill_instances(groups);
  GrowableBuffer& buffer = pipelines.zephrel.parts->fill_instances;
  if (records.size() > buffer.capacity) buffer.regrow(gpu_device, records.size());
  upload.belt->write_buffer(buffer.buffer, 0, record_bytes(records));
  // The device and queue are kept with the fills, so flush_atlas_fills can submit them without
  // being handed either.
  PendingFills pending{{}, gpu_device, queue};
  std::uint32_t first = 0;
  // Ranges follow one another in the buffer: groups of 3 and 5 records become 0 to 3 and 3 to 8.
  for (const PageFills& group : groups) {
    const auto end = static_cast<std::uint32_t>(first + group.records.size());
    pending.fills.push_back({group.page, first, end});
    first = end;
  }
  std::lock_guard guard(fills_lock);
  pending_fills = std::move(pending);
}

void Renderer::upload_glyph_pages(const gpu::Device& gpu_device, GlyphAtlas& glyphs) {
  const std::size_t pages = glyphs.page_count();
  // Page 0 lives in first_page, so page i is at further[i - 1]. Textures of pages the atlas no
  // longer has are dropped here.
  const std::size_t further = pages > 0 ? pages - 1 : 0;
  bool changed = atlas.further.size() > further;
  if (changed) atlas.further.resize(further);
  std::vector<std::optional<DirtyRows>> dirty = glyphs.take_dirty_rows();
  for (std::uint16_t i = 0; i < pages; ++i) {
    // Pages are visited in rising order, so at most one texture is missing at each step and
    // push_back puts it at i - 1.
    if (i > 0 && atlas.further.size() < i) {
      GlyphPageTexture made;
      made.texture = gpu_device.create_texture(
          {"glyph atlas", kPageSide, kPageSide, gpu::TextureFormat::R8Unorm, glyph_page_usage()});
      made.group = create_uber_bind_group(gpu_device, pipelines, made.texture,
                                          atlas.image_placeholder, nullptr);
      atlas.further.push_back(std::move(made));
      changed = true;
    }
    if (!dirty[i]) continue;
    const DirtyRows rows = *dirty[i];
    // Uploading CPU rows replaces what the GPU drew in them, so the fills that touch those rows
    // are asked for again.
    glyphs.atlas_requeue_gpu_fills(i, rows.first, rows.end);
    if (rows.end <= rows.first) continue;
    const std::vector<uint8_t>& texels = glyphs.page(i).texels;
    if (std::size_t{rows.end} * kPageSide > texels.size())
      base::fatal("glyph atlas rows past the page's pixels");
    const gpu::Texture& texture = i == 0 ? atlas.first_page : atlas.further[i - 1].texture;
    upload.belt->write_texture_rows(
        texture, rows.first,
        std::as_bytes(std::span(texels).subspan(std::size_t{rows.first} * kPageSide,
                                                std::size_t{rows.end - rows.first} * kPageSide)));
  }
  // The generation moves only when the set of page textures changes, not when rows are merely
  // sent.
  if (changed) ++atlas.page_generation;
}

void Renderer::upload_instances(const gpu::Device& gpu_device, std::span<const Instance> records) {
  const auto count = static_cast<std::uint32_t>(records.size());
  if (count > instances.capacity) {
    // The new buffer holds none of the old records. Clearing the shadow sends them all, and
    // dropping the key keeps a hint from skipping any.
    instances.regrow(gpu_device, count);
    upload.key_valid = false;
    upload.shadow.clear();
    tables.valid = false;
  }
  // A hint is good for one frame only; the exchange keeps an old one from being applied to later
  // records.
  std::optional<ChangeHint> hint = std::exchange(upload.hint, std::nullopt);
  // A hint that names a record the frame does not have cannot be trusted:
  // the frame compares everything instead.
  const bool hinted =
      hint && hint->changed && upload.key_valid && upload.key == hint->identity &&
      upload.shadow.size() == count &&
      std::ranges::all_of(*hint->changed, [&](std::uint32_t i) { return i < count; });
  // Without a usable hint everything is compared, but the identity is still kept, so the next
  // frame's hint can build on this one.
  if (!hinted) {
    upload.key_valid = hint.has_value();
    upload.key = hint ? hint->identity : 0;
  }
  upload.hinted_upload = hinted;
  UploadBelt& belt = *upload.belt;
  bool kinds_changed = false;
  // Keeps the shadow equal to what the buffer is sent. The parameters are compared before the
  // copy, since afterwards old and new would be the same.
  auto send = [&](Span span, bool compare_params_bytewise) {
    std::span<const Instance> now = records.subspan(span.first, span.end - span.first);
    std::span<Instance> kept = std::span(upload.shadow).subspan(span.first, now.size());
    kinds_changed |=
        compare_params_bytewise ? params_differ_bytewise(kept, now) : kind_words_differ(kept, now);
    std::ranges::copy(now, kept.begin());
    belt.write_buffer(instances.buffer, std::uint64_t{span.first} * sizeof(Instance),
                      record_bytes(now));
  };
  if (hinted) {
    const std::vector<std::uint32_t>& changed = *hint->changed;
    // Joins neighbouring indices into one write: 4, 5, 6, 9 become 4 to 7 and 9 to 10. A repeated
    // index starts a run of its own, which then matches the shadow and is skipped.
    for (std::size_t i = 0; i < changed.size();) {
      std::size_t j = i + 1;
      while (j < changed.size() && changed[j] == changed[j - 1] + 1)
        ++j;
      const Span run{changed[i], changed[j - 1] + 1};
      if (!instances_equal(records.subspan(run.first, run.end - run.first),
                           std::span(upload.shadow).subspan(run.first, run.end - run.first)))
        send(run, false);
      i = j;
    }
  } else {
    const auto old = static_cast<std::uint32_t>(upload.shadow.size());
    if (old != count) kinds_changed = true;
    // Resized before any send, because send writes into the shadow at the span's place. The new
    // tail is not compared but sent whole below.
    upload.shadow.resize(count);
    std::optional<Span> pending;
    auto add = [&](Span span) {
      // Spans arrive in rising order. With 10 to 20 pending, one that starts at 80 is joined,
      // since 80 is within 20 + 64, and one at 90 is not.
      if (pending && span.first <= pending->end + kMergeGap) {
        pending->end = span.end;
        return;
      }
      if (pending) send(*pending, true);
      pending = span;
    };
    const std::uint32_t common = std::min(old, count);
    for (std::uint32_t block = 0; block < common; block += kCompareBlock) {
      const std::uint32_t end = std::min(block + kCompareBlock, common);
      if (instances_equal(records.subspan(block, end - block),
                          std::span(upload.shadow).subspan(block, end - block)))
        continue;
      std::uint32_t first = block;
      // The block is known to differ somewhere, which is what stops both searches. If records 70
      // and 75 of block 64 to 128 changed, the span is 70 to 76.
      while (records_equal(records[first], upload.shadow[first]))
        ++first;
      std::uint32_t last = end - 1;
      while (records_equal(records[last], upload.shadow[last]))
        --last;
      add({first, last + 1});
    }
    if (count > old) add({old, count});
    if (pending) send(*pending, true);
  }
  if (kinds_changed) tables.valid = false;
}

void Renderer::write_uniforms(std::uint32_t width, std::uint32_t height, bool byte_exact) {
  UploadBelt& belt = *upload.belt;
  // Width in the upper half and height in the lower make one value to compare; a frame of
  // unchanged size writes nothing.
  const std::uint64_t viewport = std::uint64_t{width} << 32 | height;
  if (viewport != upload.viewport_cache) {
    upload.viewport_cache = viewport;
    const std::array<float, 2> size{static_cast<float>(width), static_cast<float>(height)};
    belt.write_buffer(pipelines.uniforms, 0, std::as_bytes(std::span(size)));
  }
  // The floats are compared by their bits, so a NaN does not cause a write every frame.
  const std::uint64_t stops = std::uint64_t{std::bit_cast<std::uint32_t>(upload.stop_curve[0])} |
                              std::uint64_t{std::bit_cast<std::uint32_t>(upload.stop_curve[1])}
                                  << 32;
  FlagsCache& cache = upload.flags;
  if (!cache.set || cache.srgb_blend != upload.srgb_blend || cache.byte_exact != byte_exact ||
      cache.stop_curve != stops) {
    cache = {true, upload.srgb_blend, byte_exact, stops};
    const std::array<float, 4> flags{upload.srgb_blend ? 1.0f : 0.0f, byte_exact ? 1.0f : 0.0f,
                                     upload.stop_curve[0], upload.stop_curve[1]};
    belt.write_buffer(pipelines.uniforms, 16, std::as_bytes(std::span(flags)));
  }
  // Right only after upload_instances, which leaves the shadow as long as the frame's records.
  upload.instance_count = static_cast<std::uint32_t>(upload.shadow.size());
}

// Without layer targets every scope is drawn in place: the layer pipelines
// stay idle, so plus-lighter scopes draw source-over and blurs unblurred.
void Renderer::upload_image_atlas(const gpu::Device& gpu_device, const gpu::Queue& queue,
                                  std::span<image::AtlasPage> pages) {
  // Returns before a belt is made when there is nothing to send and nothing to free. With no pages
  // but textures left over, the code goes on and the resize below drops them.
  if (pages.empty() && std::ranges::none_of(atlas.images, [](const ImageSlot& slot) {
        return slot.texture.valid();
      }))
    return;
  UploadBelt& belt = belt_for(gpu_device, queue);
  // Rows staged in a lost chunk may never have reached their texture.
  const bool resend_all = belt.lost_chunks() != atlas.image_lost_seen;
  // Images keep their own count of lost chunks, apart from the one prepare_frame uses, so neither
  // path hides a loss from the other.
  atlas.image_lost_seen = belt.lost_chunks();
  bool changed = atlas.images.size() != pages.size();
  atlas.images.resize(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    image::AtlasPage& page = pages[i];
    ImageSlot& slot = atlas.images[i];
    // The dirty range is taken and cleared at once; from here on this call is responsible for
    // sending it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> rows = page.dirty;
    page.dirty.reset();
    // A page without pixels gives up its texture and group but keeps its slot, so the pages after
    // it keep their indices.
    if (page.pixels.empty()) {
      if (slot.texture.valid()) changed = true;
      slot = {};
      continue;
    }
    // A texture cannot change size, so a page of new dimensions gets a new one, and all its rows
    // are sent whatever was marked.
    if (!slot.texture.valid() || slot.texture.width() != page.width ||
        slot.texture.height() != page.height) {
      slot.texture = gpu_device.create_texture(
          {"image atlas", page.width, page.height, gpu::TextureFormat::Rgba8UnormSrgb,
           gpu::TextureUsageBit::CopyDst | gpu::TextureUsageBit::TextureBinding});
      slot.group =
          create_uber_bind_group(gpu_device, pipelines, atlas.first_page, slot.texture, nullptr);
      rows = {0, page.height};
      changed = true;
    } else if (resend_all) {
      rows = {0, page.height};
    }
    if (!rows || rows->second <= rows->first) continue;
    const std::size_t row = std::size_t{page.width} * 4;
    if (rows->second * row > page.pixels.size()) base::fatal("image rows past the page's pixels");
    belt.write_texture_rows(
        slot.texture, rows->first,
        std::as_bytes(
            std::span(page.pixels).subspan(rows->first * row, (rows->second - rows->first) * row)));
  }
  if (changed) ++atlas.image_generation;
}

void Renderer::encode_atlas_fills(gpu::CommandEncoder& encoder) {
  // Staged copies are recorded ahead of the passes, which read the outlines and fill instances
  // those copies bring.
  if (upload.belt) upload.belt->finish_into(encoder);
  std::optional<PendingFills> taken;
  {
    std::lock_guard guard(fills_lock);
    // Taking the fills out under the lock means they are encoded once, even if a flush and a frame
    // both come for them.
    taken = std::exchange(pending_fills, std::nullopt);
  }
  // Fills draw from the outline texture, which only the outline variant
  // has: without it they are dropped.
  if (!taken || !pipelines.zephrel.parts) return;
  const ZephrelParts& parts = *pipelines.zephrel.parts;
  for (const AtlasFill& fill : taken->fills) {
    // A page dropped since the fills were queued gives null, and its fills are skipped.
    const gpu::Texture* page = fill.page == 0 ? &atlas.first_page
                               : fill.page <= atlas.further.size()
                                   ? &atlas.further[fill.page - 1].texture
                                   : nullptr;
    if (page == nullptr || fill.end <= fill.first) continue;
    // Each pass reads its own page's projection: 256, 512, 1024 or 2048 rows.
    const std::uint32_t height_class =
        static_cast<std::uint32_t>(std::bit_width(std::max(page->height() / 256, 1u)) - 1);
    // A height of 1024 gives 1024 / 256 = 4, bit width 3 and class 2, so the copy starts at byte
    // 32. It is recorded between passes because a copy cannot stand inside one, and each pass sees
    // the projection copied just before it.
    encoder.copy_buffer_to_buffer(parts.fill_projections, std::uint64_t{16} * height_class,
                                  parts.fill_projection, 0, 16);
    // Load keeps the glyphs already on the page; clearing would erase them.
    gpu::ColorAttachment attachment{page->create_view(), gpu::LoadOp::Load, {0, 0, 0, 0}};
    gpu::RenderPass pass = encoder.begin_render_pass({"atlas fill", {attachment}});
    pass.set_pipeline(parts.atlas_fill);
    pass.set_bind_group(0, parts.fill_group);
    pass.set_vertex_buffer(0, parts.fill_instances.buffer);
    pass.draw(4, fill.end - fill.first, 0, fill.first);
    pass.end();
  }
}

void Renderer::flush_atlas_fills() {
  gpu::Device fill_device;
  gpu::Queue fill_queue;
  {
    // The lock covers only the look at pending_fills. It is released before encode_atlas_fills,
    // which takes the same lock itself.
    std::lock_guard guard(fills_lock);
    if (!pending_fills) return;
    fill_device = pending_fills->device;
    fill_queue = pending_fills->queue;
  }
  gpu::CommandEncoder encoder = fill_device.create_command_encoder("atlas fill");
  encode_atlas_fills(encoder);
  submit_command_buffer(fill_queue, encoder);
}

}  // namespace tarn
