/*
 * Starts Vulkan, picks an adapter, opens its device and follows the work handed to the device's
 * one queue. Accepted submissions signal a timeline semaphore with rising numbers; what the card
 * may still use waits in `later` under such a number until Device::poll finds it reached. Writes
 * gather in a command buffer of their own, fed from staging chunks, and go out ahead of the next
 * submission's buffers. Device and Queue copies share one hold, whose end runs let_go, which waits
 * for the card with a bound before the destructor takes the objects down. Windowless devices may
 * also stay in a process-wide list that an exit handler empties.
 */
#include "engine/gpu/src/gpu_backend.hpp"

// The instance, its adapters and the device: opening the card, submission,
// waiting and error scopes.

// Vulkan's structures are made as `VkX x{VK_STRUCTURE_TYPE_X}` with the
// rest zero, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/pipeline_cache.hpp"
#include "engine/gpu/src/gpu_backend/raster_threads.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"

namespace gpu_backend {

namespace {


// Atomic because Vulkan calls back on whichever thread made the call; the number orders no other
// data, so the relaxed add is enough.
std::atomic<std::uint64_t> validation_count{0};

// The least size of a new staging chunk, 1 MiB; a larger write gets a chunk of its own size.
constexpr VkDeviceSize CHUNK_SIZE = 1 << 20;

VKAPI_ATTR VkBool32 VKAPI_CALL on_validation(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT types,
                                             const VkDebugUtilsMessengerCallbackDataEXT* data,
                                             void*) {
  // A warning of the general kind passes uncounted, while an error counts whatever its kind.
  bool counted = (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) ||
                 (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT);
  if (counted) {
    validation_count.fetch_add(1, std::memory_order_relaxed);
    engine::log::line("gpu", "validation: {}", data && data->pMessage ? data->pMessage : "?");
  }
  // VK_TRUE would make the Vulkan call that raised the message fail; VK_FALSE lets it go on as it
  // would without the messenger.
  return VK_FALSE;
}

// The pointer serves for comparison alone and keeps no device alive. The first error stays in the
// scope and later ones are dropped.
struct ErrorScope {
  const DeviceShared* device;
  std::optional<std::string> error;
};
// Scopes belong to the thread that pushed them: an error raised on another thread does not find
// them. Scopes of several devices share the one stack.
thread_local std::vector<ErrorScope> error_scopes;

// A staging chunk that goes back to the free list when let go.
struct ChunkReturn {
  // A bare pointer, because the lists that hold this object belong to the device itself; a counted
  // one would let the device keep itself alive.
  DeviceShared* device;
  Chunk chunk;
  ChunkReturn(DeviceShared* d, Chunk c) : device(d), chunk(c) {}
  ~ChunkReturn() {
    std::lock_guard lock(device->pools_mutex);
    device->free_chunks.push_back(chunk);
  }
};

// The feature structures of Vulkan 1.0 to 1.3, chained: to ask a card what
// it offers, or to tell it what to turn on. It points into itself, so it
// stays where it is made.
struct FeatureChain {
  VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceFeatures2 all{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  // The outermost structure leads to the other two, so handing Vulkan `all` covers the three. What
  // is not set stays zero, which at device creation means off.
  FeatureChain() {
    v12.pNext = &v13;
    all.pNext = &v12;
  }
  // What the card offers.
  explicit FeatureChain(VkPhysicalDevice physical) : FeatureChain() {
    vkGetPhysicalDeviceFeatures2(physical, &all);
  }
  // A copy's pNext pointers would still lead into the object it was copied from.
  FeatureChain(const FeatureChain&) = delete;
  FeatureChain& operator=(const FeatureChain&) = delete;
};

// The windowless devices held for the whole process while pipelines are
// kept (pipeline_cache.hpp), by the card and what was asked of it, until the
// process ends.
struct Held {
  VkPhysicalDeviceProperties card;
  bool validation = false;
  Features features;
  Limits limits;
  std::shared_ptr<DeviceShared> shared;
  // While this copy of the hold stays in the list, a caller dropping its last Device or Queue does
  // not set off let_go.
  std::shared_ptr<void> hold;

  // Features and limits must be equal, not merely sufficient: asking for less than a held device
  // has opens another one. A lost device serves nobody, so the next request opens a fresh one
  // beside it.
  bool serves(const VkPhysicalDeviceProperties& other, bool checked, const DeviceDescriptor& d) const {
    return card.vendorID == other.vendorID && card.deviceID == other.deviceID &&
           std::memcmp(card.pipelineCacheUUID, other.pipelineCacheUUID, VK_UUID_SIZE) == 0 &&
           std::strcmp(card.deviceName, other.deviceName) == 0 && validation == checked &&
           features == d.required_features && limits == d.required_limits && !shared->lost;
  }
};
std::mutex held_mutex;
std::vector<Held>& held() {
  // Made on first use and not deleted, so the destruction of statics at exit cannot take the list
  // away before end_held has run.
  static auto* all = new std::vector<Held>;
  return *all;
}

// The held devices end with the process: each one's cache is written, and
// the process's hold on it let go, so that a device nothing else holds ends
// as any device does (the card's layers then free what they keep for it
// before the leak check of the sanitizer build).
void end_held() {
  // The list is swapped out under the lock, while the saving and the ending of the devices, which
  // may wait for the card, happen after the lock is released.
  std::vector<Held> ending;
  {
    std::lock_guard lock(held_mutex);
    ending.swap(held());
  }
  for (const Held& h : ending) {
    if (engine::Status saved = pipeline_cache::save(*h.shared); !saved)
      engine::log::line("gpu", "the pipeline cache was not kept: {}", saved.error());
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool LEAKS_CHECKED = true;
#else
constexpr bool LEAKS_CHECKED = false;
#endif

// In the sanitizer build every library loaded once an instance is made (the
// card's driver, the compiler library it loads, the layers) stays loaded
// until the process ends: the leak check at exit then names the library an
// allocation was made in, as the suppressions file does, where a driver let
// go with its last instance would be an unknown module.
void keep_loaded() {
  if (!LEAKS_CHECKED) return;
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        // The main program is listed with an empty name and is passed over; returning 0 carries
        // the walk on to the next library.
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  // Opened again only to be marked: the handles are never closed.
  for (const std::string& name : names) (void)dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

std::uint64_t validation_messages() { return validation_count.load(); }

// ---- Instance ---------------------------------------------------------------

InstanceShared::~InstanceShared() {
  // The messenger is a child of the instance and has to go first. Its destroy call belongs to an
  // extension, so it is looked up by name.
  if (messenger) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance) vkDestroyInstance(instance, nullptr);
}

engine::Result<Instance> Instance::make(const InstanceDescriptor& descriptor) {
  // The software card counts its raster threads when its adapters are listed.
  raster_threads::set_for(descriptor.window != nullptr);
  const char* env = std::getenv("QM_GPU_VALIDATION");
  // Just the exact text "1" turns validation on; "true" or an unset variable leaves it off.
  bool validation = env && std::string_view(env) == "1";

  std::uint32_t count = 0;
  // Asked twice, as Vulkan's lists are: first for the count, then to fill an array of that size.
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
  auto offered = [&](const char* name) {
    return std::any_of(available.begin(), available.end(),
                       [&](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
  };

  std::vector<const char*> extensions;
  if (descriptor.window) {
    unsigned n = 0;
    // SDL names the surface extensions the window's platform needs, again the count first and the
    // names after.
    if (!SDL_Vulkan_GetInstanceExtensions(descriptor.window, &n, nullptr))
      return engine::fail("the window gives no Vulkan extensions: {}", SDL_GetError());
    std::vector<const char*> names(n);
    SDL_Vulkan_GetInstanceExtensions(descriptor.window, &n, names.data());
    extensions.insert(extensions.end(), names.begin(), names.begin() + n);
  }
  std::vector<const char*> layers;
  if (validation) {
    std::uint32_t lc = 0;
    vkEnumerateInstanceLayerProperties(&lc, nullptr);
    std::vector<VkLayerProperties> props(lc);
    vkEnumerateInstanceLayerProperties(&lc, props.data());
    bool have = std::any_of(props.begin(), props.end(), [](const auto& p) {
      return std::strcmp(p.layerName, "VK_LAYER_KHRONOS_validation") == 0;
    });
    // Validation that was asked for and cannot be had is a failure, so a run without messages is
    // not mistaken for one that was checked.
    if (!have) return engine::fail("the Vulkan validation layer is not installed");
    layers.push_back("VK_LAYER_KHRONOS_validation");
  }
  // Wanted without validation too, for the object names. With validation it is asked for without
  // consulting the list, which was read with no layer named and so need not show what a layer
  // adds.
  bool debug_utils = validation || offered(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  if (debug_utils) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "quellmoor-vantorel";
  app.pEngineName = "quellmoor-vantorel";
  app.apiVersion = VK_API_VERSION_1_3;

  VkDebugUtilsMessengerCreateInfoEXT messenger_info{
      VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  messenger_info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                   VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  messenger_info.pfnUserCallback = on_validation;

  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  // Chained here, the messenger also hears messages from creating and destroying the instance,
  // when the separate messenger made below does not exist.
  if (validation) info.pNext = &messenger_info;

  auto shared = std::make_shared<InstanceShared>();
  VkResult r = vkCreateInstance(&info, nullptr, &shared->instance);
  if (r != VK_SUCCESS) return engine::fail("Vulkan would not start: {}", vk_text(r));
  keep_loaded();
  shared->debug_utils = debug_utils;
  shared->window = descriptor.window != nullptr;
  shared->validation = validation;
  if (validation) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(shared->instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create) create(shared->instance, &messenger_info, nullptr, &shared->messenger);
  }
  return Instance{shared};
}

engine::Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(shared->instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(shared->instance, &count, devices.data());

  // A lower rank is better. Low power puts the integrated card before the discrete one, any other
  // preference the reverse; virtual cards, software and the rest follow in both cases.
  auto rank = [&](VkPhysicalDeviceType type) {
    bool low = options.power_preference == PowerPreference::low_power;
    switch (type) {
      case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return low ? 1 : 0;
      case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return low ? 0 : 1;
      case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
      case VK_PHYSICAL_DEVICE_TYPE_CPU: return 3;
      default: return 4;
    }
  };

  std::optional<Adapter> best;
  int best_rank = 100;
  for (VkPhysicalDevice physical : devices) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(physical, &props);
    // Checked before the feature chain is built, since that chain holds structures that came with
    // 1.3.
    if (props.apiVersion < VK_API_VERSION_1_3) continue;
    if (options.force_fallback_adapter && props.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU) continue;

    FeatureChain f(physical);
    // request_device turns these four on without looking again, so a card that lacks one must not
    // get past this point.
    if (!f.v13.dynamicRendering || !f.v13.synchronization2 || !f.v12.timelineSemaphore ||
        !f.v13.maintenance4)
      continue;

    std::uint32_t fc = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &fc, nullptr);
    std::vector<VkQueueFamilyProperties> families(fc);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &fc, families.data());
    std::optional<std::uint32_t> family;
    for (std::uint32_t i = 0; i < fc; ++i) {
      // One family has to do both kinds of work, and present to the surface if one is given,
      // because the device is opened with a single queue. The first family that fits is taken.
      VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
      if ((families[i].queueFlags & need) != need) continue;
      if (options.compatible_surface) {
        VkBool32 present = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, options.compatible_surface->inner->surface,
                                             &present);
        if (!present) continue;
      }
      family = i;
      break;
    }
    if (!family) continue;
    int r = rank(props.deviceType);
    // Equal ranks keep the card listed first. Preferring performance, an integrated card (1) gives
    // way to a later discrete one (0), and a second discrete one is passed over.
    if (best && r >= best_rank) continue;

    Adapter a;
    a.instance = shared;
    a.physical = physical;
    a.queue_family = *family;
    a.info.name = props.deviceName;
    switch (props.deviceType) {
      case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: a.info.device_type = DeviceType::discrete_gpu; break;
      case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        a.info.device_type = DeviceType::integrated_gpu;
        break;
      case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: a.info.device_type = DeviceType::virtual_gpu; break;
      case VK_PHYSICAL_DEVICE_TYPE_CPU: a.info.device_type = DeviceType::cpu; break;
      default: a.info.device_type = DeviceType::other; break;
    }
    a.info.driver = fmt::format("{}.{}.{}", VK_API_VERSION_MAJOR(props.apiVersion),
                                VK_API_VERSION_MINOR(props.apiVersion),
                                VK_API_VERSION_PATCH(props.apiVersion));
    // The flag rests on Vulkan's depthClamp, the feature request_device turns on when the flag is
    // asked for.
    a.features.depth_clip_control = f.all.features.depthClamp;
    VkFormatProperties ds;
    vkGetPhysicalDeviceFormatProperties(physical, VK_FORMAT_D32_SFLOAT_S8_UINT, &ds);
    VkFormatFeatureFlags ds_need =
        VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    // Both bits are required: a format that can be attached but not sampled does not count.
    a.features.depth32float_stencil8 = (ds.optimalTilingFeatures & ds_need) == ds_need;
    // Zero valid bits mean that the chosen family cannot write timestamps, whatever the card says
    // in general.
    a.features.timestamp_query =
        props.limits.timestampComputeAndGraphics && families[*family].timestampValidBits > 0;
    // request_device checks against this copy, so a caller who edits `features` changes what is
    // asked for and not what the card is taken to offer.
    a.offered = a.features;

    const VkPhysicalDeviceLimits& l = props.limits;
    Limits& m = a.limits;
    m.max_texture_dimension_1d = l.maxImageDimension1D;
    m.max_texture_dimension_2d = l.maxImageDimension2D;
    m.max_texture_dimension_3d = l.maxImageDimension3D;
    m.max_texture_array_layers = l.maxImageArrayLayers;
    // Held to MAX_GROUPS even where the card could bind more sets.
    m.max_bind_groups = std::min(l.maxBoundDescriptorSets, MAX_GROUPS);
    m.max_dynamic_uniform_buffers_per_pipeline_layout = l.maxDescriptorSetUniformBuffersDynamic;
    m.max_dynamic_storage_buffers_per_pipeline_layout = l.maxDescriptorSetStorageBuffersDynamic;
    m.max_sampled_textures_per_shader_stage = l.maxPerStageDescriptorSampledImages;
    m.max_samplers_per_shader_stage = l.maxPerStageDescriptorSamplers;
    m.max_storage_buffers_per_shader_stage = l.maxPerStageDescriptorStorageBuffers;
    m.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;
    m.max_uniform_buffers_per_shader_stage = l.maxPerStageDescriptorUniformBuffers;
    m.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
    m.max_storage_buffer_binding_size = l.maxStorageBufferRange;
    m.max_vertex_buffers = l.maxVertexInputBindings;
    m.max_vertex_attributes = l.maxVertexInputAttributes;
    m.max_vertex_buffer_array_stride = l.maxVertexInputBindingStride;
    m.min_uniform_buffer_offset_alignment =
        static_cast<std::uint32_t>(l.minUniformBufferOffsetAlignment);
    m.min_storage_buffer_offset_alignment =
        static_cast<std::uint32_t>(l.minStorageBufferOffsetAlignment);
    m.max_color_attachments = l.maxColorAttachments;
    // Vulkan has no budget of bytes per sample: every attachment may hold an
    // rgba16float texel, so the budget is 8 bytes per attachment.
    m.max_color_attachment_bytes_per_sample = 8 * l.maxColorAttachments;
    m.max_compute_workgroup_storage_size = l.maxComputeSharedMemorySize;
    m.max_compute_invocations_per_workgroup = l.maxComputeWorkGroupInvocations;
    m.max_compute_workgroup_size_x = l.maxComputeWorkGroupSize[0];
    m.max_compute_workgroup_size_y = l.maxComputeWorkGroupSize[1];
    m.max_compute_workgroup_size_z = l.maxComputeWorkGroupSize[2];
    // One number stands for three directions, so the smallest is taken: counts of 70000, 65535 and
    // 80000 give 65535.
    m.max_compute_workgroups_per_dimension =
        std::min({l.maxComputeWorkGroupCount[0], l.maxComputeWorkGroupCount[1],
                  l.maxComputeWorkGroupCount[2]});
    best = a;
    best_rank = r;
  }
  if (!best) return engine::fail("no Vulkan 1.3 device with graphics and compute");
  return *best;
}

// ---- Device -----------------------------------------------------------------

engine::Result<std::pair<Device, Queue>> Adapter::request_device(
    const DeviceDescriptor& descriptor) const {
  auto physical_device = static_cast<VkPhysicalDevice>(physical);
  // An instance with a window takes no part in the list of held devices; each of its requests
  // opens a device of its own.
  const bool holding = !instance->window && pipeline_cache::holds_devices();
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(physical_device, &props);
  if (holding) {
    std::lock_guard lock(held_mutex);
    for (const Held& h : held()) {
      // Handing out copies of the held state and its hold gives the caller a device already open,
      // with the pipelines it has gathered.
      if (h.serves(props, instance->validation, descriptor))
        return std::make_pair(Device{h.shared, h.hold}, Queue{h.shared, h.hold});
    }
  }
  const FeatureChain have(physical_device);

  const Features& want = descriptor.required_features;
  // Caught here, the failure names the card and its cause, where vkCreateDevice would answer with
  // a bare error code.
  if ((want.depth_clip_control && !offered.depth_clip_control) ||
      (want.depth32float_stencil8 && !offered.depth32float_stencil8) ||
      (want.timestamp_query && !offered.timestamp_query))
    return engine::fail("a feature asked for is not offered by {}", info.name);

  FeatureChain f;
  // These need no second look, as request_adapter passes over cards without them. The features
  // copied from `have` are extras: turning on one the card lacks would make vkCreateDevice fail.
  f.v13.dynamicRendering = VK_TRUE;
  f.v13.synchronization2 = VK_TRUE;
  f.v13.maintenance4 = VK_TRUE;
  f.v13.robustImageAccess = have.v13.robustImageAccess;
  f.v13.shaderZeroInitializeWorkgroupMemory = have.v13.shaderZeroInitializeWorkgroupMemory;
  f.v12.timelineSemaphore = VK_TRUE;
  f.v12.hostQueryReset = have.v12.hostQueryReset;
  // Out-of-range reads give safe values, as the standard promises.
  VkPhysicalDeviceFeatures& on = f.all.features;
  const VkPhysicalDeviceFeatures& offered_here = have.all.features;
  on.robustBufferAccess = offered_here.robustBufferAccess;
  on.independentBlend = offered_here.independentBlend;
  on.fragmentStoresAndAtomics = offered_here.fragmentStoresAndAtomics;
  on.shaderStorageImageWriteWithoutFormat = offered_here.shaderStorageImageWriteWithoutFormat;
  on.depthClamp = want.depth_clip_control ? VK_TRUE : VK_FALSE;

  std::vector<const char*> extensions;
  bool swapchain = false;
  // A card without the swapchain extension still opens, and the device's `swapchain` flag records
  // the lack.
  if (instance->window) {
    std::uint32_t n = 0;
    vkEnumerateDeviceExtensionProperties(physical_device, nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> props(n);
    vkEnumerateDeviceExtensionProperties(physical_device, nullptr, &n, props.data());
    for (const auto& p : props) {
      if (std::strcmp(p.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0) swapchain = true;
    }
    if (swapchain) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  }

  float priority = 1.0f;
  VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue_info.queueFamilyIndex = queue_family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;

  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  // The 1.0 features travel inside this chain, so pEnabledFeatures stays null; Vulkan does not
  // allow both at once.
  info.pNext = &f.all;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue_info;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();

  // Made before the Vulkan device, so that leaving early in a later step hands what already exists
  // to its destructor.
  auto shared = std::make_shared<DeviceShared>();
  shared->instance = instance;
  shared->physical = physical_device;
  shared->family = queue_family;
  VkResult r = vkCreateDevice(physical_device, &info, nullptr, &shared->device);
  if (r != VK_SUCCESS) return engine::fail("{} would not open: {}", this->info.name, vk_text(r));
  vkGetDeviceQueue(shared->device, queue_family, 0, &shared->queue);
  vkGetPhysicalDeviceMemoryProperties(physical_device, &shared->memory);
  shared->timestamp_period = props.limits.timestampPeriod;
  shared->features = want;
  shared->limits = descriptor.required_limits;
  shared->label = descriptor.label;
  shared->swapchain = swapchain;
  if (instance->debug_utils) {
    shared->set_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
        vkGetDeviceProcAddr(shared->device, "vkSetDebugUtilsObjectNameEXT"));
  }
  pipeline_cache::open(*shared, props, pipeline_cache::named());

  VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  // Starting at 0 lets the value 0 mean that nothing was submitted; the first submission signals
  // 1.
  type.initialValue = 0;
  VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  sem.pNext = &type;
  r = vkCreateSemaphore(shared->device, &sem, nullptr, &shared->timeline);
  if (r != VK_SUCCESS) return engine::fail("{} would not open: {}", this->info.name, vk_text(r));
  shared->name(VK_OBJECT_TYPE_DEVICE, handle_bits(shared->device), descriptor.label);
  // One hold shared by every Device and Queue copy: its end is the end of
  // the handles (see DeviceShared::let_go).
  auto hold = std::shared_ptr<void>(shared.get(), [shared](void*) { shared->let_go(); });
  if (holding) {
    std::lock_guard lock(held_mutex);
    // Registered when the list gets its first device, so a process that holds none runs no exit
    // handler for it.
    if (held().empty()) std::atexit(end_held);
    held().push_back({props, instance->validation, want, descriptor.required_limits, shared, hold});
  }
  return std::make_pair(Device{shared, hold}, Queue{shared, hold});
}

DeviceShared::~DeviceShared() {
  // Null when vkCreateDevice failed, and then nothing below was made either.
  if (!device) {
    return;
  }
  // A card that stalled keeps everything it may still use, the device too.
  if (!finished_within()) return;
  // Everything still waiting runs now: callbacks learn their end, and the
  // objects kept for the card are let go.
  std::deque<Later> rest;
  {
    std::lock_guard lock(later_mutex);
    rest.swap(later);
  }
  // The entries were swapped out first, so they run with later_mutex free.
  for (auto& l : rest) l.run();
  pipeline_cache::close(*this);
  if (writes) vkEndCommandBuffer(writes);
  // Cleared before free_chunks is walked, because each ChunkReturn let go here puts its chunk on
  // that list; the other way round those chunks would be left over.
  writes_keep.clear();
  if (chunk.buffer) free_chunk(chunk);
  for (auto& c : free_chunks) free_chunk(c);
  // Destroying a pool frees the command buffers taken from it, so `writes` needs no freeing of its
  // own.
  if (writes_pool) vkDestroyCommandPool(device, writes_pool, nullptr);
  for (VkCommandPool p : free_pools) vkDestroyCommandPool(device, p, nullptr);
  for (VkDescriptorPool p : descriptor_pools) vkDestroyDescriptorPool(device, p, nullptr);
  if (timeline) vkDestroySemaphore(device, timeline, nullptr);
  if (stand_in.render) vkDestroyPipeline(device, stand_in.render, nullptr);
  if (stand_in.compute) vkDestroyPipeline(device, stand_in.compute, nullptr);
  if (stand_in.layout) vkDestroyPipelineLayout(device, stand_in.layout, nullptr);
  // Last, since everything destroyed above is a child of the device.
  vkDestroyDevice(device, nullptr);
}

void DeviceShared::let_go() {
  // Set before the wait: from here on after_current settles its work directly, as no handle is
  // left whose poll would run a queued entry.
  orphaned.store(true);
  // The pending writes go to the card with the mark.
  if (!finished_within()) {
    engine::log::line("gpu", "{}: the card has not finished its work within {} s: what it works on is left to the "
                      "process's end, its pipelines not kept",
                      label, seconds_words(close_bound));
    return;
  }
  // Repeated until a pass finds the list empty, so an entry added while a batch runs is run too.
  // The lock is not held during the batch.
  for (;;) {
    std::deque<Later> rest;
    {
      std::lock_guard lock(later_mutex);
      rest.swap(later);
    }
    if (rest.empty()) break;
    for (auto& l : rest) l.run();
  }
  if (engine::Status saved = pipeline_cache::save(*this); !saved)
    engine::log::line("gpu", "the pipeline cache was not kept: {}", saved.error());
}

void DeviceShared::name(VkObjectType type, std::uint64_t handle, const std::string& text) const {
  // Names are a help for debugging tools, so a missing extension, an empty text or a null handle
  // passes silently.
  if (!set_name || text.empty() || handle == 0) return;
  VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = text.c_str();
  set_name(device, &info);
}

void DeviceShared::raise(const std::string& text) const {
  // Searched from the innermost scope outwards for one of this device. The error is stored there
  // and the caller goes on; with no such scope on this thread, the process logs the text and
  // aborts.
  for (auto it = error_scopes.rbegin(); it != error_scopes.rend(); ++it) {
    if (it->device == this) {
      if (!it->error) it->error = text;
      return;
    }
  }
  engine::log::line("gpu", "the card: {}", text);
  std::abort();
}

std::string seconds_words(std::chrono::nanoseconds bound) {
  return fmt::format("{:g}", std::chrono::duration<double>(bound).count());
}

// Gives VK_SUCCESS once the counter is at or past the value, at once if it already is, and
// VK_TIMEOUT when the time runs out first.
VkResult DeviceShared::wait_timeline(std::uint64_t value, std::uint64_t timeout_ns) const {
  if (wait_for_tests) return wait_for_tests(value, timeout_ns);
  VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  wait.semaphoreCount = 1;
  wait.pSemaphores = &timeline;
  wait.pValues = &value;
  return vkWaitSemaphores(device, &wait, timeout_ns);
}

bool DeviceShared::finished_within() {
  // The verdict lasts: after let_go has waited in vain, the destructor gets its answer here and
  // does not wait the full bound again.
  if (stalled.load()) return false;
  // Opened only in part: nothing was handed to the card.
  if (!timeline) return true;
  std::uint64_t mark = 0;
  {
    std::lock_guard lock(queue_mutex);
    // A submission with no buffers of its own flushes the pending writes and, signalling after all
    // earlier work on the queue, gives a mark for everything handed over so far.
    mark = submit_locked({});
  }
  const auto bound = std::chrono::duration_cast<std::chrono::nanoseconds>(close_bound).count();
  // Mark 0 means that the card has accepted no work at all, so there is nothing to wait for. Any
  // result but success, a lost device as well as a timeout, marks the card as stalled.
  if (mark == 0 || wait_timeline(mark, static_cast<std::uint64_t>(bound)) == VK_SUCCESS) return true;
  stalled.store(true);
  return false;
}

VkResult DeviceShared::submit_one_locked(const VkSubmitInfo2& submit) {
  if (submit_for_tests) return submit_for_tests(submit);
  // Vulkan wants access to a queue to come from one thread at a time, hence the rule in the name:
  // the caller holds queue_mutex.
  return vkQueueSubmit2(queue, 1, &submit, VK_NULL_HANDLE);
}

void DeviceShared::refused(VkResult result) {
  // Once this is set, poll reports the device as lost and the list of held devices no longer hands
  // it out.
  if (result == VK_ERROR_DEVICE_LOST) lost = true;
  // exchange gives the old value, so of several refusals, even on different threads, one alone
  // writes the line.
  if (!refusal_said.exchange(true)) {
    engine::log::line("gpu", "{}: the card refused work handed to it ({}): that work is not done", label,
                      vk_text(result));
  }
}

std::uint64_t DeviceShared::completed() const {
  std::uint64_t value = 0;
  // When the counter cannot be read the answer is 0, which counts no submission as finished.
  if (vkGetSemaphoreCounterValue(device, timeline, &value) != VK_SUCCESS) return 0;
  return value;
}

void DeviceShared::after_current(std::function<void()> run) {
  if (orphaned.load()) {
    // No handle is left to poll: wait for the card here and run it now.
    // A card that stalled never runs it: what it lets go may still be in use.
    const std::uint64_t target = last_submitted.load();
    const auto bound = std::chrono::duration_cast<std::chrono::nanoseconds>(close_bound).count();
    // With nothing submitted the work runs right away. A card already known to have stalled is not
    // waited for a second time.
    if (target > 0 && (stalled.load() || wait_timeline(target, static_cast<std::uint64_t>(bound)) != VK_SUCCESS)) {
      stalled.store(true);
      return;
    }
    if (run) run();
    return;
  }
  std::lock_guard lock(later_mutex);
  // Tagged with the newest submission: if that is 7, the entry runs in the first poll that finds
  // the counter at 7 or more, when no earlier submission can still use what it lets go.
  later.push_back(Later{last_submitted.load(), std::move(run)});
}

std::optional<std::uint32_t> DeviceShared::memory_type(std::uint32_t bits,
                                                       VkMemoryPropertyFlags need,
                                                       VkMemoryPropertyFlags want) const {
  // `need` must be met and `want` is a wish. If types 0 and 2 meet the need and only 2 the wish, 2
  // is returned; if neither meets the wish, 0 is. Nothing comes back when no allowed type meets
  // the need.
  std::optional<std::uint32_t> fallback;
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if (!(bits & (1u << i))) continue;
    VkMemoryPropertyFlags f = memory.memoryTypes[i].propertyFlags;
    if ((f & need) != need) continue;
    if ((f & want) == want) return i;
    if (!fallback) fallback = i;
  }
  return fallback;
}

Chunk DeviceShared::make_chunk(VkDeviceSize size) {
  Chunk c;
  c.size = size;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  vkCreateBuffer(device, &info, nullptr, &c.buffer);
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device, c.buffer, &req);
  // Host-coherent memory lets the card see what is written through the mapping without a flush.
  // With no further wish, the first type that fits is taken.
  auto type = memory_type(req.memoryTypeBits,
                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type.value_or(0);
  vkAllocateMemory(device, &alloc, nullptr, &c.memory);
  vkBindBufferMemory(device, c.buffer, c.memory, 0);
  void* host = nullptr;
  // Mapped once and left so for the chunk's life; writes go straight through `host`.
  vkMapMemory(device, c.memory, 0, VK_WHOLE_SIZE, 0, &host);
  c.host = static_cast<std::byte*>(host);
  return c;
}

void DeviceShared::free_chunk(const Chunk& c) {
  vkDestroyBuffer(device, c.buffer, nullptr);
  // Freeing the memory also ends its mapping, so no unmap comes before it.
  vkFreeMemory(device, c.memory, nullptr);
}

VkCommandBuffer DeviceShared::writes_locked() {
  if (writes) {
    // Each write waits for the ones before it (a clear, then a copy).
    full_barrier(writes);
    return writes;
  }
  // Each batch of writes gets a pool to itself, which leaves with the submission and comes back
  // once the card is done with it.
  writes_pool = take_pool();
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = writes_pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  vkAllocateCommandBuffers(device, &alloc, &writes);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(writes, &begin);
  // The first write of a batch needs a barrier too: it has to wait for work submitted to the queue
  // earlier, which may still use the same buffers.
  full_barrier(writes);
  return writes;
}

std::pair<Chunk*, VkDeviceSize> DeviceShared::stage_locked(VkDeviceSize size) {
  // Rounded up to a multiple of 16, so each offset given out is one as well: 1 becomes 16, 16
  // stays, 17 becomes 32.
  size = (size + 15) & ~VkDeviceSize(15);
  if (chunk.buffer && chunk_used + size <= chunk.size) {
    VkDeviceSize at = chunk_used;
    chunk_used += size;
    return {&chunk, at};
  }
  // The full chunk may still be read by writes already recorded, so it is kept with them and
  // returns to the free list when they are done.
  if (chunk.buffer) writes_keep.push_back(std::make_shared<ChunkReturn>(this, chunk));
  chunk = Chunk{};
  {
    std::lock_guard lock(pools_mutex);
    for (auto it = free_chunks.begin(); it != free_chunks.end(); ++it) {
      if (it->size >= size) {
        chunk = *it;
        free_chunks.erase(it);
        break;
      }
    }
  }
  // A write of 100 bytes makes a chunk of 1 MiB, one of 3 MiB a chunk of 3 MiB.
  if (!chunk.buffer) chunk = make_chunk(std::max(size, CHUNK_SIZE));
  chunk_used = size;
  // The pointer leads to the member `chunk`, which a later stage_locked or submit_locked may
  // replace, so the caller has to use it before either runs.
  return {&chunk, 0};
}

std::uint64_t DeviceShared::submit_locked(std::span<const VkCommandBuffer> buffers) {
  std::vector<VkCommandBufferSubmitInfo> infos;
  std::vector<std::shared_ptr<void>> keep;
  VkCommandBuffer own = VK_NULL_HANDLE;
  VkCommandPool own_pool = VK_NULL_HANDLE;
  if (writes) {
    vkEndCommandBuffer(writes);
    own = writes;
    own_pool = writes_pool;
    writes = VK_NULL_HANDLE;
    writes_pool = VK_NULL_HANDLE;
    // The writes go first in the list, so the caller's buffers come after the data written for
    // them.
    infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, own, 0});
    keep.swap(writes_keep);
    // The staging chunk in use goes with this submission.
    if (chunk.buffer) {
      keep.push_back(std::make_shared<ChunkReturn>(this, chunk));
      chunk = Chunk{};
      chunk_used = 0;
    }
  }
  for (VkCommandBuffer b : buffers)
    infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, b, 0});
  // Reading the number and storing it later are two steps, which is why queue_mutex has to be held
  // across the whole method.
  std::uint64_t value = last_submitted.load() + 1;
  VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
  signal.semaphore = timeline;
  signal.value = value;
  // The signal waits for all commands of the submission, so a reached number means that its
  // buffers and staging memory are free again.
  signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  submit.commandBufferInfoCount = static_cast<std::uint32_t>(infos.size());
  submit.pCommandBufferInfos = infos.data();
  submit.signalSemaphoreInfoCount = 1;
  submit.pSignalSemaphoreInfos = &signal;
  if (const VkResult r = submit_one_locked(submit); r != VK_SUCCESS) {
    // Not on the card: its buffers are let go after the work before them,
    // and no one waits for a value the card will never reach.
    refused(r);
    // After 7, a refused submission leaves the newest number at 7: its objects wait for 7, and the
    // next attempt uses 8 again, so the sequence has no gap.
    value = last_submitted.load();
  } else {
    last_submitted.store(value);
  }
  if (own || !keep.empty()) {
    std::lock_guard lock(later_mutex);
    // The bare `this` holds because the entry lives in the device's own list. `mutable` is what
    // lets the entry clear `keep` when it runs.
    later.push_back(Later{value, [this, own, pool = own_pool, keep = std::move(keep)]() mutable {
                            keep.clear();
                            if (pool) {
                              // The buffer is freed before the pool is given back, so the next
                              // taker does not find it still allocated there.
                              vkFreeCommandBuffers(device, pool, 1, &own);
                              give_pool(pool);
                            }
                          }});
  }
  return value;
}

VkCommandPool DeviceShared::take_pool() {
  {
    std::lock_guard lock(pools_mutex);
    // Taking the pool off the list makes the caller its sole user, as Vulkan requires of a command
    // pool while it is recorded into.
    if (!free_pools.empty()) {
      VkCommandPool p = free_pools.back();
      free_pools.pop_back();
      return p;
    }
  }
  VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  info.queueFamilyIndex = family;
  VkCommandPool pool = VK_NULL_HANDLE;
  vkCreateCommandPool(device, &info, nullptr, &pool);
  return pool;
}

void DeviceShared::give_pool(VkCommandPool pool) {
  // Reset while no other thread can take it; once on the list, the pool may be picked up at any
  // moment.
  vkResetCommandPool(device, pool, 0);
  std::lock_guard lock(pools_mutex);
  free_pools.push_back(pool);
}

// ---- Device -----------------------------------------------------------------

PollResult Device::poll(Maintain maintain) const {
  PollResult result;
  std::uint64_t target = shared->last_submitted.load();
  if (maintain == Maintain::wait && target > 0) {
    // This form blocks without a bound until the newest submission is done; the other form goes
    // straight to the counter.
    VkResult r = shared->wait_timeline(target, UINT64_MAX);
    if (r == VK_ERROR_DEVICE_LOST) shared->lost = true;
  }
  std::uint64_t done = 0;
  VkResult r = vkGetSemaphoreCounterValue(shared->device, shared->timeline, &done);
  if (r == VK_ERROR_DEVICE_LOST) shared->lost = true;
  // On a lost device the waiting entries stay queued, and the caller gets the error with no entry
  // run.
  if (shared->lost) {
    result.error = "the device was lost";
    return result;
  }
  std::vector<Later> due;
  {
    std::lock_guard lock(shared->later_mutex);
    auto& later = shared->later;
    auto keep = later.begin();
    // Splits the list in one pass and keeps the order on both sides: with the counter at 4,
    // entries tagged 3, 5, 4 leave 5 waiting and run 3, then 4.
    for (auto it = later.begin(); it != later.end(); ++it) {
      if (it->value <= done)
        due.push_back(std::move(*it));
      else
        *keep++ = std::move(*it);
    }
    later.erase(keep, later.end());
  }
  // Run after the lock is released, since an entry may reach after_current, which takes the same
  // mutex.
  for (auto& l : due) l.run();
  // The newest number is read again, because an entry just run may have submitted more work, and
  // then the queue is not empty.
  result.queue_empty = done >= shared->last_submitted.load();
  return result;
}

void Device::push_error_scope() const { error_scopes.push_back(ErrorScope{shared.get(), std::nullopt}); }

std::optional<std::string> Device::pop_error_scope() const {
  // Takes the innermost scope of this device, which need not be the top one when another device
  // has pushed since. No scope and a scope without an error both give an empty answer.
  for (auto it = error_scopes.rbegin(); it != error_scopes.rend(); ++it) {
    if (it->device == shared.get()) {
      auto error = std::move(it->error);
      // A reverse iterator's base points one past its element, so the step to the next one is
      // needed to erase the scope just found and not its neighbour.
      error_scopes.erase(std::next(it).base());
      return error;
    }
  }
  return std::nullopt;
}

Features Device::features() const { return shared->features; }
Limits Device::limits() const { return shared->limits; }
const std::string& Device::label() const { return shared->label; }

}  // namespace gpu_backend
