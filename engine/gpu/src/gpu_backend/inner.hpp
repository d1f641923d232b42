#pragma once
// The GPU layer's inner state: the Vulkan objects behind each handle. Only the
// layer itself, its tests and its benchmarks look in here.

#include <vulkan/vulkan.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/gpu_backend/reads.hpp"
#include "engine/gpu/src/gpu_backend/shaders.hpp"

namespace gpu_backend {

struct InstanceShared {
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  bool debug_utils = false;
  bool window = false;
  bool validation = false;
  ~InstanceShared();
};

// A staging chunk of host-visible memory for queue writes.
struct Chunk {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::byte* host = nullptr;
  VkDeviceSize size = 0;
};

// Something to do once the card has reached a submission number.
struct Later {
  std::uint64_t value = 0;
  std::function<void()> run;
};

// The longest an end (a surface's, the device's) waits for the card: a
// driver that stalls must not hold the program's end. Past it, what the card
// may still work on is left to the process's end, never let go under it.
inline constexpr std::chrono::seconds CLOSE_BOUND{10};

// The bound in words: "10", "0.5".
std::string seconds_words(std::chrono::nanoseconds bound);

struct DeviceShared {
  std::shared_ptr<InstanceShared> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t family = 0;
  VkPhysicalDeviceMemoryProperties memory{};
  float timestamp_period = 1.0f;
  Features features;
  Limits limits;
  std::string label;
  PFN_vkSetDebugUtilsObjectNameEXT set_name = nullptr;
  bool swapchain = false;

  VkSemaphore timeline = VK_NULL_HANDLE;
  // The last value a submission that the card took signals on `timeline`
  // (queue_mutex held to change it); one it refused counts nothing, so that
  // no wait is ever for a value the card will never reach.
  std::atomic<std::uint64_t> last_submitted{0};
  std::atomic<bool> lost{false};
  std::atomic<bool> refusal_said{false};

  // The ends' bound on their waits (tests shorten it), and whether one gave
  // up waiting: from then on nothing the card may still use is let go.
  std::chrono::milliseconds close_bound = CLOSE_BOUND;
  std::atomic<bool> stalled{false};
  // Tests: stands in for the driver's wait on `timeline` (one that never
  // signals); set before any work is handed to the card.
  std::function<VkResult(std::uint64_t value, std::uint64_t timeout_ns)> wait_for_tests;
  // Tests: stands in for the driver's taking of a submission (one it refuses).
  std::function<VkResult(const VkSubmitInfo2& submit)> submit_for_tests;

  // Submission and the queue's own writes.
  std::mutex queue_mutex;
  VkCommandPool writes_pool = VK_NULL_HANDLE;
  VkCommandBuffer writes = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> writes_keep;
  Chunk chunk;
  VkDeviceSize chunk_used = 0;

  std::mutex pools_mutex;
  std::vector<VkCommandPool> free_pools;
  std::vector<Chunk> free_chunks;

  std::mutex descriptor_mutex;
  std::vector<VkDescriptorPool> descriptor_pools;

  std::mutex later_mutex;
  std::deque<Later> later;

  // The placeholder pipelines dry makings get, made on first need.
  std::once_flag stand_in_once;
  programs::StandIn stand_in;

  // What the device keeps of the pipelines it made, when a cache file is
  // named (pipeline_cache.hpp): Vulkan's cache, the file and the card it is
  // for, the size of the data the file gave or was last given, and every
  // pipeline made, by the key of everything that made it.
  bool keeping = false;
  VkPipelineCache pipeline_cache = VK_NULL_HANDLE;
  std::filesystem::path cache_file;
  VkPhysicalDeviceProperties card{};
  std::size_t cache_size = 0;
  std::mutex kept_mutex;
  std::map<programs::Key, VkPipeline> kept;

  // Set once no Device or Queue handle is left: nothing can submit any more,
  // so work handed to `after_current` runs at once instead of waiting for a
  // poll that will never come.
  std::atomic<bool> orphaned{false};

  ~DeviceShared();
  // The last handle went away. What the device keeps for the card (pending
  // writes, objects awaiting their work, callbacks) holds handles that point
  // back at the device; keeping them would keep the device alive for good,
  // so the pending writes are submitted, the card is waited for, and all of
  // it runs and is let go now.
  void let_go();

  void name(VkObjectType type, std::uint64_t handle, const std::string& text) const;
  // Reports a device error: to the calling thread's innermost error scope
  // for this device, else to the log and the program stops.
  void raise(const std::string& text) const;
  // Runs `run` once the card has finished everything submitted so far.
  void after_current(std::function<void()> run);
  std::uint64_t completed() const;
  // Waits until `timeline` reaches `value`, at most `timeout_ns`.
  VkResult wait_timeline(std::uint64_t value, std::uint64_t timeout_ns) const;
  // Waits, at most `close_bound`, until the card has done everything handed
  // to it so far (a mark submitted behind it all, the window system's own
  // work included); false, and `stalled`, when it has not (queue_mutex not held).
  bool finished_within();
  // Hands one submission to the card (queue_mutex held).
  VkResult submit_one_locked(const VkSubmitInfo2& submit);
  // A submission the card refused: said once per device, the loss noted.
  void refused(VkResult result);
  // The queue's own command buffer, opened when needed (queue_mutex held).
  VkCommandBuffer writes_locked();
  // Room for `size` bytes of staging (queue_mutex held).
  std::pair<Chunk*, VkDeviceSize> stage_locked(VkDeviceSize size);
  std::uint64_t submit_locked(std::span<const VkCommandBuffer> buffers);
  VkCommandPool take_pool();
  void give_pool(VkCommandPool pool);
  std::optional<std::uint32_t> memory_type(std::uint32_t bits, VkMemoryPropertyFlags need,
                                           VkMemoryPropertyFlags want) const;
  Chunk make_chunk(VkDeviceSize size);
  void free_chunk(const Chunk& chunk);
};

enum class MapState : std::uint8_t { unmapped, pending, mapped };

struct BufferInner {
  std::shared_ptr<DeviceShared> device;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::byte* host = nullptr;  // persistently mapped host-visible memory
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  std::string label;
  std::mutex map_mutex;
  MapState map_state = MapState::unmapped;
  std::uint64_t map_offset = 0;
  std::uint64_t map_size = 0;
  // When mapped at creation without host-visible memory: the staging copy.
  std::vector<std::byte> staged;
  ~BufferInner();
  void release();
};

struct TextureInner {
  std::shared_ptr<DeviceShared> device;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;  // none for a surface's pictures
  TextureDescriptor descriptor;
  VkFormat vk_format = VK_FORMAT_UNDEFINED;
  bool surface_image = false;
  ~TextureInner();
};

struct TextureViewInner {
  std::shared_ptr<TextureInner> texture;
  VkImageView view = VK_NULL_HANDLE;     // for attachments (every aspect)
  VkImageView sampled = VK_NULL_HANDLE;  // for bindings (one aspect)
  TextureFormat format = TextureFormat::undefined;
  VkImageAspectFlags aspect = 0;
  std::uint32_t base_mip = 0;
  std::uint32_t base_layer = 0;
  std::uint32_t layer_count = 1;
  ~TextureViewInner();
};

struct SamplerInner {
  std::shared_ptr<DeviceShared> device;
  VkSampler sampler = VK_NULL_HANDLE;
  ~SamplerInner();
};

struct BindGroupLayoutInner {
  std::shared_ptr<DeviceShared> device;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::vector<BindGroupLayoutEntry> entries;
  std::string label;
  ~BindGroupLayoutInner();
};

struct BindGroupInner {
  std::shared_ptr<DeviceShared> device;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> keep;
  ~BindGroupInner();
};

struct PipelineLayoutInner {
  std::shared_ptr<DeviceShared> device;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::vector<BindGroupLayout> groups;
  ~PipelineLayoutInner();
};

struct CompiledStage {
  shaders::Stage stage;
  std::string entry;
  bool carried = false;  // taken from the programs file
  std::vector<std::uint32_t> spirv;
  std::map<std::uint32_t, shaders::ConstantKind> constants;
  programs::Facts facts;
  VkShaderModule module = VK_NULL_HANDLE;  // made on the first use that is not dry
  std::string error;                       // why it does not compile
  programs::Key key = 0;                   // what its words were made of, while the device keeps pipelines
};

// How a stage's look-up in the programs file went, kept so every later
// pipeline of the stage counts as the first did.
struct Lookup {
  enum class Outcome : std::uint8_t { hit, not_held, not_loaded };
  shaders::Stage stage;
  std::string entry;
  Outcome outcome = Outcome::not_held;
  std::string why;                         // the refusal's text
  std::unique_ptr<CompiledStage> carried;  // on a hit
};

struct ShaderModuleInner {
  std::shared_ptr<DeviceShared> device;
  std::string label;
  std::string source;
  std::mutex mutex;
  std::vector<std::unique_ptr<CompiledStage>> stages;  // compiled from the text
  std::vector<Lookup> lookups;
  std::optional<programs::Key> hash;  // the module hash, on first need
  reads::Reads reads;
  // The entry compiled from the text (made into a module unless `dry`), or
  // why it does not compile.
  engine::Result<const CompiledStage*> compiled(shaders::Stage stage, const std::string& entry, bool dry);
  programs::Key module_hash();
  ~ShaderModuleInner();
};

// The device's placeholder pipelines for dry makings, made on first need.
const programs::StandIn& stand_in(DeviceShared& device);

// Loads one stage of a pipeline: from the programs file when the mode holds
// one, the thread is not dry and `carried` is given (counting it there), else
// compiled from the text and handed to the dump.
engine::Result<const CompiledStage*> load_stage(ShaderModuleInner& module, shaders::Stage stage,
                                                const std::string& entry, std::uint32_t* carried);

// What a render and a compute pipeline both hold.
struct PipelineInner {
  std::shared_ptr<DeviceShared> device;
  VkPipeline pipeline = VK_NULL_HANDLE;
  bool stand_in = false;  // the device's placeholder, not this pipeline's own
  bool kept = false;      // the device's, kept for identical asks
  std::shared_ptr<PipelineLayoutInner> layout;
  std::string label;
  ~PipelineInner();
};

struct RenderPipelineInner : PipelineInner {};
struct ComputePipelineInner : PipelineInner {};

struct QuerySetInner {
  std::shared_ptr<DeviceShared> device;
  VkQueryPool pool = VK_NULL_HANDLE;
  QueryType type = QueryType::timestamp;
  std::uint32_t count = 0;
  ~QuerySetInner();
};

constexpr std::uint32_t MAX_GROUPS = 8;

struct EncoderState {
  std::shared_ptr<DeviceShared> device;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> keep;
  std::string label;
  bool finished = false;
  // The open pass.
  bool in_pass = false;
  bool compute = false;
  std::shared_ptr<QuerySetInner> end_query;
  std::uint32_t end_index = 0;
  VkPipelineLayout bound_layout = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
  std::uint32_t pipeline_groups = 0;  // the groups the pipeline's layout has
  std::array<VkDescriptorSet, MAX_GROUPS> sets{};
  std::array<std::vector<std::uint32_t>, MAX_GROUPS> offsets;
  std::uint32_t dirty = 0;
  void* last_pipeline = nullptr;
  void* last_group[MAX_GROUPS] = {};
  void flush_groups();
  ~EncoderState();
};

struct CommandBufferInner {
  std::shared_ptr<EncoderState> state;
};

struct SurfaceInner {
  std::shared_ptr<InstanceShared> instance;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  std::shared_ptr<DeviceShared> device;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  SurfaceConfiguration configuration;
  std::vector<std::shared_ptr<TextureInner>> images;
  VkFence acquired = VK_NULL_HANDLE;
  std::vector<VkSemaphore> ready;  // one per picture, signalled for presenting
  // Showing a picture and taking the next one wait on the window system (a
  // software card's picture is sent whole to it, seconds when it is starved
  // of processor) and, on a software card, on the drawing: both run on the
  // surface's own thread, so the window's thread never waits there and
  // serves its events (its close among them) meanwhile.
  bool drawn_on_host = false;
  struct Job {
    bool present = false;  // show `image` first, else only take the next
    std::uint32_t image = 0;
    std::uint64_t value = 0;  // the submission that finishes it
  };
  struct Taken {
    VkResult result = VK_SUCCESS;
    std::uint32_t image = 0;
  };
  std::optional<engine::channel::Sender<Job>> jobs;
  std::optional<engine::channel::Receiver<Taken>> answers;
  std::optional<std::thread> presenting;
  // The window's side: a job handed over with no answer yet, and the next
  // picture taken and not yet drawn.
  bool busy = false;
  std::optional<Taken> next;
  // Tests: run on the presenting thread just before each picture is shown.
  std::function<void()> before_show;
  // Set once an end gave up waiting for the thread or the card: the
  // swapchain and everything the thread uses stay to the process's end.
  bool given_up = false;
  // The surface's end (its handle's last copy gone): the swapchain, the
  // thread, the fence and the surface let go; false, with all of them left
  // as they are, when the thread or the card did not finish within the
  // device's bound, so that the object must then never be freed.
  bool end();
  // Lets go of the swapchain and its pictures once the thread and the card
  // are done with them; false, keeping them, past the device's bound.
  bool drop_swapchain();
  // Hands the thread a job; it answers with the next picture.
  void hand(Job job);
  // Takes the thread's answer if it came; true while none has.
  bool still_on_its_way();
  // Waits for the thread's answer (tests and a new configuration), at most
  // `bound` when one is given; true once it came.
  bool wait_answer(std::optional<std::chrono::milliseconds> bound = std::nullopt);
  // The presenting thread's work.
  static void serve(SurfaceInner* s, engine::channel::Receiver<Job> jobs, engine::channel::Sender<Taken> answers);
};

// Whatever the commands so far wrote is seen by every later command.
void full_barrier(VkCommandBuffer cmd);

VkFormat vk_format(TextureFormat format);
TextureFormat from_vk_format(VkFormat format);

}  // namespace gpu_backend
