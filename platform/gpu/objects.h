#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/gpu/types.h"

// The GPU objects, each a shared handle: copying one copies the reference.
// A default handle, or one whose creation failed, is an invalid object:
// using it is a validation error and does nothing.
struct _XDisplay;

namespace gpu {

namespace detail {
struct AdapterState;
struct SurfaceState;
struct DeviceState;
struct BufferState;
struct TextureState;
struct TextureViewState;
struct SamplerState;
struct BindGroupLayoutState;
struct BindGroupState;
struct PipelineLayoutState;
struct ShaderModuleState;
struct RenderPipelineState;
struct EncoderState;
}  // namespace detail

struct RequestAdapterOptions;
struct DeviceDescriptor;
struct BufferDescriptor;
struct TextureDescriptor;
struct SamplerDescriptor;
struct BindGroupLayoutDescriptor;
struct BindGroupDescriptor;
struct PipelineLayoutDescriptor;
struct ShaderModuleDescriptor;
struct RenderPipelineDescriptor;
struct RenderPassDescriptor;
struct BufferLayout;
struct TextureRegion;
struct Extent;

class Device;
class Surface;

using MapCallback = std::move_only_function<void(MapStatus)>;
using DoneCallback = std::move_only_function<void()>;
using ErrorCallback = std::function<void(const Error&)>;
using LostCallback = std::function<void(LostReason, const std::string&)>;

class Adapter {
 public:
  Adapter() = default;
  explicit Adapter(std::shared_ptr<detail::AdapterState> state) : state_(std::move(state)) {}
  const AdapterInfo& info() const;
  const Limits& limits() const;
  Features features() const;
  // "no GPU device: "-free: the caller adds its own words.
  base::Result<Device> request_device(const DeviceDescriptor& descriptor) const;
  bool operator==(const Adapter& other) const { return state_ == other.state_; }
  const detail::AdapterState* state() const { return state_.get(); }

 private:
  std::shared_ptr<detail::AdapterState> state_;
};

// The layer's one Vulkan instance, made on first use and never destroyed: a
// dropped instance leaks inside the driver.
class Instance {
 public:
  static Instance& process();
  // Every adapter, in the driver's order.
  std::vector<Adapter> enumerate_adapters() const;
  // A device of the wanted power preference; a CPU-type device only, and
  // always, when a fallback adapter is asked for.
  base::Result<Adapter> request_adapter(const RequestAdapterOptions& options) const;
  // A surface for an X window, on the layer's own connection to `display`
  // (opened once per name), so the driver's presentation never shares the
  // window system's. The window must outlive the surface. A connection
  // whose server went away is not replaced here, on a thread that cannot
  // know whether a server is up again (prepare_connection does it).
  base::Result<Surface> create_xlib_surface(const std::string& display, std::uint64_t window) const;
  // Called with each connection the layer opens, before it is used, so
  // that the process's watcher of X faults counts it among its own: a
  // server that goes away then never ends the process from inside Xlib.
  using ConnectionWatcher = void (*)(_XDisplay* display);
  static void watch_connections(ConnectionWatcher watcher);
  // Opens the layer's connection to `display` ahead of its first surface.
  // A server that ends while Xlib opens a connection ends the process from
  // inside Xlib, whatever handler is set: a window opens it while it knows
  // its server is up, not when the GPU starts later; a connection whose
  // server went away is replaced here. False when it cannot.
  static bool prepare_connection(const std::string& display);

 private:
  Instance() = default;
};

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::shared_ptr<detail::BufferState> state) : state_(std::move(state)) {}
  bool valid() const;
  std::uint64_t size() const;
  BufferUsage usage() const;
  MapState map_state() const;
  // Completes in Device::poll on the polling thread, once the work
  // submitted before the call that uses the buffer is done.
  void map_async(MapMode mode, MapCallback callback) const;
  // The whole buffer while it is mapped; empty otherwise.
  std::span<std::byte> mapped_range() const;
  void unmap() const;
  const std::shared_ptr<detail::BufferState>& state() const { return state_; }
  bool operator==(const Buffer& other) const { return state_ == other.state_; }

 private:
  std::shared_ptr<detail::BufferState> state_;
};

class TextureView {
 public:
  TextureView() = default;
  explicit TextureView(std::shared_ptr<detail::TextureViewState> state)
      : state_(std::move(state)) {}
  bool valid() const;
  const std::shared_ptr<detail::TextureViewState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::TextureViewState> state_;
};

class Texture {
 public:
  Texture() = default;
  explicit Texture(std::shared_ptr<detail::TextureState> state) : state_(std::move(state)) {}
  bool valid() const;
  std::uint32_t width() const;
  std::uint32_t height() const;
  TextureFormat format() const;
  TextureUsage usage() const;
  // A view of the whole texture, in its own format or in its sRGB or
  // plain twin.
  TextureView create_view(std::optional<TextureFormat> format = std::nullopt) const;
  const std::shared_ptr<detail::TextureState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::TextureState> state_;
};

// A window's surface. Its swap chain and views go before it, and it goes
// before the window.
class Surface {
 public:
  Surface() = default;
  explicit Surface(std::shared_ptr<detail::SurfaceState> state) : state_(std::move(state)) {}
  bool valid() const { return state_ != nullptr; }
  // Whether the adapter's queue presents to this surface.
  bool presents_with(const Adapter& adapter) const;
  // Fails with the driver's words when the surface cannot be asked.
  base::Result<SurfaceCapabilities> capabilities(const Adapter& adapter) const;
  // The plain configuration for the adapter: rendering usage, the first
  // format, FIFO, opaque alpha where offered. None when the adapter cannot
  // present here or the surface offers nothing the layer names.
  std::optional<SurfaceConfiguration> default_configuration(const Adapter& adapter,
                                                            std::uint32_t width,
                                                            std::uint32_t height) const;
  // Makes the swap chain on the device (in place of one made before, once
  // the device is idle). Failures reach the device's error scopes.
  void configure(const Device& device, const SurfaceConfiguration& configuration) const;
  void unconfigure() const;
  // The next texture, waiting at most `limit`: it is drawn in the general
  // layout and stays the surface's until `present`.
  struct Acquired {
    Texture texture;
    SurfaceStatus status = SurfaceStatus::Other;
  };
  Acquired get_current_texture(std::chrono::nanoseconds limit) const;
  // A rectangle of the texture that changed since the one presented
  // before, in pixels.
  struct DirtyRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  // Submits what the queue holds and presents the acquired texture. With
  // `dirty` the presentation engine may copy only those rectangles, where
  // the device takes them (VK_KHR_incremental_present); else all of it.
  SurfaceStatus present(std::span<const DirtyRect> dirty = {}) const;
  // Whether a present passes its rectangles on.
  [[nodiscard]] bool presents_incrementally() const;
  const std::shared_ptr<detail::SurfaceState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::SurfaceState> state_;
};

class Sampler {
 public:
  Sampler() = default;
  explicit Sampler(std::shared_ptr<detail::SamplerState> state) : state_(std::move(state)) {}
  const std::shared_ptr<detail::SamplerState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::SamplerState> state_;
};

class BindGroupLayout {
 public:
  BindGroupLayout() = default;
  explicit BindGroupLayout(std::shared_ptr<detail::BindGroupLayoutState> state)
      : state_(std::move(state)) {}
  const std::shared_ptr<detail::BindGroupLayoutState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::BindGroupLayoutState> state_;
};

class BindGroup {
 public:
  BindGroup() = default;
  explicit BindGroup(std::shared_ptr<detail::BindGroupState> state) : state_(std::move(state)) {}
  bool valid() const;
  const std::shared_ptr<detail::BindGroupState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::BindGroupState> state_;
};

class PipelineLayout {
 public:
  PipelineLayout() = default;
  explicit PipelineLayout(std::shared_ptr<detail::PipelineLayoutState> state)
      : state_(std::move(state)) {}
  const std::shared_ptr<detail::PipelineLayoutState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::PipelineLayoutState> state_;
};

class ShaderModule {
 public:
  ShaderModule() = default;
  explicit ShaderModule(std::shared_ptr<detail::ShaderModuleState> state)
      : state_(std::move(state)) {}
  bool valid() const;
  // The module's SPIR-V: as given, or as compiled from its GLSL.
  std::span<const std::uint32_t> spirv() const;
  const std::shared_ptr<detail::ShaderModuleState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::ShaderModuleState> state_;
};

class RenderPipeline {
 public:
  RenderPipeline() = default;
  explicit RenderPipeline(std::shared_ptr<detail::RenderPipelineState> state)
      : state_(std::move(state)) {}
  bool valid() const;
  const std::shared_ptr<detail::RenderPipelineState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::RenderPipelineState> state_;
};

// Finished commands; submitted once.
class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::shared_ptr<detail::EncoderState> state) : state_(std::move(state)) {}
  const std::shared_ptr<detail::EncoderState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::EncoderState> state_;
};

// Commands of one pass, recorded into its encoder; the encoder takes no
// other command until `end`.
class RenderPass {
 public:
  RenderPass() = default;
  explicit RenderPass(std::shared_ptr<detail::EncoderState> state) : state_(std::move(state)) {}
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height);
  // Pixels from the target's top-left corner, as the pass's own viewport.
  void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
            std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0);
  void end();

 private:
  std::shared_ptr<detail::EncoderState> state_;
};

// Records at once; a dropped encoder that was never submitted drops its
// callbacks unrun.
class CommandEncoder {
 public:
  CommandEncoder() = default;
  explicit CommandEncoder(std::shared_ptr<detail::EncoderState> state) : state_(std::move(state)) {}
  RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                             const Buffer& destination, std::uint64_t destination_offset,
                             std::uint64_t size);
  void copy_buffer_to_texture(const BufferLayout& source, const TextureRegion& destination,
                              const Extent& extent);
  // Texels of one texture into another of the same format, mip 0.
  void copy_texture_to_texture(const TextureRegion& source, const TextureRegion& destination,
                               const Extent& extent);
  void copy_texture_to_buffer(const TextureRegion& source, const BufferLayout& destination,
                              const Extent& extent);
  // Maps the whole buffer once this encoder's commands completed; the
  // callback runs in Device::poll.
  void map_buffer_on_submit(const Buffer& buffer, MapMode mode, MapCallback callback);
  void push_debug_group(const std::string& label);
  void pop_debug_group();
  void insert_debug_marker(const std::string& label);
  CommandBuffer finish();

 private:
  std::shared_ptr<detail::EncoderState> state_;
};

class Queue {
 public:
  Queue() = default;
  explicit Queue(std::shared_ptr<detail::DeviceState> state) : state_(std::move(state)) {}
  void submit(std::span<const CommandBuffer> buffers) const;
  void submit(const CommandBuffer& buffer) const { submit(std::span(&buffer, 1)); }
  void write_buffer(const Buffer& buffer, std::uint64_t offset,
                    std::span<const std::byte> bytes) const;
  // Runs in Device::poll once everything submitted so far is done.
  void on_submitted_work_done(DoneCallback callback) const;

 private:
  std::shared_ptr<detail::DeviceState> state_;
};

class Device {
 public:
  Device() = default;
  explicit Device(std::shared_ptr<detail::DeviceState> state) : state_(std::move(state)) {}

  Queue queue() const { return Queue(state_); }
  const AdapterInfo& adapter_info() const;
  const Limits& limits() const;
  Features features() const;

  Buffer create_buffer(const BufferDescriptor& descriptor) const;
  Texture create_texture(const TextureDescriptor& descriptor) const;
  Sampler create_sampler(const SamplerDescriptor& descriptor) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
  // GLSL is compiled at once; SPIR-V is checked when a pipeline is made
  // from it, inside the caller's scopes.
  ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  CommandEncoder create_command_encoder(const std::string& label) const;

  // Per thread: the innermost scope of the error's filter takes it (the
  // first error a scope meets is the one it keeps).
  void push_error_scope(ErrorFilter filter) const;
  std::optional<Error> pop_error_scope() const;
  void set_uncaptured_error_callback(ErrorCallback callback) const;
  // Called once, on loss or destroy; later calls do and report nothing.
  void set_device_lost_callback(LostCallback callback) const;

  // Completes finished work: map callbacks, work-done callbacks, the end of
  // what submissions held. Wait waits for everything submitted, at most
  // `limit`.
  std::expected<PollStatus, PollFailure> poll(
      PollMode mode, std::chrono::nanoseconds limit = std::chrono::seconds(10)) const;
  // Marks the device lost and lets go of the work it still holds, which
  // holds the device in turn: also for a device already lost, whose work
  // never completes.
  void destroy() const;
  bool is_lost() const;
  bool valid() const { return state_ != nullptr; }
  const std::shared_ptr<detail::DeviceState>& state() const { return state_; }
  bool operator==(const Device& other) const { return state_ == other.state_; }

 private:
  std::shared_ptr<detail::DeviceState> state_;
};

}  // namespace gpu
