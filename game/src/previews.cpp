/*
 * Makes a preview picture by playing the game without input from a made-up save until a scene is
 * in view. save_of turns a place into a save, make offers that save to a fresh world as its one
 * choice and steps it, and the frame is kept once enough steps in play have shown a scene. A step
 * limit, a deadline and an optional stop bound the work.
 */
#include "game/src/previews.hpp"

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::previews {

namespace {

// Set in every preview save before the row's own.
constexpr std::array<std::int32_t, 50> COMMON_FLAGS{0,  1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11,  12,
                                                    13, 14, 15, 16, 17, 18, 21,  22,  23,  24,  25,  26,  35,
                                                    36, 37, 38, 39, 40, 41, 42,  43,  45,  46,  47,  48,  51,
                                                    146, 172, 186, 188, 596, 597, 663, 664, 870, 872, 874};

const std::vector<std::int32_t> LATE{355, 358, 359, 401, 402, 403, 411, 429, 431, 432,
                                     433, 451, 466, 471, 472, 473, 476, 479, 480};

}  // namespace

bool shows_scene(const engine::scene::Frame& frame) { return (frame.scene_flag & 1) != 0; }

// Built once, on the first call, and shared afterwards. The last two places are the same spot and
// differ just in heading, 3729 and 700.
const std::array<Place, 6>& PREVIEW_PLACES() {
  static const std::array<Place, 6> places{{
      {1, 36, 4914, 4312, 1024, {}, 3},
      {3, 9, 251377, 576625, 1363, {147, 226}, 1},
      {40, 4, -265011, -114688, 1024, LATE, 1},
      {30, 11, -246169, 10240, 1024, {355, 358, 359}, 1},
      {39, 1, 66167, -577316, 3729, LATE, 1},
      {39, 1, 66167, -577316, 700, LATE, 1},
  }};
  return places;
}

saves::record::Save save_of(const Place& place) {
  saves::record::Save s;
  s.map = place.map;
  s.room = place.room;
  s.corve = {place.x, place.z, place.heading};
  for (std::int32_t flag : COMMON_FLAGS) s.set_story_flag(flag);
  for (std::int32_t flag : place.flags) s.set_story_flag(flag);
  s.item_toggles = place.item_toggles;
  // Emptied first, so the slots past the six carried items hold nothing.
  for (auto& slot : s.items) slot = {};
  constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 6> CARRIED{
      {{32, 2}, {160, 10}, {192, 30}, {128, 1}, {224, 1}, {225, 1}}};
  for (std::size_t i = 0; i < CARRIED.size(); ++i) {
    s.items[i].item = CARRIED[i].first;
    s.items[i].count = CARRIED[i].second;
  }
  s.slots_used = 8;
  s.equipped_weapon = 160;
  // Gameplay's low-health steps stop at 245760; this gives 10 there, so no such vibration starts.
  s.health = 409600;
  s.paper_map = 1;
  s.enemy_states.fill(0);
  return s;
}

// On failure or when a limit is reached, the outcome comes back without a picture; in_play still
// tells how many steps counted.
Outcome make(const std::shared_ptr<const data::GameData>& data, const std::filesystem::path& data_folder,
             const saves::record::Save& save, std::chrono::steady_clock::time_point deadline, const AfterStep& after,
             std::unique_ptr<effects::flare::Answers> answers, const engine::stop::Stop* stop) {
  Outcome out;
  auto bytes = save.to_bytes();
  if (!bytes.ok()) return out;
  // The one save, listed as save 0 and chosen: the world loads it after
  // its opening screens, by the game's own road.
  engine::save_files::Saves saves;
  saves.put(engine::save_files::Listing{true, {}});
  saves.put(engine::save_files::Written{{}, 0, std::move(bytes).value(), std::nullopt, std::nullopt});
  saves.settle();
  engine::loads::Loads loads(data_folder, 1);
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings;
  auto world = std::make_unique<world::World>(data);
  world->save_choice.present = true;
  world->save_choice.number = 0;
  world->answers = std::move(answers);
  // Value-initialised readings are passed on each step, so the world runs on without player input.
  const std::array<input::PadReading, 2> pads{};
  // The limits are checked between steps, so a step under way is finished first. The stop may be
  // null.
  for (std::uint32_t i = 0; i < STEPS && std::chrono::steady_clock::now() < deadline && !(stop && stop->asked()); ++i) {
    loads.settle();
    (void)saves.in_now();
    std::uint32_t elapsed = 1;
    // The canvas and frame are reused, so both are cleared before each step draws into them.
    canvas.clear_step();
    frame.clear();
    StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
    const bool early = step(*world, io, pads);
    // Steps that end early are not reported to the caller's function and do not count as in play.
    if (!early && after) after(*world, frame);
    const bool in_play = world->game_state == GameState::InGame && world->play_state == PlayState::Gameplay &&
                         !early && shows_scene(frame);
    if (!in_play) continue;
    // The count is a total and not a run: a step out of play is passed over without setting it
    // back.
    if (++out.in_play == IN_PLAY) {
      // The frame is copied, and the parts that belong to a single step are removed from the copy.
      Made made{frame, 4096};
      made.frame.one_step_record.reset();
      made.frame.one_step_flag.reset();
      made.frame.screen = false;
      out.made = std::move(made);
      return out;
    }
  }
  return out;
}

}  // namespace game::previews
