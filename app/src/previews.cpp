#include "app/src/previews.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "app/src/play/sight.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "game/src/data.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/world.hpp"

namespace quellmoor_vantorel::previews {

namespace {

using Clock = std::chrono::steady_clock;
using gpu::renderer::Renderer;

// The two places at the third map that show the flare.
constexpr std::size_t FLARE_PLACES[] = {4, 5};
// How long the places thread waits each time for its renderer's loads, and
// how often it looks at its stop meanwhile.
constexpr std::chrono::seconds LOADS_WAIT{5};
constexpr std::chrono::milliseconds STOP_LOOK{50};
// The game screen a preview's brightness rectangle covers, and the tag the
// game step gives the Brightness Level grey.
constexpr std::int32_t SCREEN_W = 320, SCREEN_H = 224;
constexpr std::int16_t GREY_TAG = game::frame::describe::GREY_TAG;

// A renderer over the card's device and queue reading the data folder, made
// under `stop`.
Renderer renderer_on(const gpu::device::Gpu& gpu, const std::filesystem::path& folder, bool hdr,
                     const engine::stop::Stop& stop) {
  auto [resources, sight] = Renderer::parts(gpu.device, gpu.queue, folder);
  return Renderer::with(gpu, std::move(resources), std::move(sight), hdr, stop);
}

// Waits for the renderer's loads at most `limit`, ending early when the stop
// is asked; whether they all came.
bool loads_in(Renderer& r, std::chrono::nanoseconds limit, const engine::stop::Stop& stop) {
  const Clock::time_point until = Clock::now() + limit;
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (r.resources.wait(std::min<std::chrono::nanoseconds>(until - now, STOP_LOOK))) return true;
    if (stop.asked() || Clock::now() >= until) return false;
  }
}

// Answers a step's sight questions: asks again while something was left out
// and the loads delivered more while waiting; nothing once the renderer's
// end is asked.
void answer_questions(Renderer& r, const engine::scene::Frame& frame) {
  const gpu::renderer::MakingFor making(r.ending);
  try {
    std::uint64_t delivered = r.resources.arrivals;
    for (;;) {
      const std::uint32_t missing = r.ask(frame);
      (void)loads_in(r, LOADS_WAIT, r.ending);
      if (r.ending.asked() || missing == 0 || r.resources.arrivals <= delivered) return;
      delivered = r.resources.arrivals;
    }
  } catch (const gpu::renderer::NoLongerWanted&) {
    // The places thread sees the stop at its next step.
  }
}

// The previews' renderer takes the window's display looks; true when any
// differed (every picture is then drawn again).
bool follow_looks(Renderer& r, const Renderer& window) {
  bool changed = false;
  if (!(r.picture_settings == window.picture_settings)) {
    r.picture_settings = window.picture_settings;
    changed = true;
  }
  if (!(r.frame_state.black_level == window.frame_state.black_level)) {
    r.frame_state.black_level = window.frame_state.black_level;
    changed = true;
  }
  if (r.hdr_on != window.hdr_on || r.frame_state.room != window.frame_state.room ||
      r.frame_state.lift_power != window.frame_state.lift_power) {
    gpu::renderer::set_hdr(r, window.hdr_on);
    r.frame_state.room = window.frame_state.room;
    r.frame_state.lift_power = window.frame_state.lift_power;
    changed = true;
  }
  if (!(r.looks == window.looks)) {
    r.looks = window.looks;
    changed = true;
  }
  if (!(r.flames == window.flames)) {
    gpu::renderer::set_flames(r, window.flames);
    changed = true;
  }
  if (changed) r.changed = true;
  return changed;
}

// Nothing left to come for the picture just drawn: no variant on its way,
// nothing left out, every load delivered, the grounding settled.
bool complete(Renderer& r) {
  const auto& s = r.frame_state;
  return !s.variants_pending && s.counts.left_out == 0 && !s.rooms_out && r.resources.wait(std::chrono::nanoseconds{0});
}

// One picture of a kept place at a brightness level and its lift into the
// slot's target: the lift is the frame's grey, the level its brightness step.
void draw_slot(Renderer& r, const game::previews::Made& made, std::uint8_t level, std::uint8_t lift, Slot& slot) {
  engine::scene::Frame frame = made.frame;
  frame.grey_level = static_cast<float>(lift) / 255.0f;
  frame.brightness_step = level;
  engine::draw2d::Canvas canvas;
  if ((frame.scene_flag & 1) != 0 && lift > 0) {
    // The game's own brightness rectangle: an added grey over the screen.
    canvas.grey = {1, GREY_TAG};
    engine::draw2d::Draw d;
    d.kind = engine::draw2d::Kind::Rectangle;
    d.colour = {lift, lift, lift};
    d.rect = {0, 0, SCREEN_W, SCREEN_H};
    d.blend = engine::draw2d::Blend::Add;
    d.tag = GREY_TAG;
    canvas.draws.push_back(d);
  }
  const std::array<float, 4> rect{static_cast<float>(slot.crop[0]), static_cast<float>(slot.crop[1]),
                                  static_cast<float>(slot.crop[2]), static_cast<float>(slot.crop[3])};
  if (r.frame_state.fixed_rect != rect) r.changed = true;
  r.frame_state.fixed_rect = rect;
  r.frame_state.fixed_on = true;
  const gpu::device::Offscreen& t = *slot.target;
  gpu::renderer::draw_as(r, frame, canvas, {t.view, t.format, t.width, t.height}, 0, true);
}

// One laid picture: its slot's target and where it goes.
struct Laid {
  std::size_t slot;
  std::array<float, 4> rect;
};

void lay_all(const gpu::device::Gpu& gpu, const gpu::lay::Lay& lay, const std::vector<Slot>& slots,
             const std::vector<Laid>& laid, const gpu::renderer::DrawingTarget& output,
             const engine::draw2d::View& first) {
  using namespace gpu_backend;
  CommandEncoder encoder = gpu.device.create_command_encoder("lay");
  // The groups and their buffers live until the pass is recorded.
  std::vector<BindGroup> groups;
  for (const Laid& l : laid) {
    const gpu::device::Offscreen& target = *slots[l.slot].target;
    const std::array<float, 12> place{l.rect[0],
                                      l.rect[1],
                                      l.rect[2],
                                      l.rect[3],
                                      static_cast<float>(output.width),
                                      static_cast<float>(output.height),
                                      static_cast<float>(target.width),
                                      static_cast<float>(target.height),
                                      static_cast<float>(first.fade) / 255.0f,
                                      static_cast<float>(first.white),
                                      0.0f,
                                      0.0f};
    const Buffer buffer = gpu.device.create_buffer_init("lay: place", BufferUsage::UNIFORM,
                                                        std::as_bytes(std::span(place)));
    groups.push_back(
        gpu.device.create_bind_group({"lay", lay.layout, {{0, target.view}, {1, BufferBinding{buffer}}}}));
  }
  {
    RenderPassDescriptor d;
    d.label = "lay";
    d.color_attachments.push_back({output.view, LoadOp::load, StoreOp::store, {}});
    RenderPass pass = encoder.begin_render_pass(d);
    pass.set_pipeline(lay.pipelines.at(output.format));
    for (const BindGroup& g : groups) {
      pass.set_bind_group(0, g);
      pass.draw(6);
    }
    pass.end();
  }
  gpu.queue.submit({encoder.finish()});
}

}  // namespace

game::effects::flare::Answers::Answer Answers::now() { return play::sight::answer_of(sight_.answer_now()); }

game::effects::flare::Answers::Answer Answers::wait() {
  // The sight's own limit ends the wait: a read-back still out counts as none.
  Answer answer = play::sight::answer_of(sight_.answer());
  if (answer.answer == 255) answer.answer = 2;
  return answer;
}

std::uint8_t lift_of(std::uint8_t level, std::int16_t scale) {
  const std::int32_t lifted = ((static_cast<std::int32_t>(level) * 8 + 4) * scale) >> 12;
  return static_cast<std::uint8_t>(std::clamp(lifted, 0, 255));
}

Places make_places(const std::filesystem::path& data_folder, std::optional<gpu::device::Gpu> gpu,
                   const engine::stop::Stop& stop) {
  const Clock::time_point start = Clock::now();
  auto data = game::data::GameData::read(data_folder);
  if (!data) {
    engine::log::line("previews", "the game's tables in {}: {}: no small pictures", data_folder.string(), data.error());
    return {};
  }
  const auto shared = std::make_shared<const game::data::GameData>(std::move(*data));
  // One deadline for all six, from when the tables are read.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
  // The thread's own renderer answers the flare's questions; it serves only
  // the places that ask them, so it is made when the first is reached.
  std::optional<Renderer> own;
  Places places;
  std::size_t made = 0;
  const auto& table = game::previews::PREVIEW_PLACES();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const game::previews::Place& place = table[i];
    const bool asks = gpu && std::find(std::begin(FLARE_PLACES), std::end(FLARE_PLACES), i) != std::end(FLARE_PLACES);
    std::unique_ptr<game::effects::flare::Answers> answers;
    game::previews::AfterStep after;
    if (asks && Clock::now() < deadline && !stop.asked()) {
      if (!own) {
        try {
          own.emplace(renderer_on(*gpu, data_folder, false, stop));
        } catch (const gpu::renderer::NoLongerWanted&) {
          break;  // stopped while it was made
        }
      }
      Renderer* renderer = &*own;
      answers = std::make_unique<Answers>(renderer->sight);
      after = [renderer](game::world::World&, const engine::scene::Frame& frame) { answer_questions(*renderer, frame); };
    }
    game::previews::Outcome outcome = game::previews::make(shared, data_folder, game::previews::save_of(place),
                                                           deadline, after, std::move(answers), &stop);
    if (!outcome.made)
      engine::log::line("previews", "map {}: not in play after its frames (in play {})", place.map, outcome.in_play);
    made += outcome.made ? 1 : 0;
    places.push_back(std::move(outcome.made));
  }
  engine::log::line("previews", "{} of {} places made in {:.1f} s", made, places.size(),
                    std::chrono::duration<double>(Clock::now() - start).count());
  return places;
}

Previews::~Previews() {
  stop.ask();
  // A renderer still on its way is let go by its thread once the send fails.
  coming.reset();
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
}

void Previews::start(std::optional<gpu::device::Gpu> gpu) {
  if (places) return;
  places = std::make_shared<Shared>();
  try {
    threads.push_back(engine::threads::start("previews", [shared = places, folder = data_folder, gpu = std::move(gpu),
                                                          stop = stop] {
      // The places are made behind the picture, their renderer too.
      engine::threads::behind_this();
      Places made = make_places(folder, gpu, stop);
      std::lock_guard lock(shared->lock);
      shared->places = std::move(made);
    }));
  } catch (const std::system_error& e) {
    engine::log::line("previews", "no thread for the places: {}", e.what());
  }
}

bool Previews::has_renderer() {
  if (coming) {
    if (auto made = coming->try_recv()) {
      renderer.emplace(std::move(made->renderer));
      lay.emplace(std::move(made->lay));
      coming.reset();
    }
  }
  // A thread that ended without one is said and replaced at the next picture.
  return renderer || coming;
}

engine::Status Previews::make_renderer(const gpu::device::Gpu& gpu, const std::filesystem::path& folder,
                                       gpu_backend::TextureFormat format, const engine::looks::Looks& looks, bool hdr,
                                       const gpu::flames::Flames& flames) {
  auto [sender, receiver] = engine::channel::make<Made>();
  try {
    threads.push_back(engine::threads::start("previews' drawing", [s = std::move(sender), gpu, folder, format, looks, hdr,
                                                                    flames, stop = stop]() mutable {
      engine::threads::behind_this();
      try {
        Renderer r = renderer_on(gpu, folder, hdr, stop);
        const gpu::renderer::MakingFor making(r.ending);
        gpu::renderer::set_flames(r, flames);
        gpu::renderer::make_ahead(r, format, hdr, looks);
        gpu::lay::Lay lay = gpu::lay::Lay::make_parts(gpu.device);
        lay.make(gpu, format);
        // With the drawing side gone the pair is let go here.
        (void)s.send(Made{std::move(r), std::move(lay)});
      } catch (const gpu::renderer::NoLongerWanted&) {
        // Stopped: the drawing side is going, nobody takes it.
      }
    }));
  } catch (const std::system_error& e) {
    return engine::fail("{}", e.what());
  }
  coming = std::move(receiver);
  return {};
}

void Previews::draw(Renderer& window, const engine::draw2d::Canvas& canvas, const gpu::renderer::DrawingTarget& output) {
  // 1-4. The places, waited for in the headless run.
  if (canvas.views.empty()) return;
  start(window.gpu);
  if (!places) return;
  if (wait) {
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < until) {
      {
        std::lock_guard lock(places->lock);
        if (places->places) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::lock_guard lock(places->lock);
  if (!places->places) return;
  const Places& made = *places->places;
  // 5-6. The renderer: handed over, still coming, or made here.
  if (coming) {
    // Finished is looked at first: a renderer sent just before is still taken.
    const bool finished = coming->finished();
    (void)has_renderer();
    if (coming) {
      if (!finished) return;
      engine::log::line("previews", "their drawing's thread ended without it: made here");
      coming.reset();
    }
  }
  if (!renderer) {
    renderer.emplace(renderer_on(window.gpu, window.resources.folder, window.hdr_allowed, stop));
    // Play's waits are the window's: the previews never hold a picture for
    // the making ahead, and in the window draw with what is made.
    renderer->up_front.held = true;
    renderer->up_front.play_from = true;
  }
  Renderer& r = *renderer;
  r.makes_behind = !wait;
  // 7. The window's display looks.
  if (follow_looks(r, window))
    for (Slot& s : slots) s.marked = true;
  // 8. Where the game's picture lies on the output.
  if (canvas.width == 0 || canvas.height == 0) return;
  const gpu::renderer::Geometry g = gpu::renderer::geometry_of(window, canvas, output.width, output.height, 0);
  const engine::picture::Area on = g.own_pixels ? g.area
                                                : engine::picture::Area{g.placing.x, g.placing.y, g.placing.width,
                                                                        g.placing.height};
  const float scale = static_cast<float>(on.width) / static_cast<float>(canvas.width);
  if (!(scale > 0)) return;
  const float fx = scale, fy = static_cast<float>(on.height) / static_cast<float>(canvas.height);
  // The previews move with the game's picture on the output.
  const std::array<float, 2> moved = gpu::renderer::shift_of(g, window.drawn_frame.picture_offset);
  // 9. Each view's picture, drawn when something that shows in it changed.
  std::vector<Laid> laid;
  for (const engine::draw2d::View& v : canvas.views) {
    if (v.place >= made.size() || !made[v.place]) continue;
    const auto pixels = [scale](std::int32_t units) {
      return static_cast<std::uint32_t>(std::max<long>(std::lround(static_cast<double>(units) * scale), 1));
    };
    const std::uint32_t w = pixels(v.crop_width), h = pixels(v.crop_height);
    const std::array<std::int32_t, 4> crop{v.crop_x, v.crop_y, v.crop_width, v.crop_height};
    auto it = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.place == v.place && s.crop == crop; });
    if (it == slots.end()) {
      slots.push_back(Slot{std::nullopt, v.place, crop});
      it = slots.end() - 1;
    }
    Slot& slot = *it;
    if (!slot.target || slot.target->width != w || slot.target->height != h || slot.target->format != output.format) {
      slot.target = gpu::device::Offscreen::make(r.gpu.device, w, h, output.format);
      slot.marked = true;
    }
    const std::array<float, 4> rect{static_cast<float>(on.x) + moved[0] + fx * static_cast<float>(v.laid_x),
                                    static_cast<float>(on.y) + moved[1] + fy * static_cast<float>(v.laid_y),
                                    fx * static_cast<float>(v.laid_width), fy * static_cast<float>(v.laid_height)};
    if (slot.marked || slot.laid != rect || slot.level != v.brightness || !slot.complete) {
      const game::previews::Made& place = *made[v.place];
      const std::uint8_t lift = lift_of(v.brightness, place.brightness_scale);
      std::uint64_t delivered = r.resources.arrivals;
      draw_slot(r, place, v.brightness, lift, slot);
      ++drawings;
      // The headless run draws again while loads came in for what was left out.
      while (wait && !complete(r)) {
        (void)r.resources.wait(*wait);
        if (r.resources.arrivals <= delivered) break;
        delivered = r.resources.arrivals;
        draw_slot(r, place, v.brightness, lift, slot);
        ++drawings;
      }
      slot.complete = complete(r);
      slot.marked = false;
      slot.laid = rect;
      slot.level = v.brightness;
    }
    laid.push_back({static_cast<std::size_t>(it - slots.begin()), rect});
  }
  // 10. One pass lays them all.
  if (laid.empty()) return;
  if (!lay) lay = gpu::lay::Lay::make_parts(r.gpu.device);
  lay->make(r.gpu, output.format);
  lay_all(r.gpu, *lay, slots, laid, output, canvas.views.front());
  ++lay_passes;
}

}  // namespace quellmoor_vantorel::previews
