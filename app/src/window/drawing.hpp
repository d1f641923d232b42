#pragma once
// The window's drawing object and the thread that builds its renderer. The
// renderer takes long to build, so the thread "the drawing" builds it while
// the game window already runs; the drawing object shows black pictures and
// holds the game's frames back until it takes the renderer over, then
// draws with it, holding play's first scene while the pipelines of the
// settings in force are still being made.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/src/play.hpp"
#include "app/src/window/screen.hpp"
#include "app/src/window/window_draw.hpp"
#include "engine/core/src/channel.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/stop.hpp"
#include "engine/gpu/src/again.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/platform/src/runner.hpp"

namespace quellmoor_vantorel::window {

// What the thread hands over.
struct Made {
  gpu::renderer::Renderer renderer;
  gpu::again::Again again;
};

// What the thread owns from its start.
struct Preparation {
  gpu::device::Gpu gpu;
  gpu::resources::Resources resources;
  gpu::sight::Sight sight;
  engine::looks::Looks looks;  // the looks in force for play
  bool hdr = false;            // an HDR mode in force with the black level on
  // The window's end: asked, the building stops at its next pipeline.
  engine::stop::Stop stop{};
};

// The thread's body: builds the renderer, makes ahead what the settings in
// force need, makes the again-picture and sends the pair (dropped when
// nobody waits for it any more). Once the preparation's stop is asked it
// ends at its next pipeline without sending.
void prepare(Preparation preparation, engine::channel::Sender<Made> sender);

// Starts "the drawing" detached; the failure reads "no thread for the drawing ({})".
engine::Status start_drawing(Preparation preparation, engine::channel::Sender<Made> sender);

// Whether a camera's view shows anything: of the last three numbers of its
// record, the first and the third above 0 and the second and the third at
// least 1 when truncated.
bool view_shown(float last, float width, float height);

// The renderer's making as the hold asks about it.
struct Making {
  virtual ~Making() = default;
  // The sets of the settings in force were already waited for (or there is
  // no up-front record).
  virtual bool waited() = 0;
  // Sets of the settings in force are still being made.
  virtual bool making() = 0;
  // Waits for every set asked.
  virtual void wait() = 0;
};

// The hold, asked at every frame the game finished: false keeps the game
// at play's first scene while the settings in force are still being made.
// `shown` is whether the finished frame's view shows anything; `up_front_off`
// the UP_FRONT mode "off".
bool hold(UpFrontFacts& facts, const play::ForDrawing& values, bool up_front_off, bool shown, Making& making,
          Clock::time_point now);

// UP_FRONT as read once: "off" lets the game go without waiting.
bool up_front_off();

class Window final : public platform::runner::Draw {
 public:
  // What the waiting state holds besides the screen.
  struct Waiting {
    engine::channel::Receiver<Made> receiver;
    std::filesystem::path data;  // to build the renderer here when the thread ends without it
    Clock::time_point card_opened;
    std::shared_ptr<play::TwoD> two_d;
    std::function<void(WindowDraw&)> ready;  // run once on the new drawing
    // The window's end: every renderer and making the drawing starts comes
    // under it (the preparation's, the previews'), and the window asks it
    // first as it closes.
    engine::stop::Stop end{};
  };

  Window(std::unique_ptr<Screen> screen, Waiting waiting);
  // Asks the window's end first, so that every renderer and making the
  // drawing started stops at its next pipeline; then waits for the thread
  // that builds the renderer to end (the program must not end under a thread
  // using the card), and lets the drawing go.
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void draw(const platform::runner::DrawArgs& args) override;
  void handed_over(const engine::scene::Frame& current) override;
  bool ready_for(const platform::runner::Runner& runner) override;
  // The window is closing: its end is asked now, and the drawing says its
  // counters (the program's own window leaves the drawing behind, never let go).
  void ending() override;

  // The screen drawn on (tests follow its pictures).
  Screen& screen() { return *screen_at_; }
  // The drawing, once the renderer was taken over.
  WindowDraw* drawing() { return drawing_.get(); }

 private:
  // Takes the renderer over when it is there; false while it is not.
  bool take_over();

  engine::stop::Stop end_;
  std::unique_ptr<Screen> screen_;  // while waiting
  Screen* screen_at_;               // also once the drawing owns it
  std::optional<Waiting> waiting_;
  std::unique_ptr<WindowDraw> drawing_;
};

}  // namespace quellmoor_vantorel::window
