#include "app/src/window/drawing.hpp"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"

namespace quellmoor_vantorel::window {
namespace {

// The renderer's making behind the hold.
struct RendererMaking final : Making {
  Maker& maker;
  explicit RendererMaking(Maker& m) : maker(m) {}
  bool waited() override { return !maker.has_up_front() || maker.waited(); }
  bool making() override { return maker.making(); }
  void wait() override { maker.wait(); }
};

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return to < from ? 0.0 : std::chrono::duration<double>(to - from).count();
}

// Whether the frame's camera gives a view at all and it shows anything.
bool frame_shown(const engine::scene::Frame& frame) {
  const auto& c = frame.camera;
  const auto& m = c.turn;
  const double det = double{m[0]} * (double{m[4]} * m[8] - double{m[5]} * m[7]) -
                     double{m[1]} * (double{m[3]} * m[8] - double{m[5]} * m[6]) +
                     double{m[2]} * (double{m[3]} * m[7] - double{m[4]} * m[6]);
  if (!(std::fabs(det) >= 1e-12)) return false;
  return view_shown(c.projection, c.screen_width, c.screen_height);
}

}  // namespace

void prepare(Preparation p, engine::channel::Sender<Made> sender) {
  gpu::renderer::Renderer renderer =
      gpu::renderer::Renderer::with(p.gpu, std::move(p.resources), std::move(p.sight), p.hdr, p.stop);
  std::optional<gpu::again::Again> again;
  {
    // What follows is the renderer's making too: it stops with it.
    const gpu::renderer::MakingFor making(renderer.ending);
    gpu::renderer::make_ahead(renderer, PICTURE_FORMAT, p.hdr, p.looks);
    again.emplace(gpu::again::Again::make(p.gpu.device, PICTURE_FORMAT));
  }
  // Nobody waiting any more (the window closed first): the pair is dropped.
  (void)sender.send(Made{std::move(renderer), std::move(*again)});
}

engine::Status start_drawing(Preparation preparation, engine::channel::Sender<Made> sender) {
  try {
    engine::threads::start("the drawing", [p = std::move(preparation), s = std::move(sender)]() mutable {
      // A build that fails ends the thread without the pair: the window
      // then builds the renderer itself. One stopped by the window's end
      // ends it the same way, with nobody left to build it.
      try {
        prepare(std::move(p), std::move(s));
      } catch (...) {
      }
    }).detach();
  } catch (const std::system_error& e) {
    return engine::fail("no thread for the drawing ({})", e.what());
  }
  return {};
}

bool view_shown(float last, float width, float height) {
  auto whole = [](float v) { return std::isfinite(v) && std::trunc(v) >= 1.0f; };
  return last > 0 && height > 0 && whole(width) && whole(height);
}

bool up_front_off() {
  static const bool off = [] {
    const char* mode = std::getenv("UP_FRONT");
    return mode && std::string_view(mode) == "off";
  }();
  return off;
}

bool hold(UpFrontFacts& facts, const play::ForDrawing& values, bool off, bool shown, Making& making,
          Clock::time_point now) {
  facts.behind = values.title_or_options;
  if (values.in_options) return true;
  facts.game_stepping = true;
  if (!facts.first_ready) facts.first_ready = now;
  if (off || making.waited() || !shown) return true;
  if (making.making()) {
    if (!facts.hold_start) facts.hold_start = now;
    return false;
  }
  if (auto started = std::exchange(facts.hold_start, std::nullopt); started && facts.first_ready) {
    engine::log::line("up-front", "the game held play's scene {:.3f} s, let go {:.3f} s after the game's first step",
                      seconds_between(*started, now), seconds_between(*facts.first_ready, now));
  }
  making.wait();
  return true;
}

Window::Window(std::unique_ptr<Screen> screen, Waiting waiting)
    : end_(waiting.end), screen_(std::move(screen)), screen_at_(screen_.get()), waiting_(std::move(waiting)) {}

Window::~Window() {
  end_.ask();
  if (waiting_) (void)waiting_->receiver.recv();  // the pair, dropped; or the thread's end
}

void Window::ending() {
  end_.ask();
  if (drawing_) drawing_->say_counts();
}

void Window::draw(const platform::runner::DrawArgs& args) {
  if (drawing_) {
    drawing_->draw(args);
  } else {
    black_picture(*screen_);
  }
}

void Window::handed_over(const engine::scene::Frame& current) {
  if (drawing_) drawing_->handed_over(current);
}

bool Window::take_over() {
  Waiting& w = *waiting_;
  std::optional<Made> made = w.receiver.try_recv();
  if (!made) {
    if (!w.receiver.finished()) return false;
    engine::log::line("app", "the drawing's thread ended without it: made here");
    const gpu::device::Gpu& gpu = screen_->gpu;
    auto [resources, sight] = gpu::renderer::Renderer::parts(gpu.device, gpu.queue, w.data);
    gpu::renderer::Renderer renderer =
        gpu::renderer::Renderer::with(gpu, std::move(resources), std::move(sight), false, w.end);
    made.emplace(Made{std::move(renderer), gpu::again::Again::make(gpu.device, PICTURE_FORMAT)});
  }
  const Clock::time_point now = Clock::now();
  engine::log::line("app", "the drawing made {:.2f} s after the card opened", seconds_between(w.card_opened, now));
  Prepared prepared = Prepared::load(store_folder(), build_stamp(), store_emptied());
  // The window's readiness holds play for the making ahead itself (`hold`),
  // so the renderer's frames never wait for it.
  made->renderer.up_front.held = true;
  // From the window's opening a pipeline variant is taken when ready and
  // drawn with the general pipelines meanwhile, never waited for.
  made->renderer.makes_behind = true;
  const std::filesystem::path records = made->renderer.resources.folder;
  drawing_ = std::make_unique<WindowDraw>(renderer_drawer(std::move(made->renderer), std::move(made->again), std::move(screen_)),
                                          w.two_d, std::move(prepared), now);
  drawing_->note.data = records;
  drawing_->previews.data_folder = records;
  drawing_->previews.stop = engine::stop::Stop::under(end_);
  // The places are made from now on, so that the brightness page finds them.
  if (const gpu::device::Gpu* gpu = drawing_->drawer->gpu()) drawing_->previews.start(*gpu);
  if (w.ready) w.ready(*drawing_);
  waiting_.reset();
  return true;
}

bool Window::ready_for(const platform::runner::Runner& runner) {
  if (waiting_ && !take_over()) return false;
  RendererMaking making(*drawing_->drawer);
  return hold(drawing_->facts, drawing_->two_d->shown_values, up_front_off(), frame_shown(runner.spare), making,
              Clock::now());
}

}  // namespace quellmoor_vantorel::window
