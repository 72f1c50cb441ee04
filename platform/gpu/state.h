#pragma once

// The layer's objects as Vulkan holds them. The handle types are named by
// their structs, as vulkan.h defines them on 64-bit targets, so that this
// header needs no Vulkan header of its own.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"

struct VkInstance_T;
struct VkPhysicalDevice_T;
struct VkDevice_T;
struct VkQueue_T;
struct VkCommandBuffer_T;
struct VkCommandPool_T;
struct VkBuffer_T;
struct VkImage_T;
struct VkImageView_T;
struct VkDeviceMemory_T;
struct VkSampler_T;
struct VkDescriptorSetLayout_T;
struct VkDescriptorPool_T;
struct VkDescriptorSet_T;
struct VkPipelineLayout_T;
struct VkPipeline_T;
struct VkSemaphore_T;
struct VkSurfaceKHR_T;
struct VkSwapchainKHR_T;
struct VkFence_T;

namespace gpu::detail {

struct AdapterState {
  VkPhysicalDevice_T* physical = nullptr;
  AdapterInfo info;
  Limits limits;
  Features features;
  std::uint32_t queue_family = 0;
  bool robust_image_access = false;
  bool timestamps = false;
  // VK_KHR_swapchain, and its mutable-format images for a twin view.
  bool swapchain = false;
  bool mutable_swapchain = false;
  // VK_KHR_incremental_present: a present may name what changed.
  bool incremental_present = false;
};

// A surface and, once configured, its swap chain on one device.
struct SurfaceState {
  ~SurfaceState();
  // Waits for the device and drops the swap chain with its images.
  void drop_swap_chain();

  VkSurfaceKHR_T* surface = nullptr;
  std::shared_ptr<DeviceState> device;
  VkSwapchainKHR_T* swap_chain = nullptr;
  std::vector<std::shared_ptr<TextureState>> images;
  // Whether each image was presented once (else it has no contents yet).
  std::vector<bool> presented;
  // One per image: the present waits for the frame's submission on it.
  std::vector<VkSemaphore_T*> ready;
  VkFence_T* acquired_fence = nullptr;
  std::optional<std::uint32_t> acquired;
};

// The layer's Vulkan instance, or null when the loader made none.
VkInstance_T* vulkan_instance();
// Whether the instance has the X11 surface extensions.
bool has_xlib_surfaces();
bool has_device_extension(VkPhysicalDevice_T* physical, const char* name);

struct BufferState;
struct TextureState;

struct PendingMap {
  std::shared_ptr<BufferState> buffer;
  MapMode mode = MapMode::Read;
  // Completes once this submission value is reached.
  std::uint64_t after = 0;
  MapCallback callback;
  // Set when the request was refused: the callback hears it at the poll.
  MapStatus refused = MapStatus::Success;
};

struct PendingDone {
  std::uint64_t after = 0;
  DoneCallback callback;
};

struct EncoderState;

struct Submission {
  std::uint64_t value = 0;
  std::vector<std::shared_ptr<EncoderState>> encoders;
};

// A frame's encoders come and go at the frame's pace: a device keeps this
// many finished ones for the next.
inline constexpr std::size_t kSpareEncoders = 4;

// A finished encoder's command pool, reset, with its one command buffer
// and the capacity of its hold lists: the next encoder starts from it.
struct SpareEncoder {
  VkCommandPool_T* pool = nullptr;
  VkCommandBuffer_T* commands = nullptr;
  std::vector<std::shared_ptr<BufferState>> buffers;
  std::vector<std::shared_ptr<void>> keep;
};

struct Scope {
  ErrorFilter filter = ErrorFilter::Validation;
  std::optional<Error> error;
};

struct DeviceState : std::enable_shared_from_this<DeviceState> {
  ~DeviceState();

  std::shared_ptr<AdapterState> adapter;
  VkDevice_T* device = nullptr;
  VkQueue_T* queue = nullptr;
  VkSemaphore_T* timeline = nullptr;
  Limits limits;
  Features features;
  std::string label;

  // The queue, what is in flight and what waits for it.
  std::mutex queue_mutex;
  std::uint64_t next_value = 1;
  std::deque<Submission> in_flight;
  std::vector<PendingMap> pending_maps;
  std::vector<PendingDone> pending_done;
  // Texture layouts to set and queue writes, recorded ahead of the next
  // submission.
  std::shared_ptr<EncoderState> queue_writes;

  // Encoders to start from, a few; a lock of their own, since an encoder
  // may end wherever its last holder lets it go.
  std::mutex spare_mutex;
  std::vector<SpareEncoder> spare_encoders;

  std::atomic<bool> lost{false};
  std::mutex error_mutex;
  std::map<std::thread::id, std::vector<Scope>> scopes;
  ErrorCallback uncaptured;
  LostCallback lost_callback;

  void report(ErrorFilter type, std::string message);
  void validation(std::string message) { report(ErrorFilter::Validation, std::move(message)); }
  // A failed Vulkan call: out of memory, loss or internal. True on success.
  bool check(int result, std::string_view what);
  void mark_lost(LostReason reason, const std::string& message);
  // The memory type of `type_bits` with these property flags, or -1.
  int memory_type(std::uint32_t type_bits, std::uint32_t properties) const;
};

struct BufferState {
  ~BufferState();
  std::shared_ptr<DeviceState> device;
  VkBuffer_T* buffer = nullptr;
  VkDeviceMemory_T* memory = nullptr;
  std::byte* host = nullptr;
  std::uint64_t size = 0;
  BufferUsage usage;
  std::string label;
  bool valid = false;
  std::mutex mutex;
  MapState map_state = MapState::Unmapped;
  std::atomic<std::uint64_t> last_use{0};
};

struct TextureState {
  ~TextureState();
  std::shared_ptr<DeviceState> device;
  VkImage_T* image = nullptr;
  VkDeviceMemory_T* memory = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsage usage;
  std::string label;
  bool valid = false;
  // A swap chain's image: the swap chain owns it.
  bool swap_chain_image = false;
};

struct TextureViewState {
  ~TextureViewState();
  std::shared_ptr<TextureState> texture;
  VkImageView_T* view = nullptr;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  bool valid = false;
};

struct SamplerState {
  ~SamplerState();
  std::shared_ptr<DeviceState> device;
  VkSampler_T* sampler = nullptr;
  bool valid = false;
};

struct BindGroupLayoutState {
  ~BindGroupLayoutState();
  std::shared_ptr<DeviceState> device;
  VkDescriptorSetLayout_T* layout = nullptr;
  std::vector<BindGroupLayoutEntry> entries;
  std::string label;
  bool valid = false;
};

struct BindGroupState {
  ~BindGroupState();
  std::shared_ptr<DeviceState> device;
  std::shared_ptr<BindGroupLayoutState> layout;
  VkDescriptorPool_T* pool = nullptr;
  VkDescriptorSet_T* set = nullptr;
  std::vector<std::shared_ptr<BufferState>> buffers;
  std::vector<std::shared_ptr<TextureViewState>> views;
  std::vector<std::shared_ptr<SamplerState>> samplers;
  std::string label;
  bool valid = false;
};

struct PipelineLayoutState {
  ~PipelineLayoutState();
  std::shared_ptr<DeviceState> device;
  VkPipelineLayout_T* layout = nullptr;
  std::vector<std::shared_ptr<BindGroupLayoutState>> groups;
  std::string label;
  bool valid = false;
};

struct ShaderModuleState {
  std::shared_ptr<DeviceState> device;
  ShaderStage stage = ShaderStage::Vertex;
  std::string entry_point;
  std::string label;
  std::vector<std::uint32_t> words;
  // Compiled here from GLSL: the compiler's output needs no second check.
  bool compiled = false;
  bool valid = false;
};

struct RenderPipelineState {
  ~RenderPipelineState();
  std::shared_ptr<DeviceState> device;
  std::shared_ptr<PipelineLayoutState> layout;
  VkPipeline_T* pipeline = nullptr;
  std::vector<TextureFormat> target_formats;
  std::uint32_t vertex_buffers = 0;
  std::string label;
  bool valid = false;
};

struct MapOnSubmit {
  std::shared_ptr<BufferState> buffer;
  MapMode mode = MapMode::Read;
  MapCallback callback;
};

struct PassState {
  std::shared_ptr<RenderPipelineState> pipeline;
  std::vector<bool> groups;
  std::vector<bool> vertex_buffers;
  std::vector<TextureFormat> formats;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool labelled = false;
};

struct EncoderState {
  ~EncoderState();
  std::shared_ptr<DeviceState> device;
  VkCommandPool_T* pool = nullptr;
  VkCommandBuffer_T* commands = nullptr;
  std::string label;
  bool valid = false;
  bool finished = false;
  bool submitted = false;
  std::optional<PassState> pass;
  // What the commands use, held until the submission completes.
  std::vector<std::shared_ptr<BufferState>> buffers;
  std::vector<std::shared_ptr<void>> keep;
  std::vector<MapOnSubmit> maps;

  // Records a barrier between this command and everything before it.
  void barrier();
  // False, with a validation error, when the encoder can take no command.
  bool open(std::string_view what);
};

// The calling thread's device, which a validation-layer message belongs to.
DeviceState* calling_device();
struct CallingDevice {
  explicit CallingDevice(DeviceState* device);
  ~CallingDevice();
  DeviceState* previous;
};

// VK_EXT_debug_utils, when the instance has it: names and labels for the
// layers and tools that read them.
void load_debug_functions(VkInstance_T* instance);
void name_object(VkDevice_T* device, int type, std::uint64_t handle, const std::string& label);
void begin_label(VkCommandBuffer_T* commands, const std::string& label);
void end_label(VkCommandBuffer_T* commands);
void insert_label(VkCommandBuffer_T* commands, const std::string& label);

// Puts a new texture into the general layout ahead of the next submission.
void queue_layout_init(DeviceState& device, const std::shared_ptr<TextureState>& texture);
// Moves an image between VkImageLayouts ahead of the next submission. Called
// with the queue lock held.
void queue_layout_change_locked(DeviceState& device, const std::shared_ptr<TextureState>& texture,
                                int from, int to);
// Submits the encoders after the queue writes, signalling the timeline and
// `also_signal` (a binary semaphore) when given; false when the queue
// refused. Called with the queue lock held, which it may drop and take again.
bool submit_locked(DeviceState& device, std::vector<std::shared_ptr<EncoderState>> encoders,
                   VkSemaphore_T* also_signal, std::unique_lock<std::mutex>& lock);
// Zeros a buffer the host cannot write, ahead of the next submission.
void queue_zero_fill(DeviceState& device, const std::shared_ptr<BufferState>& buffer);

// The device's own encoder of queue writes and layout settings, made when
// the first is recorded. Called with the queue lock held.
EncoderState* queue_writes(DeviceState& device);

std::shared_ptr<EncoderState> make_encoder(const std::shared_ptr<DeviceState>& device,
                                           const std::string& label);
std::string quoted(const std::string& label);

}  // namespace gpu::detail
