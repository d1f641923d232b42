#pragma once
// The place previews of the Options screen's brightness page. The places
// thread ("previews") makes the six places' worlds and keeps a frame of
// each; the second renderer that draws them is made by the thread
// "previews' drawing" while the Options show. Drawing the kept frames into
// the window's picture is not built yet: `draw` starts the places and
// draws nothing.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/result.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "game/src/previews.hpp"

namespace quellmoor_vantorel::previews {

// The previews' renderer (none is made yet).
struct Made {};

// The six places, some possibly not made; empty when the game's tables
// could not be read.
using Places = std::vector<std::optional<game::previews::Made>>;

// The places thread's result: none until it has finished.
struct Shared {
  std::mutex lock;
  std::optional<Places> places;
};

// Makes the six places one after another (the places thread's work).
Places make_places(const std::filesystem::path& data_folder);

struct Previews {
  std::optional<Made> renderer;
  std::optional<engine::channel::Receiver<Made>> coming;
  std::filesystem::path data_folder;
  std::optional<std::chrono::seconds> wait;  // the headless run waits for the places
  std::shared_ptr<Shared> places;  // none until started

  // Starts the places thread once.
  void start();
  // Whether a renderer is here or on its way.
  bool has_renderer();
  // Starts "previews' drawing"; the failure is the thread's.
  engine::Status make_renderer(const gpu::device::Gpu* gpu, const engine::looks::Looks& looks, bool hdr);
  // Draws the previews the canvas asks for into the target; a canvas
  // without views returns at once.
  void draw(const engine::draw2d::Canvas& canvas, const gpu_backend::TextureView& target);
};

}  // namespace quellmoor_vantorel::previews
