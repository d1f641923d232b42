// Surfaces: a window's swapchain and showing its pictures.

// Vulkan's structures are made as `VkX x{VK_STRUCTURE_TYPE_X}` with the
// rest zero, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"

namespace gpu_backend {

// ---- Surfaces ---------------------------------------------------------------

namespace {

// Surfaces whose end gave up waiting: kept, never freed, while their thread
// or the card may still use them.
std::mutex left_mutex;
// Allocated with new and never deleted, so no static destructor runs at exit while a thread or the
// card still uses an entry. Callers hold left_mutex while they touch the list.
std::vector<SurfaceInner*>& left_behind() {
  static auto* left = new std::vector<SurfaceInner*>;
  return *left;
}

}  // namespace

// The shared pointer's deleter, not a destructor, takes the surface down: it runs end() and frees
// the memory only when that says everything was let go. When SDL refuses the window, the half-made
// inner goes the same way; with no device and no surface set, end() has nothing to wait for and
// returns true.
engine::Result<Surface> Instance::create_surface(SDL_Window* window) const {
  std::shared_ptr<SurfaceInner> inner(new SurfaceInner, [](SurfaceInner* s) {
    if (s->end()) {
      delete s;
      return;
    }
    std::lock_guard lock(left_mutex);
    left_behind().push_back(s);
  });
  // Set before the surface is made, because end() destroys the surface through this instance,
  // which therefore has to live at least as long.
  inner->instance = shared;
  if (!SDL_Vulkan_CreateSurface(window, shared->instance, &inner->surface))
    return engine::fail("the window gives no Vulkan surface: {}", SDL_GetError());
  return Surface{inner};
}

// Takes down what configure built, in the order wait for the thread, wait for the card, destroy.
// True means nothing of the swapchain is left, which also holds for a surface never configured.
// False means everything was left standing, so the caller must neither build a new swapchain nor
// free the surface.
bool SurfaceInner::drop_swapchain() {
  if (!device) return true;
  // Giving up is final: a later call answers at once and does not wait out the bound a second
  // time.
  if (given_up) return false;
  // The thread may be using the swapchain: it is done first, then the card
  // with every picture of it. A driver that stalls (a value it never
  // signals) holds neither wait past the bound.
  if (!wait_answer(device->close_bound) || !device->finished_within()) {
    // The card's work may still use the pictures: the device's own end
    // then waits no more and lets go of nothing either.
    given_up = true;
    device->stalled.store(true);
    engine::log::line("gpu", "the window's last picture not finished by the card within {} s: the window's pictures "
                      "are left to the process's end",
                      seconds_words(device->close_bound));
    return false;
  }
  // The picture taken ahead is only an index into images, so it must go before the images it
  // points at do.
  next.reset();
  images.clear();
  for (VkSemaphore s : ready) vkDestroySemaphore(device->device, s, nullptr);
  ready.clear();
  if (swapchain) vkDestroySwapchainKHR(device->device, swapchain, nullptr);
  swapchain = VK_NULL_HANDLE;
  return true;
}

// Ends the surface for good. A false answer comes before anything is touched, so the thread, the
// fence and the surface all stay valid for whoever still uses them. After a true answer the
// handles are null and the owner may delete the object.
bool SurfaceInner::end() {
  if (!drop_swapchain()) return false;
  jobs.reset();  // the thread's end
  // Dropping the only job sender makes serve's recv come back empty, which ends its loop. Joining
  // before that would wait for ever on a thread that is itself waiting for a job.
  if (presenting && presenting->joinable()) presenting->join();
  // Destroyed after the join because serve waits on this fence and resets it.
  if (acquired && device) vkDestroyFence(device->device, acquired, nullptr);
  acquired = VK_NULL_HANDLE;
  // Vulkan wants a surface's swapchains destroyed before the surface; drop_swapchain above has
  // seen to that.
  if (surface) vkDestroySurfaceKHR(instance->instance, surface, nullptr);
  surface = VK_NULL_HANDLE;
  return true;
}

// Lists what this adapter can show on the surface, in the driver's order. Formats and present
// modes the layer has no name for are left out, so either list may be shorter than the driver's
// own.
SurfaceCapabilities Surface::get_capabilities(const Adapter& adapter) const {
  SurfaceCapabilities caps;
  auto physical = static_cast<VkPhysicalDevice>(adapter.physical);
  std::uint32_t n = 0;
  // The usual Vulkan pair of calls: the first, with no array, gives the count, and the second
  // fills a vector of that size.
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, inner->surface, &n, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(n);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, inner->surface, &n, formats.data());
  for (const auto& f : formats) {
    TextureFormat t = from_vk_format(f.format);
    // Only this colour space is offered because configure asks for it whatever the format.
    // from_vk_format answers undefined for a format outside the layer's table.
    if (t != TextureFormat::undefined && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
      caps.formats.push_back(t);
  }
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, inner->surface, &n, nullptr);
  std::vector<VkPresentModeKHR> modes(n);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, inner->surface, &n, modes.data());
  for (VkPresentModeKHR m : modes) {
    if (m == VK_PRESENT_MODE_FIFO_KHR) caps.present_modes.push_back(PresentMode::fifo);
    if (m == VK_PRESENT_MODE_FIFO_RELAXED_KHR) caps.present_modes.push_back(PresentMode::fifo_relaxed);
    if (m == VK_PRESENT_MODE_IMMEDIATE_KHR) caps.present_modes.push_back(PresentMode::immediate);
    if (m == VK_PRESENT_MODE_MAILBOX_KHR) caps.present_modes.push_back(PresentMode::mailbox);
  }
  return caps;
}

// Builds the swapchain, or builds it again after a resize or a change of mode. The old one is
// taken down completely first, so pictures handed out earlier no longer belong to the window
// afterwards. On success the first picture is already being fetched by the presenting thread.
engine::Status Surface::configure(const Device& device, const SurfaceConfiguration& configuration) const {
  SurfaceInner& s = *inner;
  if (!device.shared->swapchain) return engine::fail("the device was opened without a window");
  if (!s.drop_swapchain()) {
    return engine::fail("the window's pictures not made again: the card has not finished the last ones");
  }
  // Set only after drop_swapchain, which destroys the old objects through the device they were
  // made on.
  s.device = device.shared;
  s.configuration = configuration;
  VkPhysicalDeviceProperties card;
  vkGetPhysicalDeviceProperties(device.shared->physical, &card);
  // A processor acting as the card makes serve wait for the drawing before it takes the queue to
  // present.
  s.drawn_on_host = card.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  VkDevice d = device.shared->device;
  VkSurfaceCapabilitiesKHR caps;
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device.shared->physical, s.surface, &caps);
  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  info.surface = s.surface;
  // At least three pictures, or more if the surface demands it, but not above its maximum, where 0
  // means no limit. A minimum of 2 with maximum 0 gives 3; minimum 2 with maximum 2 gives 2;
  // minimum 4 with maximum 8 gives 4.
  info.minImageCount = std::max(caps.minImageCount, 3u);
  if (caps.maxImageCount) info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
  info.imageFormat = vk_format(configuration.format);
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  // The wanted size is pulled into the surface's allowed range, so the pictures may differ from
  // the configuration: a width of 5000 with a maximum of 4096 gives 4096. The texture descriptors
  // below carry the clamped size.
  info.imageExtent = {std::clamp(configuration.width, caps.minImageExtent.width, caps.maxImageExtent.width),
                      std::clamp(configuration.height, caps.minImageExtent.height, caps.maxImageExtent.height)};
  info.imageArrayLayers = 1;
  info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (configuration.usage & TextureUsage::COPY_SRC) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (configuration.usage & TextureUsage::TEXTURE_BINDING) info.imageUsage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // Handing back the surface's current transform means the presentation engine turns nothing on
  // the way to the screen.
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  switch (configuration.present_mode) {
    case PresentMode::fifo: info.presentMode = VK_PRESENT_MODE_FIFO_KHR; break;
    case PresentMode::fifo_relaxed: info.presentMode = VK_PRESENT_MODE_FIFO_RELAXED_KHR; break;
    case PresentMode::immediate: info.presentMode = VK_PRESENT_MODE_IMMEDIATE_KHR; break;
    case PresentMode::mailbox: info.presentMode = VK_PRESENT_MODE_MAILBOX_KHR; break;
  }
  info.clipped = VK_TRUE;
  VkResult r = vkCreateSwapchainKHR(d, &info, nullptr, &s.swapchain);
  if (r != VK_SUCCESS) return engine::fail("the window's pictures were not made: {}", vk_text(r));
  std::uint32_t n = 0;
  // The driver may make more pictures than minImageCount asked for, so the count is read back.
  vkGetSwapchainImagesKHR(d, s.swapchain, &n, nullptr);
  std::vector<VkImage> images(n);
  vkGetSwapchainImagesKHR(d, s.swapchain, &n, images.data());
  for (VkImage image : images) {
    auto t = std::make_shared<TextureInner>();
    t->device = device.shared;
    t->image = image;
    // The image comes from the swapchain and goes with it, hence this mark on the texture.
    t->surface_image = true;
    t->vk_format = info.imageFormat;
    t->descriptor = {"surface", {info.imageExtent.width, info.imageExtent.height, 1}, 1, 1,
                     TextureDimension::d2, configuration.format,
                     configuration.usage | TextureUsage::RENDER_ATTACHMENT};
    s.images.push_back(t);
    VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    // One semaphore for each picture, pushed in step with images, so ready[i] belongs to
    // images[i]. SurfaceTexture::present signals it and serve's present waits for it.
    VkSemaphore ready = VK_NULL_HANDLE;
    vkCreateSemaphore(d, &sem, nullptr, &ready);
    s.ready.push_back(ready);
  }
  // The fence outlives a reconfiguration: it is made on the first one and destroyed in end(). It
  // starts unsignalled, as an acquire requires.
  if (!s.acquired) {
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    vkCreateFence(d, &fence, nullptr, &s.acquired);
  }
  s.hand(SurfaceInner::Job{});  // the first picture, taken ahead
  return {};
}

// Hands out the picture taken ahead without waiting for one to come free. While none is there it
// answers with the ON_ITS_WAY error, which means ask again later rather than that something broke.
// Other errors mean the surface is not configured or the acquire failed.
engine::Result<SurfaceTexture> Surface::get_current_texture() const {
  SurfaceInner& s = *inner;
  if (!s.swapchain) return engine::fail("the surface is not configured");
  if (s.still_on_its_way()) return engine::Error{std::string(ON_ITS_WAY)};
  if (!s.next) {
    // None taken ahead (the last one was let go, or taking it failed): one
    // is asked for now and comes at a later refresh.
    s.hand(SurfaceInner::Job{});
    return engine::Error{std::string(ON_ITS_WAY)};
  }
  // The exchange empties next, so the same picture cannot be handed out twice, and after a failed
  // acquire the next call asks for a new one.
  const SurfaceInner::Taken taken = *std::exchange(s.next, std::nullopt);
  const VkResult r = taken.result;
  // A suboptimal picture can still be drawn into and shown, so it is passed on with its flag set.
  // An out-of-date swapchain ends up in the error.
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR)
    return engine::fail("no picture of the window to draw: {}", vk_text(r));
  const std::uint32_t index = taken.image;
  {
    // The layout change is recorded into the device's open batch of writes, which queue_mutex
    // guards. With no starting layout given, to_general takes it as undefined: what the picture
    // showed last time is dropped.
    std::lock_guard lock(s.device->queue_mutex);
    to_general(s.device->writes_locked(), s.images[index]->image, VK_IMAGE_ASPECT_COLOR_BIT);
  }
  SurfaceTexture t;
  t.texture = Texture{s.images[index]};
  t.suboptimal = r == VK_SUBOPTIMAL_KHR;
  t.surface = inner;
  t.image = index;
  return t;
}

// Moves the drawn picture to the layout for showing, submits that together with any open writes,
// and passes the showing itself to the presenting thread. The caller does not wait for the screen
// here. Command buffers are freed later, once the card has passed the submitted value.
void SurfaceTexture::present() {
  SurfaceInner& s = *surface;
  DeviceShared& d = *s.device;
  // Recorded into a pool of its own and before queue_mutex is taken, so the lock is not held while
  // recording.
  VkCommandPool pool = d.take_pool();
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  vkAllocateCommandBuffers(d.device, &alloc, &cmd);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cmd, &begin);
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  // Nothing later in this submission uses the picture, so no stage has to wait here; the ready
  // semaphore carries the order over to the present.
  b.dstStageMask = VK_PIPELINE_STAGE_2_NONE;
  b.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
  b.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = s.images[image]->image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.imageMemoryBarrierCount = 1;
  dep.pImageMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &dep);
  vkEndCommandBuffer(cmd);

  // Held to the end of the method. Reading last_submitted, submitting and storing the new value
  // must be one step, or two threads could signal the same number. later_mutex is taken inside
  // this lock, so taking the two in the opposite order elsewhere could deadlock.
  std::lock_guard lock(d.queue_mutex);
  std::vector<VkCommandBufferSubmitInfo> infos;
  VkCommandBuffer own = VK_NULL_HANDLE;
  VkCommandPool own_pool = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> keep;
  // Open writes go first in the submission, because they can hold uploads and this picture's move
  // to the general layout, both of which must come before the move to the presenting layout.
  // Nulling the handles marks that no batch is open.
  if (d.writes) {
    vkEndCommandBuffer(d.writes);
    own = d.writes;
    own_pool = d.writes_pool;
    d.writes = VK_NULL_HANDLE;
    d.writes_pool = VK_NULL_HANDLE;
    infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, own, 0});
    keep.swap(d.writes_keep);
  }
  infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, cmd, 0});
  // Timeline values rise by one with each submission: with 41 submitted last, this one signals 42.
  std::uint64_t value = d.last_submitted.load() + 1;
  VkSemaphoreSubmitInfo signals[2] = {{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO},
                                      {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO}};
  signals[0].semaphore = d.timeline;
  signals[0].value = value;
  signals[0].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  // A binary semaphore, so its value field is ignored; only the timeline entry above needs a
  // number.
  signals[1].semaphore = s.ready[image];
  signals[1].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  submit.commandBufferInfoCount = static_cast<std::uint32_t>(infos.size());
  submit.pCommandBufferInfos = infos.data();
  submit.signalSemaphoreInfoCount = 2;
  submit.pSignalSemaphoreInfos = signals;
  if (const VkResult r = d.submit_one_locked(submit); r != VK_SUCCESS) {
    // Not on the card: the picture is not shown but stays the next one to
    // draw into, and nothing waits for a value the card will never reach.
    d.refused(r);
    // The clean-up below is then tied to the last value really submitted, so the command buffers
    // are still freed.
    value = d.last_submitted.load();
    s.next = SurfaceInner::Taken{VK_SUCCESS, image};
  } else {
    d.last_submitted.store(value);
    s.hand(SurfaceInner::Job{true, image, value});
  }
  {
    std::lock_guard later_lock(d.later_mutex);
    // A plain pointer, because the entry is stored in that very device; a shared one would keep
    // the device alive through itself.
    DeviceShared* dp = &d;
    d.later.push_back(Later{value, [dp, cmd, pool, own, own_pool, keep = std::move(keep)]() mutable {
                              keep.clear();
                              vkFreeCommandBuffers(dp->device, pool, 1, &cmd);
                              dp->give_pool(pool);
                              if (own_pool) {
                                vkFreeCommandBuffers(dp->device, own_pool, 1, &own);
                                dp->give_pool(own_pool);
                              }
                            }});
  }
}

// Gives the presenting thread one job and starts that thread on the first call. Each job brings
// one answer and busy stands for a single one, so a job is handed over only when no answer is due.
void SurfaceInner::hand(Job job) {
  if (!presenting) {
    auto [job_sender, job_receiver] = engine::channel::make<Job>();
    auto [answer_sender, answer_receiver] = engine::channel::make<Taken>();
    jobs.emplace(std::move(job_sender));
    answers.emplace(std::move(answer_receiver));
    // The thread never outlives the surface (its end joins it) and holds no
    // handle to it, so the surface's end never runs on it.
    presenting = engine::threads::start(
        "presenting", [self = this, in = std::move(job_receiver), out = std::move(answer_sender)]() mutable {
          serve(self, std::move(in), std::move(out));
        });
  }
  // Belongs to the surface's caller: serve never touches it and reports through the answers
  // channel instead.
  busy = true;
  jobs->send(job);
}

// The presenting thread's loop: show the finished picture if the job has one, then take the next,
// so both waits happen away from the drawing thread. It reads the swapchain and semaphores without
// a lock, which rests on drop_swapchain waiting for the answer before it changes them.
void SurfaceInner::serve(SurfaceInner* s, engine::channel::Receiver<Job> jobs,
                         engine::channel::Sender<Taken> answers) {
  while (std::optional<Job> job = jobs.recv()) {
    DeviceShared& d = *s->device;
    if (job->present) {
      if (s->drawn_on_host) {
        // Drawn before the queue is taken: a software card's present would
        // wait for the drawing with the queue held.
        d.wait_timeline(job->value, UINT64_MAX);
      }
      if (s->before_show) s->before_show();
      VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
      present.waitSemaphoreCount = 1;
      present.pWaitSemaphores = &s->ready[job->image];
      present.swapchainCount = 1;
      present.pSwapchains = &s->swapchain;
      present.pImageIndices = &job->image;
      // The queue may be used by one thread at a time. The lock ends with this block, so the
      // acquire below can wait for the screen without holding up other submissions.
      std::lock_guard lock(d.queue_mutex);
      vkQueuePresentKHR(d.queue, &present);
    }
    Taken taken;
    taken.result = vkAcquireNextImageKHR(d.device, s->swapchain, UINT64_MAX, VK_NULL_HANDLE, s->acquired, &taken.image);
    // Only a successful acquire will signal the fence; waiting after a failed one would never
    // return. The reset leaves it ready for the next acquire.
    if (taken.result == VK_SUCCESS || taken.result == VK_SUBOPTIMAL_KHR) {
      // The host waits for the picture; the card then needs no semaphore to start.
      vkWaitForFences(d.device, 1, &s->acquired, VK_TRUE, UINT64_MAX);
      vkResetFences(d.device, 1, &s->acquired);
    }
    // Sending fails when the receiving end is gone, and then nobody is left to take pictures for.
    if (!answers.send(taken)) return;
  }
}

// Looks for the answer without waiting and moves it into next when it has come. False means no
// answer is due, which does not promise a picture: next may be empty or hold a failed acquire.
bool SurfaceInner::still_on_its_way() {
  if (!busy) return false;
  std::optional<Taken> taken = answers->try_recv();
  if (!taken) return true;
  busy = false;
  next = *taken;
  return false;
}

// The waiting form of still_on_its_way; with no bound it waits as long as the answer takes. After
// false busy stays set, so a later call can still collect the answer.
bool SurfaceInner::wait_answer(std::optional<std::chrono::milliseconds> bound) {
  if (!busy) return true;
  std::optional<Taken> taken = bound ? answers->recv_for(*bound) : answers->recv();
  if (!taken) return false;
  busy = false;
  next = *taken;
  return true;
}

bool Surface::on_its_way() const { return inner && inner->still_on_its_way(); }

// A surface without an inner has nothing to wait for and counts as settled.
bool Surface::settle(std::chrono::milliseconds bound) const { return !inner || inner->wait_answer(bound); }

// The function runs on the presenting thread, just before each present and without the queue lock,
// so whatever it touches must bear being used from there.
void Surface::before_show(std::function<void()> run) const { inner->before_show = std::move(run); }

}  // namespace gpu_backend
