/*
 * Drives the GPU renderer through its frame steps and checks both its bookkeeping and its pixels.
 * A frame is prepared, which stages copies in the upload belt, then encoded and finished, or just
 * flushed when the test looks at the staged copies alone. Pictures are compared with the CPU
 * painter's within a bound, or byte for byte with another GPU frame. Nearly all tests share one
 * renderer, so buffers, pipelines, pinned lists and layer targets outlive a test, and a test that
 * changes such state resets it or reads it first. The tests near the end check layer planning,
 * batching and the shader choice without drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <thread>

#include "bench/history_frame.h"
#include "tarn-core/image_atlas.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/subpixel_status.h"
#include "tarn/render/pass.h"
#include "tarn/render/precompiled.h"
#include "tarn/render/renderer.h"
#include "tarn/render/tests/cpu_boot_scenes.h"
#include "tarn/render/tests/gpu_scenes.h"
#include "testing/gpu_picture.h"
#include "testing/shared_gpu.h"

namespace tarn {
namespace {

using namespace cpu_boot_test;

// The binary's one renderer: lavapipe keeps no pipeline cache, and every
// renderer compiles its uber pipeline again.
Renderer& renderer_of(const ::testing::SharedGpu& gpu) {
  // Made on the first call and deliberately not deleted. Later calls return the same renderer
  // whatever they pass, so a test can't count on finding it fresh.
  static Renderer* made = new Renderer(gpu.device, gpu::TextureFormat::Bgra8Unorm);
  return *made;
}

// Gives each test the shared renderer but a glyph atlas of its own. Copies are looked at between
// prepare and flush: they stay listed as pending until the flush, and a test that leaves some
// behind would have them counted in the next look.
struct RendererFixture : ::testing::Test {
  void SetUp() override {
    gpu = ::testing::shared_gpu();
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use gpu and
    // renderer without checking them.
    ASSERT_NE(gpu, nullptr);
    renderer = &renderer_of(*gpu);
  }
  void prepare(std::span<const Instance> records, std::uint32_t width = 64,
               std::uint32_t height = 48) {
    renderer->prepare_frame(gpu->device, gpu->queue, glyphs, records, width, height, true);
  }
  // The copies into the instance buffer this preparation staged, as
  // (first record, records).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> instance_copies() const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> copies;
    // A record takes 128 bytes, so a copy at offset 1280 of 256 bytes reads as record 10, two
    // records.
    for (const PendingCopy& copy : renderer->upload.belt->pending_copies())
      if (copy.destination_buffer == renderer->instances.buffer)
        copies.emplace_back(copy.destination_offset / 128, copy.size / 128);
    return copies;
  }
  // Textures are matched by their shared state, not by label or size, so a texture that was made
  // anew counts as a different one.
  std::size_t copies_into(const gpu::Texture& texture) const {
    return std::ranges::count_if(renderer->upload.belt->pending_copies(),
                                 [&](const PendingCopy& copy) {
                                   return copy.destination_texture.state() == texture.state();
                                 });
  }
  void flush() { renderer->flush_uploads(); }

  const ::testing::SharedGpu* gpu = nullptr;
  Renderer* renderer = nullptr;
  GlyphAtlas glyphs;
};

// The same index gives the same record on each call, whatever n is. Tests rely on this to restore
// a list, or to lengthen one without changing its start.
std::vector<Instance> boxes(std::size_t n) {
  std::vector<Instance> records;
  for (std::size_t i = 0; i < n; ++i)
    records.push_back(record(0.0f, {float(i % 8), float(i / 8), 4, 4}, rgb(0.1f, 0.2f, 0.3f)));
  return records;
}

TEST_F(RendererFixture, AnEmptyListUploadsNoRecordButWritesANewViewport) {
  // A size no other frame here uses, so the viewport has to be written again even though there is
  // nothing to draw.
  prepare({}, 31, 17);
  EXPECT_TRUE(instance_copies().empty());
  const auto copies = renderer->upload.belt->pending_copies();
  EXPECT_TRUE(std::ranges::any_of(copies, [&](const PendingCopy& copy) {
    return copy.destination_buffer == renderer->pipelines.uniforms &&
           copy.destination_offset == 0 && copy.size == 8;
  }));
  EXPECT_TRUE(renderer->tables.batches.empty());
  EXPECT_TRUE(renderer->upload.shadow.empty());
  flush();
}

TEST_F(RendererFixture, OnlyChangedSpansOfRecordsAreUploaded) {
  std::vector<Instance> records = boxes(300);
  prepare(records);
  flush();
  records.push_back(record(0.0f, {1, 1, 2, 2}, rgb(1, 0, 0)));
  prepare(records);
  // The first 300 records are what the buffer already holds, so the one appended record is the
  // whole upload.
  EXPECT_EQ(instance_copies(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{300, 1}}));
  EXPECT_EQ(renderer->instances.capacity, 512u);
  flush();

  struct Case {
    std::vector<std::uint32_t> changed;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  };
  // Records 10 and 70 are sent as one span of 61, with the unchanged ones between them, since that
  // costs less than a second copy. Records 10 and 140 are too far apart and go as two spans of
  // one.
  const Case cases[] = {{{10, 70}, {{10, 61}}}, {{10, 140}, {{10, 1}, {140, 1}}}, {{}, {}}};
  for (const Case& c : cases) {
    // Brings the uploaded records back to a known state. Otherwise the changes of the case before
    // would show up as differences too.
    records = boxes(200);
    prepare(records);
    flush();
    for (std::uint32_t i : c.changed)
      records[i].fill.x = 0.5f;
    prepare(records);
    EXPECT_EQ(instance_copies(), c.spans) << c.changed.size();
    flush();
  }
}

TEST_F(RendererFixture, ARecordPastTheCapacityRegrowsTheBufferAndUploadsAll) {
  // The capacity is read, not assumed, because earlier tests may have grown the shared buffer. A
  // regrown buffer starts without content, so every record is sent although most of them were
  // uploaded before.
  const std::uint64_t before = renderer->instances.capacity;
  const std::vector<Instance> records = boxes(before + 1);
  prepare(records);
  EXPECT_EQ(renderer->instances.capacity, before * 2);
  EXPECT_EQ(instance_copies(),
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, before + 1}}));
  flush();
}

TEST_F(RendererFixture, ColourChangesKeepTheBatchesAndPageChangesRebuildThem) {
  std::vector<Instance> records = boxes(4);
  // Kind 2 is a glyph, and its params.z is the page number plus one: 1 stands for page 0, and the
  // 2 set further down for page 1. The boxes after it need no page and stay in the glyph's batch.
  records[1].params.y = 2.0f;
  records[1].params.z = 1.0f;
  prepare(records);
  flush();
  ASSERT_EQ(renderer->tables.batches, (std::vector<DrawBatch>{{0, 1, BatchTexture::Image, 0},
                                                              {1, 4, BatchTexture::GlyphPage, 0}}));
  // A mark only a rebuild removes.
  renderer->tables.batches.push_back({9, 9, BatchTexture::Image, 9});
  records[1].fill.y = 0.9f;
  prepare(records);
  flush();
  // Three entries are the two real batches and the mark, so a colour change didn't rebuild the
  // table.
  EXPECT_EQ(renderer->tables.batches.size(), 3u);
  records[1].params.z = 2.0f;
  prepare(records);
  flush();
  EXPECT_EQ(renderer->tables.batches, (std::vector<DrawBatch>{{0, 1, BatchTexture::Image, 0},
                                                              {1, 4, BatchTexture::GlyphPage, 1}}));
}

TEST_F(RendererFixture, AHintIsTakenOnlyWhenItNamesRecordsTheFrameHas) {
  std::vector<Instance> records = boxes(200);
  // This hint carries no list of changes, so the records are compared in full. It shares its first
  // value, 77, with the hint below, which is what lets that one be used.
  renderer->leave_change_hint({77, std::nullopt});
  prepare(records);
  flush();
  EXPECT_FALSE(renderer->upload.hinted_upload);
  records[3].fill.x = 0.7f;
  renderer->leave_change_hint({77, std::vector<std::uint32_t>{3}});
  prepare(records);
  EXPECT_TRUE(renderer->upload.hinted_upload);
  EXPECT_EQ(instance_copies(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 1}}));
  flush();
  records[4].fill.x = 0.7f;
  // The list has 200 records, so index 200 is one past the end. The whole hint is dropped and the
  // full comparison still finds record 4, so a bad hint costs time but no correctness.
  renderer->leave_change_hint({77, std::vector<std::uint32_t>{4, 200}});
  prepare(records);
  EXPECT_FALSE(renderer->upload.hinted_upload);
  EXPECT_EQ(instance_copies(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 1}}));
  flush();
}

TEST_F(RendererFixture, ALostChunkSendsEveryRecordAndUsedRowAgain) {
  const std::vector<std::uint8_t> mask(6 * 5, 200);
  (void)glyphs.place_mask(6, 5, mask, 0, 0);
  const std::vector<Instance> records = boxes(40);
  prepare(records);
  flush();
  // A frame with nothing new must stage nothing. This shows that the copies expected after the
  // loss come from the loss itself.
  prepare(records);
  EXPECT_TRUE(instance_copies().empty());
  EXPECT_EQ(copies_into(renderer->atlas.first_page), 0u);
  const std::uint64_t lost = renderer->upload.belt->lost_chunks();
  {
    // Staged into an encoder that is dropped unsubmitted.
    (void)glyphs.place_mask(3, 3, mask, 0, 0);
    // The records are unchanged, so the second mask is what is new for this frame. When the scope
    // closes the encoder goes away unsubmitted, and the belt counts the chunk as lost.
    prepare(records);
    gpu::CommandEncoder encoder = gpu->device.create_command_encoder("dropped");
    renderer->encode_atlas_fills(encoder);
  }
  EXPECT_GT(renderer->upload.belt->lost_chunks(), lost);
  prepare(records);
  // The renderer can't tell which bytes reached the GPU, so it gives up its picture of the buffers
  // and sends all 40 records and the used rows of the page.
  EXPECT_EQ(instance_copies(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 40}}));
  EXPECT_EQ(copies_into(renderer->atlas.first_page), 1u);
  flush();
}

TEST_F(RendererFixture, TheFirstGlyphPageGrowsToTheRowsItsAtlasUses) {
  const std::vector<std::uint8_t> mask(4, 99);
  (void)glyphs.place_mask(2, 2, mask, 0, 0);
  struct Case {
    std::uint32_t dirty_end;
    std::uint32_t rows;
  };
  // 300 used rows need a page of 512, and 1500 need 2048. The cases run in rising order on one
  // atlas, so the second one has to enlarge the page the first one left.
  for (const Case c : {Case{300, 512}, Case{1500, 2048}}) {
    glyphs.mark_rows_dirty(0, {0, c.dirty_end});
    prepare({});
    EXPECT_EQ(renderer->atlas.first_page.height(), c.rows) << c.dirty_end;
    EXPECT_EQ(copies_into(renderer->atlas.first_page), 1u);
    flush();
  }
}

TEST_F(RendererFixture, PipelinesForTargetFormatsAreMadeOnceAndKept) {
  // Keeps a handle to the current pipeline. Comparing its state later shows whether the same
  // object came back or an equal one was compiled.
  const gpu::RenderPipeline original = renderer->pipelines.uber;
  const std::size_t formats = renderer->pipelines.formats.size();
  renderer->uber_pipeline_for(gpu->device, gpu::TextureFormat::Bgra8Unorm);
  EXPECT_EQ(renderer->pipelines.uber.state(), original.state());
  EXPECT_EQ(renderer->pipelines.formats.size(), formats);
  EXPECT_TRUE(renderer->pipelines.composites.empty());

  // The pinned list arrives on a later frame; no frame waits for it.
  for (int frame = 0; frame < 500 && !renderer->pinned.list; ++frame) {
    prepare({});
    flush();
    if (!renderer->pinned.list) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(renderer->pinned.receiver.has_value());
  ASSERT_TRUE(renderer->pinned.list.has_value());

  renderer->uber_pipeline_for(gpu->device, gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_FALSE(renderer->upload.srgb_blend);
  const gpu::RenderPipeline other = renderer->pipelines.uber;
  renderer->uber_pipeline_for(gpu->device, gpu::TextureFormat::Bgra8Unorm);
  EXPECT_EQ(renderer->pipelines.uber.state(), original.state());
  EXPECT_TRUE(renderer->upload.srgb_blend);
  // The list for this format is back at once, with no frame prepared since the switch, so it was
  // parked and not rebuilt.
  ASSERT_TRUE(renderer->pinned.list.has_value());
  EXPECT_TRUE(renderer->pinned.parked.empty() ||
              renderer->pinned.parked.front().first == gpu::TextureFormat::Rgba8UnormSrgb);
  renderer->uber_pipeline_for(gpu->device, gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(renderer->pipelines.uber.state(), other.state());
  // Goes back to the format the other tests expect of the shared renderer. The next check reads
  // the other format's pipeline without switching to it.
  renderer->uber_pipeline_for(gpu->device, gpu::TextureFormat::Bgra8Unorm);
  EXPECT_EQ(renderer->pipeline_for(gpu::TextureFormat::Rgba8UnormSrgb, std::nullopt).state(),
            other.state());
  EXPECT_EQ(renderer->reported_uber_shader(), "zephrel (precompiled)");
  EXPECT_EQ(renderer->layer_target_stats().targets, 0u);
}

TEST_F(RendererFixture, PinnedListsAreTakenOnlyForTheFormatTheyWereBuiltFor) {
  struct Case {
    gpu::TextureFormat built_for;
    bool sent;
    std::optional<std::size_t> installed;
  };
  // A list for the current format is installed, and one for another format is dropped. When the
  // sender goes away without sending, an empty list is installed, so the renderer stops waiting
  // and uses the general pipeline.
  const Case cases[] = {{gpu::TextureFormat::Bgra8Unorm, true, 3},
                        {gpu::TextureFormat::Rgba8UnormSrgb, true, std::nullopt},
                        {gpu::TextureFormat::Bgra8Unorm, false, 0}};
  for (const Case& c : cases) {
    auto [sender, receiver] = base::channel<PinnedList>();
    // Puts a hand-made channel in place of the real one, so the test decides what arrives and
    // when. All three fields must agree: no list yet, a receiver, and the format it was asked for.
    renderer->pinned.list.reset();
    renderer->pinned.receiver = std::move(receiver);
    renderer->pinned.requested = c.built_for;
    if (c.sent) (void)sender.send(PinnedList(3));
    { auto gone = std::move(sender); }
    prepare({});
    flush();
    // The receiver is gone in all three cases, since each outcome ends the wait.
    EXPECT_FALSE(renderer->pinned.receiver.has_value());
    ASSERT_EQ(renderer->pinned.list.has_value(), c.installed.has_value());
    if (c.installed) {
      EXPECT_EQ(renderer->pinned.list->size(), *c.installed);
    }
  }
  // A list dropped for another format starts over on the next frame.
  prepare({});
  flush();
  ASSERT_TRUE(renderer->pinned.list.has_value());
  EXPECT_TRUE(renderer->pinned.list->empty());
}

TEST_F(RendererFixture, ImagePagesSendOnlyWhatChanged) {
  std::vector<image::AtlasPage> pages(1);
  pages[0].width = 8;
  pages[0].height = 4;
  pages[0].pixels.assign(8 * 4 * 4, 0x80);
  pages[0].dirty = std::pair<std::uint32_t, std::uint32_t>{0, 4};
  renderer->upload_image_atlas(gpu->device, gpu->queue, pages);
  ASSERT_EQ(renderer->atlas.images.size(), 1u);
  const gpu::Texture first = renderer->atlas.images[0].texture;
  EXPECT_EQ(copies_into(first), 1u);
  flush();
  // Nothing was marked dirty since the first upload, so nothing is sent and the texture stays.
  renderer->upload_image_atlas(gpu->device, gpu->queue, pages);
  EXPECT_EQ(copies_into(first), 0u);
  // A page without pixels gives up its texture. The generation goes up by one because whatever was
  // bound to the old texture is no longer valid.
  pages[0].pixels.clear();
  const std::uint64_t generation = renderer->atlas.image_generation;
  renderer->upload_image_atlas(gpu->device, gpu->queue, pages);
  EXPECT_FALSE(renderer->atlas.images[0].texture.valid());
  EXPECT_EQ(renderer->atlas.image_generation, generation + 1);
  pages[0].pixels.assign(8 * 4 * 4, 0x40);
  // Only row 1 is marked dirty, but the page has to get a new texture, which holds nothing yet.
  // All four rows must be sent, whatever the mark says.
  pages[0].dirty = std::pair<std::uint32_t, std::uint32_t>{1, 2};
  renderer->upload_image_atlas(gpu->device, gpu->queue, pages);
  const auto copies = renderer->upload.belt->pending_copies();
  const auto sent = std::ranges::find_if(copies, [&](const PendingCopy& copy) {
    return copy.destination_texture.state() == renderer->atlas.images[0].texture.state();
  });
  ASSERT_NE(sent, copies.end());
  EXPECT_EQ(sent->first_row, 0u);
  EXPECT_EQ(sent->rows, 4u);
  flush();
}

// Each pinned kind is built from its precompiled fragment; with
// precompiled programs turned off none is, silently.
TEST_F(RendererFixture, ThePinnedListHoldsOnePipelinePerKindOnlyFromPrecompiledPrograms) {
  ::testing::internal::CaptureStderr();
  const PinnedList built =
      build_pinned_list(gpu->device, renderer->pipelines.layout, renderer->format);
  ::setenv("TARN_DISABLE_DXBC", "1", 1);
  // The variable is read while the list is built, so it is set around this one call. It holds for
  // the whole process and has to be unset before other tests build pipelines.
  const PinnedList refused =
      build_pinned_list(gpu->device, renderer->pipelines.layout, renderer->format);
  ::unsetenv("TARN_DISABLE_DXBC");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(built.size(), 3u);
  EXPECT_TRUE(std::ranges::all_of(built, &gpu::RenderPipeline::valid));
  EXPECT_TRUE(refused.empty());
}

// One refused blob: one line, and the other two kinds still pinned.
TEST_F(RendererFixture, ARefusedPinnedBlobLeavesOnlyItsKindToTheGeneralPipeline) {
  plant_blob_fault(BlobSetName::PinnedUber1, BlobFault::ChangedWord);
  ::testing::internal::CaptureStderr();
  const PinnedList list =
      build_pinned_list(gpu->device, renderer->pipelines.layout, renderer->format);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The planted fault outlives the call, so it is taken back before the first check that could end
  // the test early.
  plant_blob_fault(BlobSetName::PinnedUber1, BlobFault::None);
  // The refused kind keeps its place as an invalid pipeline. Positions in the list stand for
  // kinds, so leaving the entry out would shift kind 2 into the place of kind 1.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[0].valid());
  EXPECT_FALSE(list[1].valid());
  EXPECT_TRUE(list[2].valid());
  EXPECT_EQ(std::ranges::count(printed, '\n'), 1) << printed;
  EXPECT_TRUE(printed.starts_with("tarn: the precompiled pinned uber shader was refused ("))
      << printed;
  EXPECT_TRUE(printed.ends_with("); the general shader draws that kind\n")) << printed;
}

// Frames drawn before the pinned list arrives use the general pipeline,
// and none waits for the list; the pinned pipelines draw the same picture.
TEST_F(RendererFixture, PinnedPipelinesArriveOnALaterFrameAndDrawTheSamePicture) {
  Scene scene = named("pinned runs", 96, 64);
  // Twelve boxes followed by ten shadows give two long stretches of one kind each, which is what
  // pinned pipelines are meant for.
  for (int i = 0; i < 12; ++i)
    scene.instances.push_back(record(0.0f, {float(i) * 8, 4, 6, 20}, rgb(0.8f, 0.1f * i, 0.2f)));
  for (int i = 0; i < 10; ++i) {
    Instance shadow = record(1.0f, {float(i) * 9 + 2, 36, 6, 12}, rgb(0, 0, 0, 0.5f));
    shadow.params.z = 2.0f;
    scene.instances.push_back(shadow);
  }
  // Forgets the installed list, so the first picture is certain to come from the general pipeline.
  renderer->pinned = {};
  const Pictures general = draw_both(*gpu, *renderer, scene);
  EXPECT_FALSE(renderer->pinned.list.has_value());
  EXPECT_TRUE(renderer->pinned.receiver.has_value());
  for (int frame = 0; frame < 500 && !renderer->pinned.list; ++frame) {
    prepare({});
    flush();
    if (!renderer->pinned.list) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(renderer->pinned.list.has_value());
  ASSERT_EQ(renderer->pinned.list->size(), 3u);
  const Pictures pinned = draw_both(*gpu, *renderer, scene);
  // The two GPU pictures must agree in every byte. The CPU comparison below allows the usual small
  // differences.
  EXPECT_EQ(pinned.gpu, general.gpu);
  const ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
      pinned.gpu, pinned.cpu, scene.width, scene.height, scene.instances);
  EXPECT_EQ(comparison.over_bound, 0u) << comparison.report();
}

// A format change while the thread builds drops its list: only the list
// built for the new format is installed.
TEST_F(RendererFixture, AFormatChangeWhileThePinnedThreadRunsDropsItsList) {
  // Parked lists are cleared along with the current one, so a list seen later in this test was
  // built during it.
  renderer->pinned = {};
  prepare({});
  flush();
  ASSERT_TRUE(renderer->pinned.receiver.has_value());
  // The switch comes while the thread may still be building for the old format. Whatever it sends
  // must not be used, as a pipeline fits only the target format it was made for.
  renderer->uber_pipeline_for(gpu->device, gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(renderer->pinned.requested, gpu::TextureFormat::Rgba8UnormSrgb);
  for (int frame = 0; frame < 500 && !renderer->pinned.list; ++frame) {
    prepare({});
    flush();
    if (!renderer->pinned.list) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(renderer->pinned.list.has_value());
  EXPECT_EQ(renderer->pinned.list->size(), 3u);
  EXPECT_EQ(renderer->format, gpu::TextureFormat::Rgba8UnormSrgb);
  renderer->uber_pipeline_for(gpu->device, gpu::TextureFormat::Bgra8Unorm);
  // The first list for this format was dropped, not parked, so there is none to bring back and a
  // new build is under way.
  EXPECT_FALSE(renderer->pinned.list.has_value());
  EXPECT_TRUE(renderer->pinned.receiver.has_value());
}

// Only records whose kind is exactly 0, 1 or 2 can take a pinned pipeline.
TEST(FrameTables, OnlyIntegralKindsZeroToTwoAreClassedForPinnedPipelines) {
  struct Case {
    float kind;
    bool pinned;
  };
  // The kind is a float, so 2.0001 would turn into 2 if it were simply truncated. It must be
  // compared exactly to stay out of the pinned classes.
  const Case cases[] = {{0.0f, true}, {1.0f, true}, {2.0f, true}, {0.5f, false}, {2.0001f, false}};
  for (const Case& c : cases) {
    FrameTables tables;
    const Instance one = record(c.kind, {0, 0, 4, 4}, rgb(1, 0, 0));
    rebuild_frame_tables(tables, std::span(&one, 1));
    // Classes 0, 1 and 2 are the pinned ones, and a value of 3 or more leaves the record to the
    // general pipeline.
    EXPECT_EQ(tables.kind_classes[0] < 3, c.pinned) << c.kind;
  }
}

// The history-shaped frame, its glyph masks sent by the belt into the
// first atlas page, drawn by the renderer as the CPU painter draws it.
TEST_F(RendererFixture, TheHistoryFrameMatchesTheCpuWithinItsKindsBounds) {
  const std::vector<std::uint8_t> page = bench::glyph_page();
  constexpr std::uint32_t kStripWidth = 8 * bench::kGlyphSlots;
  // The source page has rows of 2048 bytes, while a mask is passed with its rows packed tightly.
  // The used part is therefore copied out row by row.
  std::vector<std::uint8_t> strip(std::size_t{kStripWidth} * bench::kGlyphH);
  for (std::uint32_t y = 0; y < bench::kGlyphH; ++y)
    std::memcpy(&strip[std::size_t{y} * kStripWidth], &page[std::size_t{y} * 2048], kStripWidth);
  Scene scene = named("history", bench::kWidth, bench::kHeight);
  scene.atlas = std::make_shared<GlyphAtlas>();
  GlyphAtlas& history_glyphs = *scene.atlas;
  const PlacedMask placed = history_glyphs.place_mask(kStripWidth, bench::kGlyphH, strip, 0, 0);
  ASSERT_NE(placed.format, MaskFormat::Empty);
  scene.instances = bench::history_frame(0, false);
  // Guards the scene itself: if the benchmark's frame changes, this fails before a puzzling
  // difference in the picture does.
  ASSERT_EQ(scene.instances.size(), 644u);
  for (Instance& r : scene.instances) {
    if (kind_of(r) != InstanceKind::Glyph) continue;
    // The frame's glyph coordinates assume that the strip starts at the page's origin. The atlas
    // may place it elsewhere, so they are moved by where it landed; skipping this would sample the
    // wrong texels.
    r.uv.x += static_cast<float>(placed.x);
    r.uv.y += static_cast<float>(placed.y);
  }
  // CopySrc is needed for reading the picture back after the frame.
  gpu::Texture target = gpu->device.create_texture(
      {"window", scene.width, scene.height, gpu::TextureFormat::Bgra8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  renderer->prepare_frame(gpu->device, gpu->queue, history_glyphs, scene.instances, scene.width,
                          scene.height, true);
  EXPECT_EQ(copies_into(renderer->atlas.first_page), 1u);
  gpu::CommandEncoder encoder = gpu->device.create_command_encoder("frame");
  renderer->encode_frame(encoder, {target.create_view(), target, scene.width, scene.height},
                         {kClear.x, kClear.y, kClear.z, kClear.w});
  renderer->finish_frame(gpu->queue, encoder);
  const auto bytes = ::testing::read_texture(*gpu, target);
  std::vector<std::uint8_t> on_gpu(bytes.size());
  std::memcpy(on_gpu.data(), bytes.data(), bytes.size());
  CpuBootRenderer painter(1);
  Frame cpu(scene.width, scene.height);
  ASSERT_TRUE(paint_cpu_frame(painter, scene.input(), cpu.target()).has_value());
  const ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
      on_gpu, cpu.pixels, scene.width, scene.height, scene.instances);
  std::cout << comparison.report();
  EXPECT_EQ(comparison.over_bound, 0u) << comparison.report();
}

// Opens a layer scope, kind 8, with its own rectangle empty and fill.w, the opacity, at 1. Each
// opening needs a matching scope_end after its content.
Instance layer(Vec4 clip) {
  Instance opening = record(8.0f, {0, 0, 0, 0}, rgb(0, 0, 0, 1));
  opening.clip = clip;
  return opening;
}

Instance scope_end() {
  return record(9.0f, {0, 0, 0, 0}, rgb(0, 0, 0, 0));
}

TEST_F(RendererFixture, InPlaceLayersWithPixelAlignedClipsMatchTheCpu) {
  const Instance red = record(0.0f, {0, 0, 96, 64}, rgb(0.8f, 0.1f, 0.1f));
  const Instance blue = record(0.0f, {8, 8, 80, 48}, rgb(0.1f, 0.2f, 0.9f));
  struct Case {
    std::string name;
    std::vector<Instance> records;
  };
  // The second red in the nested case shows that closing the inner scope brings back the outer
  // clip. The blue after a layer clipped out of the target shows that skipping the layer doesn't
  // skip what follows it.
  const Case cases[] = {
      {"one clipped layer", {layer({10, 12, 50, 40}), red, scope_end(), blue}},
      {"nested clips",
       {layer({10, 6, 70, 50}), red, layer({30, 20, 90, 60}), blue, scope_end(), red, scope_end()}},
      {"a clip outside the target", {layer({-60, -40, -10, -5}), red, scope_end(), blue}},
  };
  for (const Case& c : cases) {
    Scene scene = named(c.name, 96, 64);
    scene.instances = c.records;
    Pictures pictures = draw_both(*gpu, *renderer, scene);
    ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
        pictures.gpu, pictures.cpu, scene.width, scene.height, scene.instances);
    EXPECT_EQ(comparison.over_bound, 0u) << c.name << "\n" << comparison.report();
  }
}

// A layer with an opacity below 1 can't be drawn in place, since overlapping content would show
// through itself. It is drawn into a target of its own and then blended as one picture.
Instance group(float opacity, Vec4 clip = kUnboundedClip) {
  Instance opening = layer(clip);
  opening.fill.w = opacity;
  return opening;
}

TEST_F(RendererFixture, LayersThroughTheirOwnTargetsMatchTheCpu) {
  const Instance red = record(0.0f, {4, 4, 60, 40}, rgb(0.8f, 0.1f, 0.1f));
  const Instance blue = record(0.0f, {30, 20, 60, 40}, rgb(0.1f, 0.2f, 0.9f));
  const Instance green = record(0.0f, {10, 30, 40, 30}, rgb(0.1f, 0.7f, 0.2f, 0.8f));
  // Here params.x selects plus-lighter blending. The opacity stays 1, so the blend mode alone is
  // what sends this layer through a target.
  Instance plus = group(1.0f);
  plus.params.x = 1.0f;
  Instance holed = group(0.9f);
  holed.radii = {48, 32, 10, 14};
  Instance round = red;
  round.radii = {12, 12, 12, 12};
  struct Case {
    std::string name;
    std::vector<Instance> records;
  };
  // The group with opacity 0 must leave no trace of its red box, while the green one after its end
  // is drawn as usual. The fractional clip cuts through pixels, so its edges need partial
  // coverage.
  const Case cases[] = {
      {"an opacity 0.5 group over colour", {blue, group(0.5f), red, green, scope_end()}},
      {"nested groups",
       {red, group(0.6f), blue, group(0.5f), green, scope_end(), red, scope_end()}},
      {"plus-lighter over colour", {blue, plus, red, green, scope_end()}},
      {"a group with a fractional clip",
       {blue, group(0.7f, {10.5f, 8.25f, 70.5f, 50.75f}), round, scope_end()}},
      {"a circular hole", {blue, holed, red, green, scope_end()}},
      {"a group whose layer is culled", {blue, group(0.0f), red, scope_end(), green}},
  };
  for (const Case& c : cases) {
    Scene scene = named(c.name, 96, 64);
    scene.instances = c.records;
    Pictures pictures = draw_both(*gpu, *renderer, scene);
    ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
        pictures.gpu, pictures.cpu, scene.width, scene.height, scene.instances);
    EXPECT_EQ(comparison.over_bound, 0u) << c.name << "\n" << comparison.report();
  }
  // Shows that targets really were used. If each group had been drawn in place, the comparisons
  // above would not have tested them.
  EXPECT_GT(renderer->layer_target_stats().targets, 0u);
}

TEST_F(RendererFixture, ASteadyGroupKeepsItsTargetAndAShrunkOneGoesToTheSpares) {
  const auto frame = [&](float side) {
    prepare(std::vector<Instance>{group(0.5f), record(0.0f, {0, 0, side, side}, rgb(1, 0, 0)),
                                  scope_end()},
            600, 600);
    flush();
    return renderer->layer_target_stats();
  };
  std::vector<std::uint64_t> evicted;
  // Frees the targets left by earlier tests, so the counts below start from none.
  renderer->trim_layer_targets(true, evicted);
  (void)frame(100.0f);
  const std::uint64_t made = renderer->layers.objects;
  const LayerTargetStats steady = frame(110.0f);
  // Sides of 100 and 110 both fit a target of 128, so the second frame makes no new object.
  EXPECT_EQ(renderer->layers.objects, made);
  (void)frame(500.0f);
  const LayerTargetStats shrunk = frame(200.0f);
  // The 128 target went when 500 did not fit it, the 512 one when 200
  // used less than half of it.
  EXPECT_EQ(renderer->layers.spare.size(), 2u);
  EXPECT_EQ(renderer->layers.slots[0]->width(), 256u);
  // The count includes the spares: one target in the steady state, and here the 256 one in use
  // plus the two set aside.
  EXPECT_GT(shrunk.targets, steady.targets);
  // No scope: the slot's target joins the spares, which keep to their limit.
  prepare({}, 600, 600);
  flush();
  EXPECT_TRUE(renderer->layers.slots.empty());
  EXPECT_EQ(renderer->layers.spare.size(), 3u);
  renderer->trim_layer_targets(true, evicted);
  EXPECT_EQ(renderer->layer_target_stats().targets, 0u);
}

// The share of a pixel [i, i + 1) a unit step over [a, b) blurred by sigma
// covers.
double blurred_step(double a, double b, double i, double sigma) {
  const double c = i + 0.5;
  const double s = sigma * std::sqrt(2.0);
  return 0.5 * (std::erf((b - c) / s) - std::erf((a - c) / s));
}

TEST_F(RendererFixture, ABlurredWhiteSquareMatchesTheAnalyticGaussian) {
  struct Case {
    float sigma;
    double bound;
  };
  // The bound is in steps of 255. The wider blur is allowed twice the error of the narrow one.
  for (const Case c : {Case{2.0f, 2.0}, Case{8.0f, 4.0}}) {
    constexpr std::uint32_t kSide = 128;
    constexpr float kAt = 48.0f;
    constexpr float kSquare = 32.0f;
    Instance opening = layer(kUnboundedClip);
    // On a layer record params.z is the width of the blur. With sigma 8 three widths are 24
    // pixels, so the blur spans 24 to 104 and stays inside the 128 pixel frame.
    opening.params.z = c.sigma;
    const std::vector<Instance> records = {
        opening, record(0.0f, {kAt, kAt, kSquare, kSquare}, rgb(1, 1, 1)), scope_end()};
    const std::vector<std::uint8_t> pixels =
        draw_gpu(*gpu, *renderer, records, kSide, kSide, {0, 0, 0, 1});
    double largest = 0.0;
    double sum = 0.0;
    double expected_sum = 0.0;
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = 0; x < kSide; ++x) {
        const double want = 255.0 * blurred_step(kAt, kAt + kSquare, x, c.sigma) *
                            blurred_step(kAt, kAt + kSquare, y, c.sigma);
        // The byte at offset 2 is red in BGRA. The square is white on black, so one channel is
        // enough.
        const double got = pixels[(std::size_t{y} * kSide + x) * 4 + 2];
        largest = std::max(largest, std::fabs(got - want));
        sum += got;
        expected_sum += want;
      }
    }
    EXPECT_LE(largest, c.bound) << "sigma " << c.sigma;
    // The sum catches a blur that gains or loses light overall, which could hide within the bound
    // at each single pixel.
    EXPECT_NEAR(sum / expected_sum, 1.0, 0.005) << "sigma " << c.sigma;
  }
}

// A blur set the device refused leaves blurred layers unblurred, drawn in
// place when nothing else needs their target.
TEST_F(RendererFixture, WithoutTheBlurSetABlurredLayerDrawsItsContentUnblurred) {
  // Slot 2 holds the state of the blur set. It belongs to the shared renderer, so the real state
  // is kept and put back before the reference picture is drawn.
  const LayerSlotState kept = renderer->pipelines.layer_slots[2];
  renderer->pipelines.layer_slots[2] = LayerSlotState::Failed;
  Instance blurred = layer(kUnboundedClip);
  blurred.params.z = 6.0f;
  const Instance red = record(0.0f, {10, 10, 50, 30}, rgb(0.8f, 0.1f, 0.1f));
  const std::vector<Instance> records = {blurred, red, scope_end()};
  Scene scene = named("unblurred", 96, 64);
  // The reference uses the same layer without a blur, since that is what the blurred one should
  // fall back to.
  scene.instances = {layer(kUnboundedClip), red, scope_end()};
  const std::vector<std::uint8_t> gpu_pixels =
      draw_gpu(*gpu, *renderer, records, scene.width, scene.height, kClear);
  EXPECT_EQ(renderer->layers.plan.assignments[0].placement, render::LayerPlacement::Inline);
  renderer->pipelines.layer_slots[2] = kept;
  Pictures unblurred = draw_both(*gpu, *renderer, scene);
  const ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
      gpu_pixels, unblurred.cpu, scene.width, scene.height, scene.instances);
  EXPECT_EQ(comparison.over_bound, 0u) << comparison.report();
}

// Down to no width at all, where the region's border is two pixels from
// the record's edge and the first taps read half a pixel beyond it.
TEST_F(RendererFixture, TopLevelBackdropBlursMatchTheCpu) {
  const auto matches = [&](float width) {
    Scene scene = named("backdrop", 128, 96);
    // Stripes of 8 pixels with gaps between them give the blur strong edges to work on. The
    // frosted record's params.x is the width of its blur.
    for (int i = 0; i < 8; ++i)
      scene.instances.push_back(
          record(0.0f, {float(i) * 16, 0, 8, 96}, rgb(0.9f - 0.1f * i, 0.2f + 0.08f * i, 0.5f)));
    Instance frosted = record(13.0f, {24, 20, 72, 52}, rgb(0, 0, 0, 0.9f));
    frosted.radii = {10, 10, 10, 10};
    frosted.params.x = width;
    scene.instances.push_back(frosted);
    Pictures pictures = draw_both(*gpu, *renderer, scene);
    const ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
        pictures.gpu, pictures.cpu, scene.width, scene.height, scene.instances);
    EXPECT_EQ(comparison.over_bound, 0u) << "width " << width << "\n" << comparison.report();
  };
  for (const float width : {0.0f, 1.0f, 1.58f, 4.53f, 20.0f, 200.0f})
    matches(width);
  // Both stay after the frames above and are reused, which the trims below depend on.
  ASSERT_TRUE(renderer->backdrop.has_value());
  EXPECT_TRUE(renderer->backdrop->pyramid.has_value());
  // A trim keeps the copies and the pyramid a frame just used unless it is
  // full; the next frame makes them again.
  std::vector<std::uint64_t> evicted;
  renderer->trim_layer_targets(false, evicted);
  EXPECT_TRUE(renderer->backdrop->pyramid.has_value());
  renderer->trim_layer_targets(true, evicted);
  EXPECT_FALSE(renderer->backdrop->pyramid.has_value());
  EXPECT_TRUE(renderer->effect_backdrops.empty());
  // Draws once more after the full trim, so the copies and the pyramid have to be made anew and
  // still give the right picture.
  matches(20.0f);
}

// A backdrop inside a layer blurs what the layer holds, never the frame
// below it: beyond the layer's content it reads transparent, so the frame
// shows there as it does without the backdrop.
TEST_F(RendererFixture, ABackdropInsideALayerReadsTransparentBeyondTheLayer) {
  std::vector<Instance> stripes;
  for (int i = 0; i < 16; ++i)
    stripes.push_back(record(0.0f, {float(i) * 8, 0, 4, 96}, rgb(0.9f, 0.1f, 0.1f)));
  const Instance white = record(0.0f, {40, 40, 16, 16}, rgb(1, 1, 1));
  Instance frosted = record(13.0f, {16, 16, 96, 64}, rgb(0, 0, 0, 1));
  frosted.params.x = 4.0f;
  std::vector<Instance> with = stripes;
  // The layer's clip ends at 8 and 120 across, close round the frosted box, and the white square
  // is all the layer holds for the blur to pick up.
  for (const Instance& r : {group(0.8f, {8, 8, 120, 88}), white, frosted, scope_end()})
    with.push_back(r);
  std::vector<Instance> without = with;
  // The last record but one is the frosted box, as the scope end comes last. The two lists differ
  // in nothing else.
  without.erase(without.end() - 2);
  // A frame before leaves red in the effect backdrop all round the
  // layer's region, where the region's copy does not reach.
  const std::vector<Instance> red = {group(0.8f), record(0.0f, {0, 0, 128, 96}, rgb(1, 0, 0)),
                                     frosted, scope_end()};
  (void)draw_gpu(*gpu, *renderer, red, 128, 96, kClear);
  const std::vector<std::uint8_t> frost = draw_gpu(*gpu, *renderer, with, 128, 96, kClear);
  const std::vector<std::uint8_t> plain = draw_gpu(*gpu, *renderer, without, 128, 96, kClear);
  // The blur's reach about the white square: three widths and two pixels.
  const auto near_white = [](int x, int y) { return x >= 26 && x < 70 && y >= 26 && y < 70; };
  int beyond = 0;
  int blurred = 0;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 128; ++x) {
      const std::size_t at = (std::size_t(y) * 128 + std::size_t(x)) * 4;
      int largest = 0;
      for (int c = 0; c < 4; ++c)
        largest = std::max(largest, std::abs(int(frost[at + c]) - int(plain[at + c])));
      if (!near_white(x, y)) beyond = std::max(beyond, largest);
      // Pixels inside the square are left out, so this counts the light that spread past its
      // edges.
      if (near_white(x, y) && (x < 40 || x >= 56 || y < 40 || y >= 56) && largest > 8) ++blurred;
    }
  }
  EXPECT_LE(beyond, 1);
  // The white square's own blur shows around it.
  EXPECT_GT(blurred, 100);
}

// Effect slots call the caller's hook inside their clip: first with the
// pass ended and a copy of what lies behind when the record asks for one,
// then inside the resumed pass; the slot id comes from border.x and
// border.y, each saturating, NaN as 0.
TEST_F(RendererFixture, EffectSlotsCallTheHookWithTheirCopyAndTheirId) {
  struct Call {
    render::EffectPhase phase;
    std::uint32_t id;
    bool copy;
    float value;
  };
  std::vector<Call> calls;
  renderer->effect_hook = [&](const render::EffectCall& call, const render::EffectSlot& slot) {
    // A copy needs the pass ended, so the first phase gets an encoder and the second a render
    // pass. A hook must not expect both at once.
    EXPECT_EQ(call.encoder != nullptr, call.phase == render::EffectPhase::Copied);
    EXPECT_EQ(call.pass != nullptr, call.phase == render::EffectPhase::InPass);
    calls.push_back({call.phase, slot.id, slot.backdrop != nullptr, slot.value});
  };
  // The record has an empty rectangle, so its clip is what marks out the slot's area. params.w is
  // handed to the hook as the slot's value.
  const auto slot = [](float copy, float low, float high, Vec4 clip) {
    Instance r = record(12.0f, {0, 0, 0, 0}, rgb(0, 0, 0, 0));
    r.params.x = copy;
    r.params.w = 0.25f;
    r.border = {low, high, 0, 0};
    r.clip = clip;
    return r;
  };
  struct Case {
    std::string name;
    Instance slot;
    std::vector<Call> calls;
  };
  const float nan = std::nanf("");
  // The id packs two 16-bit halves, with border.x in the lower one: 5 and 2 give 5 + 2 * 65536 =
  // 131077. 70000 stops at 65535 and -3 at 0. A slot clipped out of the target makes no call, not
  // even for its copy.
  const Case cases[] = {
      {"a copy asked for",
       slot(1.0f, 5.0f, 2.0f, {10, 10, 40, 30}),
       {{render::EffectPhase::Copied, 5u | 2u << 16, true, 0.25f},
        {render::EffectPhase::InPass, 5u | 2u << 16, true, 0.25f}}},
      {"no copy",
       slot(0.0f, 7.0f, 0.0f, {10, 10, 40, 30}),
       {{render::EffectPhase::InPass, 7, false, 0.25f}}},
      {"halves saturating",
       slot(0.0f, 70000.0f, -3.0f, {10, 10, 40, 30}),
       {{render::EffectPhase::InPass, 0xFFFF, false, 0.25f}}},
      {"NaN as 0",
       slot(0.0f, nan, 1.0f, {10, 10, 40, 30}),
       {{render::EffectPhase::InPass, 1u << 16, false, 0.25f}}},
      {"a clip outside the target", slot(1.0f, 5.0f, 0.0f, {200, 10, 240, 30}), {}},
  };
  const Instance red = record(0.0f, {0, 0, 96, 64}, rgb(0.8f, 0.1f, 0.1f));
  const std::vector<Instance> plain = {red};
  const std::vector<std::uint8_t> reference = draw_gpu(*gpu, *renderer, plain, 96, 64, kClear);
  for (const Case& c : cases) {
    calls.clear();
    // The red box covers the whole frame, so any trace of the ended and resumed pass would show
    // against the reference.
    const std::vector<Instance> records = {red, c.slot};
    const std::vector<std::uint8_t> drawn = draw_gpu(*gpu, *renderer, records, 96, 64, kClear);
    ASSERT_EQ(calls.size(), c.calls.size()) << c.name;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].phase, c.calls[i].phase) << c.name;
      EXPECT_EQ(calls[i].id, c.calls[i].id) << c.name;
      EXPECT_EQ(calls[i].copy, c.calls[i].copy) << c.name;
      EXPECT_EQ(calls[i].value, c.calls[i].value) << c.name;
    }
    // A hook that draws nothing leaves the frame as it was.
    EXPECT_EQ(drawn, reference) << c.name;
  }
  // The hook refers to locals of this test, and the renderer outlives them. Leaving it set would
  // let a later frame call into dead storage.
  renderer->effect_hook = nullptr;
}

TEST_F(RendererFixture, ABorrowedPassNeverDrawsOutsideItsBaseClip) {
  Scene scene = named("base clip", 96, 64);
  // The layer sets a clip as large as the frame, and the green box comes after it ends. If the
  // scope put back the full frame instead of the base clip, green would spill outside.
  scene.instances = {layer({0, 0, 96, 64}), record(0.0f, {0, 0, 96, 64}, rgb(0.8f, 0.1f, 0.1f)),
                     scope_end(), record(0.0f, {0, 0, 96, 64}, rgb(0.1f, 0.8f, 0.1f))};
  const ScissorRect base{20, 10, 30, 20};
  Pictures pictures = draw_both(*gpu, *renderer, scene, base);
  std::uint64_t outside_painted = 0;
  std::uint64_t inside_green = 0;
  for (std::uint32_t y = 0; y < scene.height; ++y) {
    for (std::uint32_t x = 0; x < scene.width; ++x) {
      const std::uint8_t* p = &pictures.gpu[(std::size_t{y} * scene.width + x) * 4];
      const bool inside =
          x >= base.x && x < base.x + base.width && y >= base.y && y < base.y + base.height;
      // BGRA: the clear is light grey, the boxes red and green.
      const bool green = p[1] > 150 && p[2] < 100;
      const bool red = p[2] > 150 && p[1] < 100;
      if (!inside && (green || red)) ++outside_painted;
      if (inside && green) ++inside_green;
    }
  }
  EXPECT_EQ(outside_painted, 0u);
  // Green is drawn last and covers everything, so all 30 * 20 = 600 pixels of the base clip must
  // be green.
  EXPECT_EQ(inside_green, std::uint64_t{base.width} * base.height);
}

// A damage frame over the frame drawn before: each rectangle is painted
// with its fill, then its records are drawn again, and the picture is the
// one the new records drawn whole make.
TEST_F(RendererFixture, ADamageFramePaintsItsRectanglesAsTheWholeFrameWould) {
  constexpr std::uint32_t kWidth = 64;
  constexpr std::uint32_t kHeight = 48;
  // This box lies outside both damage rectangles, so it has to survive from the frame before.
  const Instance still = record(0.0f, {40, 30, 8, 8}, rgb(0.8f, 0.2f, 0.1f));
  const std::vector<Instance> before = {record(0.0f, {8, 8, 16, 16}, rgb(0.1f, 0.7f, 0.2f)),
                                        still};
  const std::vector<Instance> after = {record(0.0f, {32, 8, 16, 16}, rgb(0.1f, 0.7f, 0.2f)),
                                       still};
  const std::array<float, 4> clear{kClear.x, kClear.y, kClear.z, kClear.w};
  gpu::Texture kept = gpu->device.create_texture(
      {"last frame", kWidth, kHeight, gpu::TextureFormat::Bgra8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  const GpuTarget target{kept.create_view(), kept, kWidth, kHeight};
  prepare(before, kWidth, kHeight);
  gpu::CommandEncoder whole = gpu->device.create_command_encoder("frame");
  renderer->encode_frame(whole, target, clear);
  renderer->finish_frame(gpu->queue, whole);
  // The box's old place and its new one.
  const std::vector<ScissorRect> damage = {{8, 8, 16, 16}, {32, 8, 16, 16}};
  // The fills are staged before the new records are prepared, and both go to the GPU with the same
  // frame. They paint over the box's old place, where the new list draws nothing.
  renderer->write_damage_fills(gpu->device, gpu->queue, damage, clear);
  prepare(after, kWidth, kHeight);
  gpu::CommandEncoder damaged = gpu->device.create_command_encoder("frame");
  renderer->encode_damaged_frame(damaged, target, damage);
  renderer->finish_frame(gpu->queue, damaged);
  const auto bytes = ::testing::read_texture(*gpu, kept);
  const std::vector<std::uint8_t> drawn(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        reinterpret_cast<const std::uint8_t*>(bytes.data()) +
                                            bytes.size());
  // Equality in every byte is asked for, because both pictures come from the same pipelines.
  EXPECT_EQ(drawn, draw_gpu(*gpu, *renderer, after, kWidth, kHeight, kClear));
}

// A cache layer: its keys name the content it keeps.
Instance cache_layer(float key) {
  Instance opening = layer(kUnboundedClip);
  opening.params.w = 1.0f;
  opening.radii = {key, 0, 0, 0};
  opening.uv = {key, 1, 0, 0};
  return opening;
}

// A damage frame over a frame that holds layers renders their targets
// first and composites them inside its rectangles: the picture is the one
// the new records drawn whole make, whether the layer stood still, took a
// moved box inside it or came in with the damage.
TEST_F(RendererFixture, ADamageFrameThroughLayersEqualsTheWholeFrame) {
  constexpr std::uint32_t kWidth = 96;
  constexpr std::uint32_t kHeight = 64;
  const Instance kept_box = record(0.0f, {60, 10, 24, 24}, rgb(0.2f, 0.3f, 0.9f));
  const Instance old_box = record(0.0f, {8, 8, 16, 16}, rgb(0.1f, 0.7f, 0.2f));
  const Instance new_box = record(0.0f, {32, 30, 16, 16}, rgb(0.1f, 0.7f, 0.2f));
  // The rectangles reach two pixels past the boxes: a box at 8 of side 16 gives 6 to 26.
  const ScissorRect old_place{6, 6, 20, 20};
  const ScissorRect new_place{30, 28, 20, 20};
  struct Case {
    std::string name;
    std::vector<Instance> before;
    std::vector<Instance> after;
    std::vector<ScissorRect> damage;
  };
  // In the last case the rectangle from 54 to 70 cuts through the cached box, which spans 60 to
  // 84. The layer must be composited inside the rectangle and left alone beyond it.
  const Case cases[] = {
      {"a steady cache layer, a box moved beside it",
       {cache_layer(3), kept_box, scope_end(), old_box},
       {cache_layer(3), kept_box, scope_end(), new_box},
       {old_place, new_place}},
      {"a box moved inside a half-opaque group",
       {kept_box, group(0.5f), old_box, scope_end()},
       {kept_box, group(0.5f), new_box, scope_end()},
       {old_place, new_place}},
      {"a cache layer that comes in with the damage",
       {old_box},
       {old_box, cache_layer(4), new_box, scope_end()},
       {new_place}},
      {"a rectangle over part of a steady cache layer",
       {cache_layer(5), kept_box, scope_end(), old_box},
       {cache_layer(5), kept_box, scope_end(), old_box,
        record(0.0f, {56, 28, 12, 12}, rgb(0.9f, 0.8f, 0.1f))},
       {{54, 26, 16, 16}}},
  };
  const std::array<float, 4> clear{kClear.x, kClear.y, kClear.z, kClear.w};
  gpu::Texture kept = gpu->device.create_texture(
      {"last frame", kWidth, kHeight, gpu::TextureFormat::Bgra8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  const GpuTarget target{kept.create_view(), kept, kWidth, kHeight};
  for (const Case& c : cases) {
    prepare(c.before, kWidth, kHeight);
    gpu::CommandEncoder whole = gpu->device.create_command_encoder("frame");
    renderer->encode_frame(whole, target, clear);
    renderer->finish_frame(gpu->queue, whole);
    renderer->write_damage_fills(gpu->device, gpu->queue, c.damage, clear);
    prepare(c.after, kWidth, kHeight);
    // An empty reason means that the prepared frame may be drawn through its damage, which is the
    // condition for the call to encode_damaged_frame below.
    EXPECT_EQ(renderer->whole_frame_reason(), "") << c.name;
    gpu::CommandEncoder damaged = gpu->device.create_command_encoder("frame");
    renderer->encode_damaged_frame(damaged, target, c.damage);
    renderer->finish_frame(gpu->queue, damaged);
    const auto bytes = ::testing::read_texture(*gpu, kept);
    const std::vector<std::uint8_t> drawn(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          reinterpret_cast<const std::uint8_t*>(bytes.data()) +
                                              bytes.size());
    EXPECT_EQ(drawn, draw_gpu(*gpu, *renderer, c.after, kWidth, kHeight, kClear)) << c.name;
  }
}

// Only a planned backdrop, or a layer drawn into a target of its own that
// is turned or blurred keeps a prepared frame from being drawn through its
// damage; a layer drawn in place never does.
TEST_F(RendererFixture, APreparedFrameIsDrawnWholeOnlyForItsBackdropsAndReachingLayers) {
  const Instance red = record(0.0f, {10, 10, 40, 30}, rgb(0.8f, 0.1f, 0.1f));
  const auto opened = [](auto&& change) {
    Instance opening = layer(kUnboundedClip);
    change(opening);
    return opening;
  };
  Instance frosted = record(13.0f, {24, 20, 40, 20}, rgb(0, 0, 0, 0.9f));
  frosted.params.x = 4.0f;
  struct Case {
    std::string name;
    std::vector<Instance> records;
    std::string_view reason;
  };
  // Blurred and turned layers spread their content past its own place, so a damage rectangle
  // around a change wouldn't hold all of its effect. A NaN blur counts as no blur, and a layer
  // clipped out of the frame reaches nothing, so both give no reason.
  const Case cases[] = {
      {"plain records", {red}, ""},
      {"a half-opaque group", {group(0.5f), red, scope_end()}, ""},
      {"a cache layer", {cache_layer(9), red, scope_end()}, ""},
      {"an in-place clip", {layer({0, 0, 30, 30}), red, scope_end()}, ""},
      {"a blurred layer", {opened([](Instance& r) { r.params.z = 3.0f; }), red, scope_end()},
       "layer"},
      {"a NaN blur, drawn in place",
       {opened([](Instance& r) { r.params.z = std::nanf(""); }), red, scope_end()},
       ""},
      {"a turned layer",
       {opened([](Instance& r) {
          r.border = {0.0f, 0.3f, 30.0f, 25.0f};
        }),
        red, scope_end()},
       "layer"},
      {"a blurred layer outside the frame",
       {opened([](Instance& r) {
          r.params.z = 3.0f;
          r.clip = {-90, -90, -40, -40};
        }),
        red, scope_end()},
       ""},
      {"a backdrop", {red, frosted}, "backdrop blur"},
  };
  for (const Case& c : cases) {
    prepare(c.records, 96, 64);
    EXPECT_EQ(renderer->whole_frame_reason(), c.reason) << c.name;
    flush();
  }
}

// A damage frame's fills reach the GPU in one staging write into the
// renderer's one fill buffer, four records at most; no rectangle writes
// nothing.
TEST_F(RendererFixture, DamageFillsAreOneWriteOfAtMostFourRecords) {
  const struct {
    const char* name;
    std::size_t rects;
    std::uint64_t bytes;
  } cases[] = {{"two", 2, 256}, {"six", 6, 512}, {"none", 0, 0}};
  for (const auto& c : cases) {
    // Clears the copies of the case before, which would otherwise be counted in this one.
    flush();
    const std::vector<ScissorRect> rects(c.rects, ScissorRect{1, 2, 3, 4});
    renderer->write_damage_fills(gpu->device, gpu->queue, rects, {0.0f, 0.0f, 0.0f, 1.0f});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> writes;
    for (const PendingCopy& copy : renderer->upload.belt->pending_copies())
      if (copy.kind == PendingCopyKind::Buffer && copy.destination_buffer == renderer->damage_fill)
        writes.emplace_back(copy.destination_offset, copy.size);
    using Writes = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    const Writes expected = c.bytes == 0 ? Writes{} : Writes{{0, c.bytes}};
    EXPECT_EQ(writes, expected) << c.name;
  }
  flush();
  // The buffer has room for four records of 128 bytes and isn't resized: six rectangles must be
  // brought down to four to fit.
  EXPECT_EQ(renderer->damage_fill.size(), 512u);
  EXPECT_EQ(renderer->damage_fill.usage(),
            gpu::BufferUsageBit::Vertex | gpu::BufferUsageBit::CopyDst);
}

TEST_F(RendererFixture, DrawRangeRefusesToSplitALayerScope) {
  // The threadsafe style starts the test binary again for the child instead of only forking. A
  // plain fork would copy one thread and leave the GPU driver's other threads behind.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<Instance> records = {layer({0, 0, 10, 10}), boxes(1)[0], scope_end(),
                                         boxes(1)[0]};
  // The child runs the test from its start, so it prepares this frame as well. The range 2 to 4
  // drawn below begins at the scope's end record, without its opening.
  prepare(records);
  EXPECT_DEATH(
      {
        gpu::Texture target =
            gpu->device.create_texture({"window", 64, 48, gpu::TextureFormat::Bgra8Unorm,
                                        gpu::TextureUsageBit::RenderAttachment});
        gpu::CommandEncoder encoder = gpu->device.create_command_encoder("frame");
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"frame", {{target.create_view(), gpu::LoadOp::Clear, {0, 0, 0, 0}}}});
        renderer->draw_range(pass, gpu::TextureFormat::Bgra8Unorm, 2, 4);
      },
      "draw_range must not split a layer scope");
  // The drawing happened in the child process, so the copies staged here are still pending.
  flush();
}

TEST(LayerScopes, MalformedScopesStopTheProgram) {
  std::vector<render::LayerScope> scopes;
  const Instance open = layer(kUnboundedClip);
  const Instance close = scope_end();
  // Two openings with one end leave a scope open, and one opening with two ends closes a scope
  // that isn't there. Both stop the program, as drawing on would apply the wrong clips and
  // targets.
  const std::vector<Instance> unclosed = {open, open, close};
  const std::vector<Instance> unbalanced = {open, close, close};
  EXPECT_DEATH(render::scan_layer_scopes(unclosed, 10, 10, scopes), "unclosed layer scope");
  EXPECT_DEATH(render::scan_layer_scopes(unbalanced, 10, 10, scopes), "unbalanced layer end");
}

TEST(LayerScopes, RegionsGrowWithContentAndHiddenOrEmptyScopesAreCulled) {
  Instance hidden = layer(kUnboundedClip);
  hidden.fill.w = 0.0f;
  const Instance box = record(0.0f, {10, 20, 30, 40}, rgb(1, 1, 1));
  const std::vector<Instance> records = {
      layer({0, 0, 35, 100}), box,        scope_end(), hidden, box, scope_end(),
      layer(kUnboundedClip),  scope_end()};
  std::vector<render::LayerScope> scopes;
  render::scan_layer_scopes(records, 100, 100, scopes);
  ASSERT_EQ(scopes.size(), 3u);
  // The box grows by its softness's reach, then the layer's clip cuts it.
  EXPECT_EQ(scopes[0].bounds, (Vec4{0, 0, 35, 61}));
  EXPECT_EQ(scopes[1].presence, render::LayerPresence::Hidden);
  render::LayerPlan plan;
  // One empty entry per scope: no target is left from an earlier frame that the plan could use
  // again.
  const std::vector<std::optional<render::TargetInfo>> slots(scopes.size());
  render::plan_layers(scopes, {false, render::kKeptCacheBudget, 4096}, {slots, {}, {}}, plan);
  const std::vector<render::LayerAssignment>& assigned = plan.assignments;
  EXPECT_EQ(assigned[0].placement, render::LayerPlacement::Inline);
  EXPECT_EQ(assigned[1].placement, render::LayerPlacement::Culled);
  EXPECT_EQ(assigned[2].placement, render::LayerPlacement::Culled);
  // The first scope answers true here although the plan above draws it in place, so this answer
  // must not be read as the placement.
  EXPECT_TRUE(render::layer_needs_target(scopes[0], nullptr));
  EXPECT_FALSE(render::layer_needs_target(scopes[2], nullptr));
}

TEST(FrameTables, BatchesFollowGlyphPagesAndImages) {
  auto of = [](float kind, float x, float z) {
    Instance r = record(kind, {0, 0, 1, 1}, rgb(1, 1, 1));
    r.params.x = x;
    r.params.z = z;
    return r;
  };
  // Record 3 is a box and stays in the batch of page 1. Record 4 is a glyph with no page and ends
  // that batch, yet record 6, which is the same, joins the batch of image 3. A batch therefore
  // ends when a record needs something other than what is bound.
  const std::vector<Instance> records = {of(0, 0, 0), of(2, 0, 2), of(2, 0, 2), of(0, 0, 0),
                                         of(2, 0, 0), of(7, 3, 0), of(2, 0, 0), of(12, 0, 0)};
  FrameTables tables;
  rebuild_frame_tables(tables, records);
  EXPECT_EQ(tables.batches, (std::vector<DrawBatch>{{0, 1, BatchTexture::Image, 0},
                                                    {1, 4, BatchTexture::GlyphPage, 1},
                                                    {4, 5, BatchTexture::Image, 0},
                                                    {5, 8, BatchTexture::Image, 3}}));
  ASSERT_EQ(tables.effects.size(), 1u);
  // The effect at index 7 also stays inside the last batch; the separate list tells the encoder
  // where to stop for it.
  EXPECT_EQ(tables.effects[0].index, 7u);
  EXPECT_FALSE(tables.has_layer_composites);
}

TEST(FillInstances, OneGlyphRecordPerRequestGrownByATexel) {
  PageFills group;
  group.page = 1;
  // The request covers 7 by 8 texels at (5, 6). One more texel on each side gives (4, 5) and 9 by
  // 10, which leaves room for soft edges.
  group.records.push_back({5, 6, 7, 8, FillParams{0.5f, 2.0f, 11, 12, 0.25f, 0.1f, 3}});
  const std::vector<Instance> made = build_fill_instances(std::span(&group, 1));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].rect, (Vec4{4, 5, 9, 10}));
  // The first two values are the request's corner plus the offsets: 5 + 0.5 and 6 + 2.
  EXPECT_EQ(made[0].radii, (Vec4{5.5f, 8.0f, 0.25f, 1.0f}));
  EXPECT_EQ(made[0].border, (Vec4{11, 12, 0.1f, 3}));
  EXPECT_EQ(made[0].params, (Vec4{0, 2, 0, -1}));
  EXPECT_EQ(made[0].clip, kUnboundedClip);
}

TEST(ZephrelState, DecidesOnceAndReportsOnlyAFailure) {
  struct Case {
    const char* name;
    ZephrelKind before;
    ZephrelOffer offer;
    ZephrelKind after;
    std::vector<ZephrelActionKind> actions;
  };
  // An empty offer is a request. While undecided it asks the caller to attempt a build and leaves
  // the state as it is, and a result or a failure then settles it. Once settled, every further
  // offer is dropped without an action, so a failure is reported once.
  const Case cases[] = {
      {"a request attempts",
       ZephrelKind::Undecided,
       {},
       ZephrelKind::Undecided,
       {ZephrelActionKind::Attempt}},
      {"a result decides",
       ZephrelKind::Undecided,
       {ZephrelOfferKind::Ready, true, {}},
       ZephrelKind::Ready,
       {}},
      {"a failure reports",
       ZephrelKind::Undecided,
       {ZephrelOfferKind::Failure, false, "no"},
       ZephrelKind::Unavailable,
       {ZephrelActionKind::Report}},
      {"ready drops a request", ZephrelKind::Ready, {}, ZephrelKind::Ready, {}},
      {"unavailable drops a result",
       ZephrelKind::Unavailable,
       {ZephrelOfferKind::Ready, false, {}},
       ZephrelKind::Unavailable,
       {}},
  };
  for (const Case& c : cases) {
    ZephrelState state;
    state.kind = c.before;
    std::vector<ZephrelActionKind> kinds;
    // The function changes the state and returns what is left to do, so the decision can be tested
    // without a device.
    for (const ZephrelAction& action : set_zephrel_state(state, c.offer)) {
      kinds.push_back(action.kind);
      if (action.kind == ZephrelActionKind::Report) {
        EXPECT_EQ(action.reason, "no") << c.name;
      }
    }
    EXPECT_EQ(state.kind, c.after) << c.name;
    EXPECT_EQ(kinds, c.actions) << c.name;
  }
}

// With precompiled programs turned off the variant is compiled from its
// text, silently.
TEST_F(RendererFixture, TheOutlineVariantCompilesFromItsTextWhenAskedTo) {
  ::setenv("TARN_DISABLE_DXBC", "1", 1);
  ZephrelState state;
  ::testing::internal::CaptureStderr();
  const std::optional<ZephrelMain> made =
      try_zephrel(gpu->device, gpu::TextureFormat::Bgra8Unorm, state, {});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ::unsetenv("TARN_DISABLE_DXBC");
  // The captured output is taken and the variable unset before this check, so a failure here can't
  // carry over into other tests.
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(made->uber.valid());
  EXPECT_EQ(state.kind, ZephrelKind::Ready);
  EXPECT_TRUE(state.compiled);
  EXPECT_EQ(printed, "");
  // A decided state builds nothing more.
  EXPECT_FALSE(try_zephrel(gpu->device, gpu::TextureFormat::Bgra8Unorm, state, {}).has_value());
  // The shared renderer keeps the program it was built with; the variant made here doesn't touch
  // it.
  EXPECT_EQ(renderer->reported_uber_shader(), "zephrel (precompiled)");
  EXPECT_EQ(renderer->atlas.first_page.usage(),
            gpu::TextureUsageBit::CopyDst | gpu::TextureUsageBit::TextureBinding |
                gpu::TextureUsageBit::CopySrc | gpu::TextureUsageBit::RenderAttachment);
}

// A device without dual-source blending: text that asks for subpixel
// rendering gets one line and draws grayscale, and the text system reads
// status 2. This binary's second renderer, on a device of its own.
TEST(SubpixelText, WithoutDualSourceBlendingTextDrawsGrayscaleWithOneLine) {
  const gpu::Adapter adapter = ::testing::lavapipe_adapter();
  ASSERT_NE(adapter.state(), nullptr);
  const gpu::Features all = adapter.features();
  // Takes the one feature out of what the adapter offers and asks for all the rest, so nothing
  // else can cause the fallback.
  const gpu::Features without(
      all.bits & ~static_cast<std::uint32_t>(gpu::FeatureBit::DualSourceBlending), 0);
  auto device = adapter.request_device({"no dual source", without, std::nullopt});
  ASSERT_TRUE(device.has_value());
  ::testing::fail_on_uncaptured_errors(*device);
  // The status is shared by the whole process and may hold the answer of another renderer. Setting
  // it back first shows that this constructor is what stores the new one.
  gpu_subpixel_status().store(SubpixelStatus::NotYetKnown);
  Renderer renderer(*device, gpu::TextureFormat::Bgra8Unorm);
  EXPECT_EQ(gpu_subpixel_status().load(), SubpixelStatus::NotAllowed);
  GlyphAtlas glyphs;
  glyphs.subpixel_asked = true;
  ::testing::internal::CaptureStderr();
  // Two frames ask for subpixel text, but the expected output has one line, so the failure is
  // remembered and not printed again.
  for (int frame = 0; frame < 2; ++frame) {
    renderer.prepare_frame(*device, device->queue(), glyphs, {}, 16, 16, true);
    renderer.flush_uploads();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: subpixel text can't blend by channel here (the device has no dual-source "
            "blending); it draws grayscale\n");
  EXPECT_EQ(gpu_subpixel_status().load(), SubpixelStatus::NotAllowed);
  EXPECT_EQ(renderer.subpixel.kind, SubpixelKind::Failed);
  EXPECT_FALSE(renderer.upload.subpixel_this_frame);
  // The renderer and the device are destroyed at the end of this test, so the GPU has to be done
  // with their resources first.
  EXPECT_TRUE(::testing::wait_idle(*device));
  gpu_subpixel_status().store(SubpixelStatus::NotYetKnown);
}

}  // namespace
}  // namespace tarn
