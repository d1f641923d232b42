#include "engine/gpu/src/renderer/fitted.hpp"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/core/src/processors.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/renderer/shader_texts.hpp"

namespace gpu::renderer {

thread_local std::optional<std::uint32_t> COUNTING;
thread_local Tally OLD_WAY_INTO;
thread_local int REFUSED_STARTS = 0;
thread_local const Ending* ENDED_WITH = nullptr;

engine::Result<std::thread> start_thread(const std::string& name, std::function<void()> body, bool behind) {
  if (REFUSED_STARTS > 0) {
    REFUSED_STARTS -= 1;
    return engine::Error{std::strerror(EAGAIN)};
  }
  try {
    return engine::threads::start(name, [body = std::move(body), behind] {
      if (behind) engine::threads::behind_this();
      body();
    });
  } catch (const std::system_error& e) {
    return engine::Error{e.code().message()};
  }
}

unsigned pool_size(unsigned processors) { return processors <= 4 ? 2 : processors - 2; }

namespace {

using Task = std::function<void()>;

// The pool lasts for the process: its threads are never joined.
struct Pool {
  std::mutex send_lock;
  engine::channel::Sender<Task> sender;
  std::shared_ptr<std::mutex> take_lock = std::make_shared<std::mutex>();
  std::shared_ptr<engine::channel::Receiver<Task>> receiver;
  unsigned workers = 0;

  Pool() {
    auto [s, r] = engine::channel::make<Task>();
    sender = std::move(s);
    receiver = std::make_shared<engine::channel::Receiver<Task>>(std::move(r));
    const unsigned n = pool_size(engine::processors::usable());
    for (unsigned i = 0; i < n; ++i) {
      // The pool makes ahead of need: behind the picture.
      auto started = start_thread(fmt::format("up-front {}", i), [lock = take_lock, queue = receiver] {
        for (;;) {
          std::optional<Task> task;
          {
            std::lock_guard hold(*lock);
            task = queue->recv();
          }
          if (!task) return;
          (*task)();
        }
      }, true);
      if (!started) {
        engine::log::line("up-front", "no thread {} ({})", i, started.error());
        continue;
      }
      started->detach();
      workers += 1;
    }
  }
};

Pool& pool() {
  static Pool* the = new Pool();
  return *the;
}

struct Counted {
  std::once_flag once;
  std::atomic<bool> made{false};
  gpu_backend::RenderPipeline pipeline;
};

Counted& counted_state() {
  static Counted* the = new Counted();
  return *the;
}

}  // namespace

bool to_pool(std::function<void()> task) {
  Pool& p = pool();
  // With no worker a task would wait for ever, and whoever waits for its answer with it.
  if (p.workers == 0) return false;
  std::lock_guard hold(p.send_lock);
  return p.sender.send(std::move(task));
}

unsigned pool_workers() { return pool().workers; }

void make_counted(const gpu::device::Gpu& gpu) {
  Counted& c = counted_state();
  std::call_once(c.once, [&] {
    using namespace gpu_backend;
    // Nothing is bound: its layout is an empty one.
    PipelineLayout layout = gpu.device.create_pipeline_layout({"counted", {}});
    ShaderModule module = gpu.device.create_shader_module({"counted", std::string(shader_text("counted"))});
    RenderPipelineDescriptor d;
    d.label = "counted";
    d.layout = layout;
    d.vertex = {module, "vs", {}, {}};
    d.fragment = FragmentState{module, "fs", {}, {{TextureFormat::rgba8unorm, std::nullopt, ColorWrite::ALL}}};
    const RenderPipeline made = gpu.device.create_render_pipeline(d);
    // The process keeps its counted pipeline past the device it was made
    // on: a handle with no card object of its own, so that device and all a
    // run made on it are let go when the run ends.
    auto kept = std::make_shared<RenderPipelineInner>();
    kept->stand_in = true;
    kept->label = made.label();
    c.pipeline = RenderPipeline{kept};
    c.made.store(true);
  });
}

bool counted_made() { return counted_state().made.load(); }

const gpu_backend::RenderPipeline& counted() { return counted_state().pipeline; }

}  // namespace gpu::renderer
