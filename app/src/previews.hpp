#pragma once
// The place previews of the Options screen's brightness page. The places
// thread ("previews") makes the six places' worlds and keeps a frame of
// each; a second renderer, made by the thread "previews' drawing" while the
// Options show (or here at the first picture), draws the kept frames into
// pictures of their own at the level the page shows, and one pass lays them
// onto the window's finished picture.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/stop.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/flames.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/lay.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/sight.hpp"
#include "game/src/effects/flare.hpp"
#include "game/src/previews.hpp"

namespace quellmoor_vantorel::previews {

// The previews' renderer and its laying, as the drawing thread hands them over.
struct Made {
  gpu::renderer::Renderer renderer;
  gpu::lay::Lay lay;
};

// The six places, some possibly not made; empty when the game's tables
// could not be read.
using Places = std::vector<std::optional<game::previews::Made>>;

// The places thread's result: none until it has finished.
struct Shared {
  std::mutex lock;
  std::optional<Places> places;
};

// The flare's sight questions of a preview world, answered by the places
// thread's own renderer; its waits are neither timed nor counted.
class Answers final : public game::effects::flare::Answers {
 public:
  explicit Answers(gpu::sight::Sight sight) : sight_(std::move(sight)) {}
  Answer now() override;
  Answer wait() override;

 private:
  gpu::sight::Sight sight_;
};

// Makes the six places one after another (the places thread's work). With a
// card, the two places that ask the flare's questions have them answered by
// a renderer of the thread's own, made under `stop`. An asked `stop` ends it
// early: its renderer's making and its waits for loads as well.
Places make_places(const std::filesystem::path& data_folder, std::optional<gpu::device::Gpu> gpu = std::nullopt,
                   const engine::stop::Stop& stop = engine::stop::Stop());

// The lift of a preview drawn at a brightness level: ((level × 8 + 4) ×
// scale) >> 12, held to 0 … 255.
std::uint8_t lift_of(std::uint8_t level, std::int16_t scale);

// One picture the canvas asked for, kept between calls.
struct Slot {
  std::optional<gpu::device::Offscreen> target;
  std::uint8_t place = 0;
  std::array<std::int32_t, 4> crop{};  // x, y, width, height in game-screen units
  std::array<float, 4> laid{};         // the laid rectangle last used, output pixels
  std::uint8_t level = 0;
  bool marked = true;  // to be drawn
  bool complete = false;
};

struct Previews {
  std::optional<gpu::renderer::Renderer> renderer{};
  std::optional<gpu::lay::Lay> lay{};
  std::optional<engine::channel::Receiver<Made>> coming{};
  std::filesystem::path data_folder;
  std::vector<Slot> slots{};
  std::optional<std::chrono::seconds> wait;  // the headless run waits for the places and loads
  std::shared_ptr<Shared> places{};  // none until started
  // The end of every thread and renderer of the previews, asked when they
  // go; the window makes it under its own, so that its closing stops them
  // at once.
  engine::stop::Stop stop{};
  std::uint64_t drawings = 0;      // pictures drawn into slots
  std::uint64_t lay_passes = 0;    // passes laying them onto an output
  // The places' and the drawing's threads: the card's programs must not be
  // in the making when the process ends, so they are waited for.
  std::vector<std::thread> threads{};

  // Asks the places thread and the drawing thread to end, then waits for both.
  ~Previews();

  // Starts the places thread once; with a card it makes a renderer of its
  // own for the flare's questions.
  void start(std::optional<gpu::device::Gpu> gpu = std::nullopt);
  // Whether a renderer is here or on its way; takes one that arrived.
  bool has_renderer();
  // Starts "previews' drawing", which makes the renderer for the output's
  // format, these looks and flames; the failure is the thread's.
  engine::Status make_renderer(const gpu::device::Gpu& gpu, const std::filesystem::path& folder,
                               gpu_backend::TextureFormat format, const engine::looks::Looks& looks, bool hdr,
                               const gpu::flames::Flames& flames);
  // Draws the previews the canvas asks for and lays them onto the output,
  // after the window's renderer drew its picture there; a canvas without
  // views returns at once.
  void draw(gpu::renderer::Renderer& window, const engine::draw2d::Canvas& canvas,
            const gpu::renderer::DrawingTarget& output);
};

}  // namespace quellmoor_vantorel::previews
