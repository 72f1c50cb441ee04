/*
 * Provokes errors on real devices and checks where each one is reported and what it leaves behind.
 * The first test runs a table of misuses against one set of prepared objects, each inside its own
 * validation scope, and looks for a telling word in the popped error. The later tests cover the
 * routing of errors between nested scopes, threads and the uncaptured callback, the silence of a
 * destroyed device, and the lifetime and thread of callbacks. They share one device, except the
 * loss test, which destroys its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/tests/draw_fixture.h"

namespace gpu {
namespace {

using namespace testing_fixture;

// Objects a misuse needs: a copy source and destination whose contents show
// whether a refused command did anything, a target, the quad pipeline.
struct Misuse {
  const ::testing::SharedGpu& gpu;
  Buffer source;
  Buffer destination;
  // Has the Vertex usage alone, so it serves both as a copy source without CopySrc and as a write
  // target without CopyDst.
  Buffer no_copy;
  Texture texture;
  TextureView view;
  QuadPipeline quad;
  BindGroup group;
  Buffer instances;

  explicit Misuse(const ::testing::SharedGpu& g) : gpu(g) {
    const Device& d = gpu.device;
    // 64 floats fill 256 bytes, the size of the destination. 1.0f has nonzero bytes, so a copy
    // that did run would show against the destination's zeros.
    std::vector<float> ones(64, 1.0f);
    source = buffer_with(d, BufferUsageBit::CopySrc | BufferUsageBit::CopyDst, ones);
    destination = d.create_buffer(
        {"destination", 256, BufferUsageBit::CopyDst | BufferUsageBit::MapRead, false});
    no_copy = buffer_with(d, BufferUsageBit::Vertex, ones);
    texture = d.create_texture({"target", 8, 8, TextureFormat::Rgba8Unorm,
                                TextureUsageBit::RenderAttachment | TextureUsageBit::CopyDst |
                                    TextureUsageBit::TextureBinding});
    view = texture.create_view();
    quad = quad_pipeline(d, TextureFormat::Rgba8Unorm);
    Buffer uniform = buffer_with(d, BufferUsageBit::Uniform, std::vector<float>(4, 1.0f));
    group =
        d.create_bind_group({"colour", quad.group_layout, {BindGroupEntry::of_buffer(0, uniform)}});
    instances = buffer_with(d, BufferUsageBit::Vertex, std::vector<float>{-1, -1, 1, 1});
  }

  // Records, finishes and submits in one go, so an error raised at any of these steps falls within
  // the scope the caller has open.
  void copy(std::function<void(CommandEncoder&)> record) const {
    CommandEncoder encoder = gpu.device.create_command_encoder("misuse");
    record(encoder);
    gpu.queue.submit(encoder.finish());
  }

  void in_pass(std::function<void(RenderPass&)> record) const {
    CommandEncoder encoder = gpu.device.create_command_encoder("misuse");
    RenderPass pass = encoder.begin_render_pass({"misuse", {{view, LoadOp::Clear, {0, 0, 0, 0}}}});
    record(pass);
    // The pass has to end before its encoder can finish.
    pass.end();
    gpu.queue.submit(encoder.finish());
  }

  // True while the destination still holds only zeros.
  bool destination_untouched() const {
    // Set only by a successful map, whose callback has to run within the wait below. A failed wait
    // or map returns false, so an unreadable destination fails the check instead of passing for
    // untouched.
    bool mapped = false;
    destination.map_async(MapMode::Read, [&](MapStatus s) { mapped = s == MapStatus::Success; });
    if (!::testing::wait_idle(gpu.device) || !mapped) return false;
    auto bytes = destination.mapped_range();
    bool zero =
        std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
    // The mapped bytes may not be read after this, which is why the result is computed first.
    destination.unmap();
    return zero;
  }
};

struct MisuseCase {
  const char* name;
  std::function<void(Misuse&)> act;
  // A word of the one validation error it raises.
  const char* says;
  // Set for the cases whose refused command names the destination; elsewhere its zeros would prove
  // nothing.
  bool checks_destination = false;
};

// The fixture is shared by all cases, so a refused call must leave the prepared objects usable for
// the next one. Only the destination is made anew each time.
TEST(GpuMisuse, EachRaisesOneValidationErrorInItsScopeAndDoesNothing) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const Device& device = gpu->device;
  const std::vector<MisuseCase> cases = {
      {"copy from a buffer without CopySrc",
       [](Misuse& m) {
         m.copy([&](CommandEncoder& e) {
           e.copy_buffer_to_buffer(m.no_copy, 0, m.destination, 0, 16);
         });
       },
       "CopySrc", true},
      {"copy at an offset not a multiple of 4",
       [](Misuse& m) {
         m.copy([&](CommandEncoder& e) {
           // Size and destination offset are in order, so the source offset of 2 is the one thing
           // to refuse.
           e.copy_buffer_to_buffer(m.source, 2, m.destination, 0, 16);
         });
       },
       "multiple of 4", true},
      {"copy past the destination's end",
       [](Misuse& m) {
         m.copy([&](CommandEncoder& e) {
           // 252 + 8 = 260, four bytes past the 256-byte end, while both numbers are multiples of
           // 4.
           e.copy_buffer_to_buffer(m.source, 0, m.destination, 252, 8);
         });
       },
       "outside", true},
      {"write to a buffer without CopyDst",
       [](Misuse& m) {
         std::array<std::byte, 4> bytes{};
         m.gpu.queue.write_buffer(m.no_copy, 0, bytes);
       },
       "CopyDst"},
      {"rows not a multiple of 256",
       [](Misuse& m) {
         m.copy([&](CommandEncoder& e) {
           // Eight texels of 4 bytes need 32 bytes a row, so 100 is long enough and fails on
           // alignment alone.
           e.copy_buffer_to_texture({m.source, 0, 100}, {m.texture, 0, 0}, {8, 2});
         });
       },
       "256"},
      {"a copy extent outside the texture",
       [](Misuse& m) {
         m.copy([&](CommandEncoder& e) {
           // The row length is valid here; columns 4 to 12 overrun the 8-texel width.
           e.copy_buffer_to_texture({m.source, 0, 256}, {m.texture, 4, 0}, {8, 1});
         });
       },
       "outside texture"},
      {"a uniform entry without the Uniform usage",
       [](Misuse& m) {
         // The source buffer has copy usages only, while the quad's layout wants a uniform buffer
         // at binding 0.
         m.gpu.device.create_bind_group(
             {"bad", m.quad.group_layout, {BindGroupEntry::of_buffer(0, m.source)}});
       },
       "Uniform usage"},
      {"a group missing the layout's binding",
       [](Misuse& m) {
         m.gpu.device.create_bind_group({"bad", m.quad.group_layout, {}});
       },
       "entries"},
      {"a draw without a pipeline", [](Misuse& m) { m.in_pass([](RenderPass& p) { p.draw(4); }); },
       "no pipeline"},
      {"a draw without its bind group",
       [](Misuse& m) {
         m.in_pass([&](RenderPass& p) {
           // Everything but the bind group is set, so the error must name group 0. The next case
           // leaves out the vertex buffer instead.
           p.set_pipeline(m.quad.pipeline);
           p.set_vertex_buffer(0, m.instances);
           p.draw(4);
         });
       },
       "bind group 0"},
      {"a draw without its vertex buffer",
       [](Misuse& m) {
         m.in_pass([&](RenderPass& p) {
           p.set_pipeline(m.quad.pipeline);
           p.set_bind_group(0, m.group);
           p.draw(4);
         });
       },
       "vertex buffer 0"},
      {"a scissor outside the target",
       [](Misuse& m) { m.in_pass([](RenderPass& p) { p.set_scissor_rect(4, 4, 8, 1); }); },
       "outside the 8x8"},
      {"a pipeline of another format than the pass",
       [](Misuse& m) {
         // Making this pipeline is valid. The error comes from setting it in a pass whose target
         // is Rgba8Unorm.
         QuadPipeline other = quad_pipeline(m.gpu.device, TextureFormat::Rgba16Float);
         m.in_pass([&](RenderPass& p) { p.set_pipeline(other.pipeline); });
       },
       "formats"},
      {"a texture beyond maxTextureDimension2D",
       [](Misuse& m) {
         // Taken from the device's own limit, so the case holds whatever the adapter allows.
         std::uint32_t too_wide = m.gpu.device.limits().max_texture_dimension_2d + 1;
         m.gpu.device.create_texture(
             {"wide", too_wide, 1, TextureFormat::R8Unorm, TextureUsageBit::CopyDst});
       },
       "maxTextureDimension2D"},
      {"a buffer beyond maxBufferSize",
       [](Misuse& m) {
         // Adding 4 instead of 1 keeps a limit that is a multiple of 4 at such a multiple, leaving
         // the size as the only objection.
         m.gpu.device.create_buffer(
             {"huge", m.gpu.device.limits().max_buffer_size + 4, BufferUsageBit::CopyDst, false});
       },
       "maxBufferSize"},
      {"a mapped buffer in a submission",
       [](Misuse& m) {
         // The last argument maps the buffer at creation, and nothing unmaps it before the
         // submission.
         Buffer mapped = m.gpu.device.create_buffer({"mapped", 16, BufferUsageBit::CopySrc, true});
         m.copy(
             [&](CommandEncoder& e) { e.copy_buffer_to_buffer(mapped, 0, m.destination, 0, 16); });
       },
       "mapped while", true},
      {"a view of an invalid texture",
       [](Misuse& m) {
         Texture invalid;
         // This inner scope swallows the error of the 0x0 texture, so the test's outer scope sees
         // only the one from create_view.
         m.gpu.device.push_error_scope(ErrorFilter::Validation);
         invalid = m.gpu.device.create_texture(
             {"empty", 0, 0, TextureFormat::R8Unorm, TextureUsageBit::CopyDst});
         m.gpu.device.pop_error_scope();
         invalid.create_view();
       },
       "invalid"},
      {"GLSL that does not compile",
       [](Misuse& m) {
         glsl_module(m.gpu.device, ShaderStage::Fragment, "#version 450\nvoid main() { x; }", "fs");
       },
       "create_shader_module"},
      {"a pipeline from words that are not SPIR-V",
       [](Misuse& m) {
         RenderPipelineDescriptor descriptor;
         descriptor.layout = m.quad.layout;
         // The header is followed by an instruction whose upper half, its word count, is zero.
         // Layout, fragment module and target are all valid, so the error has to name this
         // module's label.
         descriptor.vertex.module = m.gpu.device.create_shader_module(
             {"garbage", ShaderStage::Vertex, "vs",
              SpirvSource{{0x07230203, 0x10000, 0, 8, 0, 0x00000001}}});
         descriptor.fragment.module =
             glsl_module(m.gpu.device, ShaderStage::Fragment, kColourFragment, "fs");
         descriptor.targets = {{TextureFormat::Rgba8Unorm, std::nullopt, 0xF}};
         m.gpu.device.create_render_pipeline(descriptor);
       },
       "garbage"},
  };
  // Built before any scope is pushed, so an error in the setup cannot pass for the one a case
  // expects.
  Misuse fixture(*gpu);
  for (const MisuseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new buffer starts as zeros, so no earlier case can affect the check below.
    fixture.destination = device.create_buffer(
        {"destination", 256, BufferUsageBit::CopyDst | BufferUsageBit::MapRead, false});
    device.push_error_scope(ErrorFilter::Validation);
    c.act(fixture);
    std::optional<Error> error = device.pop_error_scope();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->type, ErrorFilter::Validation);
    EXPECT_NE(error->message.find(c.says), std::string::npos) << error->message;
    if (c.checks_destination) {
      EXPECT_TRUE(fixture.destination_untouched());
    }
  }
}

TEST(GpuErrors, ScopesCatchTheirFilterPerThreadAndTheRestIsUncaptured) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const Device& device = gpu->device;
  std::vector<std::string> uncaptured;
  // The callback refers to a local vector, so it must be replaced before the test returns; the
  // last line does that on the shared device.
  device.set_uncaptured_error_callback([&](const Error& e) { uncaptured.push_back(e.message); });
  // A buffer with no usage at all is a validation error.
  auto bad_buffer = [&] { device.create_buffer({"bad", 4, BufferUsage{}, false}); };

  // The inner scope filters for another type, so the error passes through it to the outer one.
  // Scopes pop innermost first.
  device.push_error_scope(ErrorFilter::Validation);
  device.push_error_scope(ErrorFilter::OutOfMemory);
  bad_buffer();
  EXPECT_FALSE(device.pop_error_scope().has_value())
      << "an out-of-memory scope took a validation error";
  std::optional<Error> outer = device.pop_error_scope();
  ASSERT_TRUE(outer.has_value());

  // Scopes belong to the thread that pushed them. The other thread has none, so its error goes to
  // the uncaptured callback, making the count 1.
  device.push_error_scope(ErrorFilter::Validation);
  std::thread other(bad_buffer);
  other.join();
  EXPECT_FALSE(device.pop_error_scope().has_value())
      << "another thread's error reached this thread's scope";
  EXPECT_EQ(uncaptured.size(), 1u);
  // No scope is left open on this thread, so this error is uncaptured too.
  bad_buffer();
  EXPECT_EQ(uncaptured.size(), 2u);
  ::testing::fail_on_uncaptured_errors(device);
}

TEST(GpuLoss, DestroyCallsTheLostCallbackOnceAndLaterCallsAreSilent) {
  gpu::Adapter adapter = ::testing::lavapipe_adapter();
  ASSERT_NE(adapter.state(), nullptr);
  // A device of its own, since destroying the shared one would break the other tests.
  auto device = adapter.request_device({"doomed", {}, std::nullopt});
  ASSERT_TRUE(device.has_value());
  int lost = 0;
  LostReason reason = LostReason::Unknown;
  int uncaptured = 0;
  device->set_device_lost_callback([&](LostReason r, const std::string&) {
    ++lost;
    reason = r;
  });
  device->set_uncaptured_error_callback([&](const Error&) { ++uncaptured; });
  bool map_ran = false;
  Buffer readback = device->create_buffer(
      {"readback", 16, BufferUsageBit::MapRead | BufferUsageBit::CopyDst, false});
  // Still pending when the device is destroyed; its callback must then never run.
  readback.map_async(MapMode::Read, [&](MapStatus) { map_ran = true; });

  device->destroy();
  // The second destroy must not report the loss again.
  device->destroy();
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(reason, LostReason::Destroyed);
  EXPECT_TRUE(device->is_lost());
  EXPECT_EQ(device->poll(PollMode::Wait), std::unexpected(PollFailure::Lost));
  device->push_error_scope(ErrorFilter::Validation);
  // The same call is a validation error on a live device. On a lost one it reaches neither the
  // scope nor the callback, and the handle is merely invalid.
  Buffer after = device->create_buffer({"after", 4, BufferUsage{}, false});
  EXPECT_FALSE(device->pop_error_scope().has_value());
  EXPECT_FALSE(after.valid());
  EXPECT_EQ(uncaptured, 0);
  EXPECT_FALSE(map_ran);
}

TEST(GpuMapping, ADroppedEncoderDropsItsCallbacksUnrunAndWorkDoneRunsInThePoll) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const Device& device = gpu->device;
  // Sets the flag when its last owner goes, which shows when the callback holding it is destroyed.
  struct Witness {
    explicit Witness(bool* d) : dropped(d) {}
    ~Witness() { *dropped = true; }
    bool* dropped;
  };
  bool ran = false;
  bool dropped = false;
  Buffer readback = device.create_buffer(
      {"readback", 16, BufferUsageBit::MapRead | BufferUsageBit::CopyDst, false});
  {
    CommandEncoder encoder = device.create_command_encoder("dropped");
    auto witness = std::make_shared<Witness>(&dropped);
    encoder.map_buffer_on_submit(readback, MapMode::Read,
                                 [&ran, witness](MapStatus) { ran = true; });
    // Leaves the callback's copy as the only owner, so the witness now lives exactly as long as
    // the callback.
    witness.reset();
    EXPECT_FALSE(dropped);
  }
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(ran);
  // The map was tied to a submission that never came, so the buffer was never left pending.
  EXPECT_EQ(readback.map_state(), MapState::Unmapped);

  // A default id matches no running thread, so the comparison below also fails if the callback
  // never ran.
  std::thread::id done_on;
  gpu->queue.submit(device.create_command_encoder("empty").finish());
  gpu->queue.on_submitted_work_done([&] { done_on = std::this_thread::get_id(); });
  ASSERT_TRUE(::testing::wait_idle(device));
  EXPECT_EQ(done_on, std::this_thread::get_id());
  EXPECT_EQ(device.poll(PollMode::Poll), PollStatus::QueueEmpty);
}

}  // namespace
}  // namespace gpu
