#pragma once
// The window's drawing once it has the renderer: one call a refresh brings
// the game's 2D textures and display settings to the renderer, keeps the
// note, the readout and the previews going, makes pipeline variants ahead
// of need, draws the blended frame (or shows the held picture again when
// nothing changed) and presents it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/src/play.hpp"
#include "app/src/window/beside.hpp"
#include "app/src/window/draw.hpp"
#include "app/src/window/making.hpp"
#include "app/src/window/prepared.hpp"
#include "app/src/window/screen.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/again.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/platform/src/asks.hpp"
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

// A picture drawn into: its view and size (the view is empty in tests).
struct Target {
  gpu_backend::TextureView view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The renderer, its again-picture and the window's surface as one refresh
// uses them; tests stand a recording double in.
struct Drawer : Maker {
  // The display looks the renderer holds.
  InForce held;

  // The last picture is still on its way to the screen (a software card
  // still drawing it): nothing is drawn this refresh, nothing waits for it.
  virtual bool picture_on_its_way() { return false; }
  // The surface's next picture: its size, or none this refresh.
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> next_drawable() = 0;
  // The picture the frame is drawn into (the drawable taken last).
  virtual Target drawable_view() = 0;
  // Shows the drawable taken last.
  virtual void present() = 0;
  virtual void sync_textures(engine::draw2d::Textures& textures) = 0;
  virtual void set_flames(const gpu::flames::Flames& flames) = 0;
  virtual void set_hdr(std::optional<HdrHanded> hdr) = 0;
  // Whether this picture repeats the one on screen.
  virtual bool repeats(const engine::scene::Frames& frames, const engine::draw2d::Canvas& canvas,
                       std::pair<std::uint32_t, std::uint32_t> size, float blend) = 0;
  // 0: show the held picture again; 1: draw into the drawable; 2: draw into
  // the held picture, then show it.
  virtual std::uint8_t way(bool repeats, std::pair<std::uint32_t, std::uint32_t> size) = 0;
  virtual Target held_picture() = 0;
  virtual void show(const Target& target) = 0;
  virtual void draw_coming(const engine::draw2d::Canvas& canvas, const Target& target) = 0;
  // The renderer's off-screen views for the game's sight questions.
  virtual void ask(const engine::scene::Frame& current) = 0;
  // Pictures shown from the held picture, and drawn into it.
  virtual std::pair<std::uint64_t, std::uint64_t> again_counts() const = 0;
  // The GPU record the readout makes its strips on.
  virtual const gpu::device::Gpu* gpu() const = 0;
  // The renderer itself, which the previews follow and draw beside (none in tests).
  virtual gpu::renderer::Renderer* renderer() = 0;
  // The picture's sizes, whose settings in force the renderer makes too.
  virtual void set_sizes(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) = 0;
};

// The renderer itself behind the seam, drawing on the window's screen.
std::unique_ptr<Drawer> renderer_drawer(gpu::renderer::Renderer renderer, gpu::again::Again again,
                                        std::unique_ptr<Screen> screen);

struct WindowDraw {
  std::unique_ptr<Drawer> drawer;
  Previews previews;
  x_note::NoteDraw note;
  Prepared prepared;
  engine::looks::Looks looks;                   // the "looks." table in force
  std::optional<engine::hdr::Looks> profiles;   // none: the window shows no HDR
  HdrRecord hdr;
  Planning planning;
  Readout readout;
  std::optional<LooksTriple> looks_cache;
  BarsSeen bars;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // the last picture's
  std::shared_ptr<play::TwoD> two_d;
  std::uint64_t frames = 0;
  std::uint64_t repeated = 0;
  std::shared_ptr<platform::asks::WindowAsks> asks;  // none: no side bars, scale 1
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // the screen's and the window's
  UpFrontFacts facts;
  Clock::time_point since;  // made
  bool counts_said = false;

  WindowDraw(std::unique_ptr<Drawer> drawer, std::shared_ptr<play::TwoD> two_d, Prepared prepared,
             Clock::time_point since);
  // Says how often a picture was the one on screen again, unless said already.
  ~WindowDraw();
  WindowDraw(const WindowDraw&) = delete;
  WindowDraw& operator=(const WindowDraw&) = delete;

  void draw(const platform::runner::DrawArgs& args);
  void handed_over(const engine::scene::Frame& current);
  // Says once how often a picture was the one on screen again.
  void say_counts();
  // The previews the canvas asks for, over the picture just drawn.
  void draw_previews(const engine::draw2d::Canvas& canvas, const Target& target);
  // Takes the picture's sizes and hands them to the renderer.
  void take_sizes(std::vector<std::pair<std::uint32_t, std::uint32_t>> list);
};

}  // namespace quellmoor_vantorel::window
