#pragma once
// The window's drawing once it has the renderer: what each refresh draws
// with it. Drawing a frame with the renderer is not built yet: until it is,
// every refresh shows the black picture, and the renderer only waits.

#include <chrono>
#include <memory>
#include <optional>

#include "app/src/play.hpp"
#include "app/src/window/prepared.hpp"
#include "app/src/window/screen.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/again.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/platform/src/runner.hpp"

namespace quellmoor_vantorel::window {

using Clock = std::chrono::steady_clock;

// What the window's drawing object writes for the renderer's making.
struct UpFrontFacts {
  bool behind = false;         // the title or the Options show
  bool game_stepping = false;  // the game steps with the renderer in place
  std::optional<Clock::time_point> first_ready;
  std::optional<Clock::time_point> hold_start;
};

struct WindowDraw {
  gpu::renderer::Renderer renderer;
  gpu::again::Again again;
  std::unique_ptr<Screen> screen;
  std::shared_ptr<play::TwoD> two_d;
  Prepared prepared;
  UpFrontFacts facts;
  Clock::time_point since;

  void draw(const platform::runner::DrawArgs& args);
  void handed_over(const engine::scene::Frame& current);
};

}  // namespace quellmoor_vantorel::window
