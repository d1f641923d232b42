/*
 * Settles which fitted pipelines a frame draws with, giving none where the general ones have to
 * stand in. frame_look picks the look and keeps the last drawn one in the frame state;
 * choose_variants turns the frame's keys into a settings record, asks it through ask_record when
 * it changed, waits if need be, and only then takes the keys. That order matters, because outside
 * mode 0 take_variant stops asking once play has begun. Simple mode folds several keys into one by
 * fixing bits, so records and keys must use the same masks.
 */
#include "engine/gpu/src/renderer/variants.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/gpu/src/lighting.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/mixes.hpp"

namespace gpu::renderer {

namespace {

// Mode 0 has no name here: choose_variants then asks no record, and tests for SIMPLE_MODE alone
// treat it like the full mode.
constexpr std::uint8_t SIMPLE_MODE = 1, FULL_MODE = 2;
// The paths the room and HDR decide, left general in the simple mode.
constexpr std::uint16_t ROOM_PATHS = Paths::HDR_OVER | Paths::HDR_LIT | Paths::FOG | Paths::POINT_LIGHT;

// Beam and rim do not count: a look with beam above 0 but these three off is no look at all.
bool anything_on(const engine::looks::Look& l) { return l.lighting || l.shadows || l.grounding; }

// With lighting off, light way, beam and rim are not read, so changing them makes no new looks
// key. The lamp way also needs the frame's first light to be of kind 0 with "flashlight" in its
// kind name.
Ways ways_of(const engine::looks::Look& l, const engine::scene::Frame& frame) {
  if (!l.lighting) return Ways{Ways::BY_VIEW};
  Ways w{0};
  if (l.light_way == engine::looks::LightWay::Soft) w.bits |= Ways::SOFT_WAY;
  if (l.light_way == engine::looks::LightWay::Lamp && !frame.lights.empty() && frame.lights[0].kind == 0 &&
      frame.lights[0].kind_name.text().find("flashlight") != std::string_view::npos)
    w.bits |= Ways::LAMP_WAY;
  if (l.beam > 0.0f || l.rim > 0.0f) w.bits |= Ways::BEAM_RIM;
  return w;
}

template <typename T>
bool holds(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

std::optional<FrameLook> look_of(const engine::looks::Looks& looks, const engine::scene::Frame& frame) {
  // No switch of any area turns a look on: the place is not looked up.
  if (!anything_on(looks.base) &&
      std::none_of(looks.places.begin(), looks.places.end(),
                   [&](const auto& place) { return anything_on(looks.at(place.first)); }))
    return std::nullopt;
  const engine::looks::Look l = looks.at(frame.place_name.text());
  if (!anything_on(l)) return std::nullopt;
  return FrameLook{l, looks_byte(l), ways_of(l, frame)};
}

// Traced: A was drawn and B is wanted but not made, so A comes back with changing true. Once made,
// B comes back, still with changing true as the last look is A; the frame after finds both equal
// and the flag drops. The equality covers the look and its ways, not only the byte.
LookDrawn choose_look(const std::optional<FrameLook>& wanted, const std::optional<FrameLook>& last,
                      const std::function<bool(std::uint8_t)>& made) {
  if (!wanted) return {std::nullopt, last.has_value()};
  if (made(wanted->byte)) return {wanted, !(last == wanted)};
  // The look's pipelines are on their way: the last look stands in while its own are made.
  if (last && made(last->byte)) return {last, true};
  return {std::nullopt, true};
}

Paths scene_paths_of(const std::array<float, 12>& j, const std::array<float, 4>& steady,
                     const engine::scene::Frame& frame) {
  std::uint16_t bits = Paths::HDR_OVER | Paths::HDR_LIT;
  if (steady[0] > 0) bits |= Paths::STEADY_3D;
  if (j[0] > 0) bits |= Paths::JITTER;
  if (j[11] > 0) bits |= Paths::FINE_JITTER;
  if (j[8] > 1.5f) bits |= Paths::DOTS_PIXEL;
  if (j[3] < -0.5f) bits |= Paths::EFFECTS_ORIGINAL;
  if (j[3] > 0.5f) bits |= Paths::OWN_PICTURE;
  if (j[10] > 0.5f) bits |= Paths::SMOOTH;
  // The fog's path is the programs' test of the fog being on: its ramp
  // fades the frame with no intensity too.
  if (gpu::lighting::fog_on(frame.environment)) bits |= Paths::FOG;
  if (!frame.lights.empty() && frame.lights[0].kind == 0) bits |= Paths::POINT_LIGHT;
  // j[3] answers three tests: -2 sets EFFECTS_ORIGINAL and EFFECTS_FINE together, -1 sets
  // EFFECTS_ORIGINAL alone, 0 sets none, and 1 sets OWN_PICTURE.
  if (j[3] < -1.5f) bits |= Paths::EFFECTS_FINE;
  return Paths{bits};
}

// Without HDR both HDR bits stay set whatever over and lit say, so those frames share one key.
// With HDR outside simple mode, over true and lit false keeps HDR_OVER and clears HDR_LIT.
Paths scene_key_paths(std::uint8_t mode, Paths paths, bool hdr, bool over, bool lit) {
  std::uint16_t bits = paths.bits | Paths::HDR_OVER | Paths::HDR_LIT;
  if (mode == SIMPLE_MODE) return Paths{static_cast<std::uint16_t>(bits | ROOM_PATHS)};
  if (hdr && !over) bits &= ~Paths::HDR_OVER;
  if (hdr && !lit) bits &= ~Paths::HDR_LIT;
  return Paths{bits};
}

// The room bits are all set in simple mode and all cleared otherwise, so fog coming on leaves the
// record's paths as they were and gives ask_record no difference to act on.
Prepared frame_prepared(std::uint8_t mode, const RecordInputs& in) {
  Prepared p;
  p.paths = Paths{static_cast<std::uint16_t>(mode == SIMPLE_MODE ? in.paths.bits | ROOM_PATHS
                                                                 : in.paths.bits & ~ROOM_PATHS)};
  p.output = in.output.masked(OutputPaths::SIMPLE);
  p.lit = in.hdr;
  // While HDR is drawn before its planes and parts are made, lit is true and hdr_on false; when
  // they arrive the record differs and is asked again.
  p.hdr_on = in.hdr && in.hdr_made;
  p.looks = in.looks;
  p.format = in.format;
  p.area = in.area;
  p.dots = in.dots;
  p.stencil = in.stencil;
  p.jitter_2d = in.jitter_2d;
  p.game_light = in.hdr && in.game_light;
  return p;
}

// The state comes by value but holds references, so its writes land with the caller. Only the last
// record is compared: going from A to B and back asks A again, while prepared keeps a single A.
bool ask_record(std::uint8_t mode, const Prepared& record, RecordState st,
                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& other_sizes, const RecordAsks& asks,
                const Clocks& clocks) {
  if (st.current && *st.current == record) return false;
  // 3.
  st.current = record;
  const std::string text = to_string(record);
  st.texts.push_back(text);
  if (!holds(st.prepared, record)) st.prepared.push_back(record);
  // Lets choose_variants wait once more, now for this record's sets.
  st.waited = false;
  st.new_settings = true;
  asks.counted();
  // 4-6.
  const auto start = clocks.steady();
  const std::uint64_t before = asks.sets();
  asks.overlays(record.format);
  st.asking = true;
  asks.ask(record);
  const std::uint64_t news = asks.sets() - before;
  // 7. The window's other sizes, so a change of size finds its sets made.
  if (mode == FULL_MODE && !other_sizes.empty()) {
    // Two sizes can give the same record, so each is checked against this list too. st.current is
    // left alone: the frame's own record stays the one compared next.
    std::vector<Prepared> kept;
    for (const auto& [w, h] : other_sizes)
      for (const Prepared& p : asks.in_force(w, h))
        if (!(p == record) && !holds(st.prepared, p) && !holds(kept, p)) kept.push_back(p);
    const std::uint64_t from = asks.sets();
    std::string list = "[";
    for (const Prepared& p : kept) {
      asks.ask(p);
      const std::string t = to_string(p);
      list += (list.size() > 1 ? ", " : "") + t;
      st.texts.push_back(t);
      st.prepared.push_back(p);
    }
    engine::log::line("up-front",
                      "the settings in force on the window's other size: {} more settings kept made ({} new sets): {}",
                      kept.size(), asks.sets() - from, list + "]");
  }
  // 8.
  st.asking = false;
  const auto now = clocks.steady();
  // The clocks can be replaced, so a reading before the start gives 0 ms, not a negative time.
  const auto ms = now < start ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
  engine::log::line("up-front", "{} sets asked for {} in {} ms ({}), at={:.3f}", news, text, ms,
                    mode == FULL_MODE ? "every saving" : "fitted to the settings", clocks.wall());
  return true;
}

// ---- The frame's steps ----------------------------------------------------

namespace {

// The pointers reach the renderer's own miss count and pending flag, but in_play is copied and
// does not follow later changes.
Taking taking_of(Renderer& r) {
  return Taking{frames_mode(r), r.up_front.in_play, r.makes_behind, &r.up_front.misses, &r.frame_state.variants_pending};
}

// Both HDR forms a look needs made, asking for those that are not.
bool looks_made(Renderer& r, std::uint8_t byte, bool hdr, bool area) {
  bool made = true;
  // HDR with the area goes through true, then false; HDR alone stops after true; without HDR the
  // first pass is already false and ends the loop. A form not yet made does not stop the next from
  // being asked.
  for (const bool h : {hdr, false}) {
    if (!h && hdr && !area) break;
    r.make_looks(byte, h);
    made = made && r.general_looks.made.contains(GeneralKey{byte, h});
    if (!hdr) break;
  }
  return made;
}

}  // namespace

std::uint8_t frames_mode(const Renderer& r) { return r.up_front.mode.value_or(fit_mode()); }

std::optional<FrameLook> frame_look(Renderer& r, const engine::scene::Frame& frame, std::uint8_t set, bool hdr,
                                    bool area) {
  if (set != 0) return std::nullopt;
  FrameState& s = r.frame_state;
  const LookDrawn drawn = choose_look(look_of(r.looks, frame), s.last_look,
                                      [&](std::uint8_t byte) { return looks_made(r, byte, hdr, area); });
  s.looks_changing = drawn.changing;
  s.last_look = drawn.look;
  return drawn.look;
}

Chosen choose_variants(Renderer& r, const FrameKeys& k) {
  UpFront& u = r.up_front;
  FrameState& s = r.frame_state;
  const std::uint8_t mode = frames_mode(r);
  // 4. The settings record, and the wait before play for what it asked.
  if (mode != 0 && !(s.fixed_on && s.fixed_rect) && k.set == 0) {
    RecordInputs in;
    in.paths = k.paths;
    in.output = k.output;
    in.hdr = k.hdr;
    in.hdr_made = r.hdr_gpu.has_value() && s.planes.has_value();
    in.game_light = k.game_light;
    in.looks = up_front_looks_of(r.looks, mode);
    in.format = k.format;
    in.area = k.area;
    in.dots = k.dots;
    in.stencil = has_stencil(r.depth_format);
    in.jitter_2d = k.jitter_2d;
    RecordAsks asks;
    asks.sets = [&r] { return r.sets_count(); };
    asks.ask = [&r](const Prepared& p) { r.ask_keys(r.set_keys(p)); };
    asks.overlays = [&r](TextureFormat f) {
      r.overlays.make(r.gpu, f);
      r.overlays.make_beside(r.gpu, f);
    };
    asks.counted = [&r] {
      if (!counted_made()) make_counted(r.gpu);
    };
    asks.in_force = [&](std::uint32_t w, std::uint32_t h) {
      Mix mix;
      mix.names = {"in force"};
      mix.looks = r.looks;
      if (r.hdr_on) mix.hdr = r.hdr_on->profile;
      mix.room = s.room;
      mix.black_level = s.black_level.on;
      mix.picture = r.picture_settings;
      return r.prepared_of(mix, w, h, k.format);
    };
    ask_record(mode, frame_prepared(mode, in),
               RecordState{u.current, u.drawn, u.besides, u.waited, u.new_settings, u.asking}, s.other_sizes, asks,
               Clocks{});
    if (k.shows_3d && !u.waited && !u.held) r.wait_up_front();
  }
  // Built after the wait, which may have raised in_play: from then on, outside mode 0, an output
  // or scene key never asked is a miss.
  const Taking t = taking_of(r);
  Chosen c;
  // 7. The output keys.
  const bool hdr = k.hdr;
  const auto cut = [&](std::uint16_t mask) {
    return k.output.masked(mode == SIMPLE_MODE ? mask & OutputPaths::SIMPLE : mask);
  };
  if (k.may_show) c.shown = fit_shown(r, t, k.format, hdr, cut(hdr ? OutputPaths::SHOWN_HDR : OutputPaths::SHOWN));
  if (!c.shown && k.set == 0) {
    const OutputPaths fp = cut(hdr ? OutputPaths::FINAL_HDR : OutputPaths::FINAL);
    const OutputPaths gp = cut(OutputPaths::GRADE);
    c.final_pipeline = take_variant(r.final_cache, OutputKey{k.format, hdr, fp},
                                    [&] { return r.ask_final(k.format, hdr, fp); }, t);
    c.grade = take_variant(r.grade_cache, GradeKey{hdr, gp}, [&] { return r.ask_grade(hdr, gp); }, t);
  }
  // 8. The scene and looks keys.
  if (k.set == 0 && k.shows_3d) {
    const Paths paths = scene_key_paths(mode, k.paths, hdr, k.over, k.lit_area);
    // The simple mode's sets hold the marked and unmarked forms together.
    const bool marks = mode != SIMPLE_MODE && k.marks;
    const std::uint8_t byte = k.look ? k.look->byte : 0;
    const Ways ways = k.look && mode != SIMPLE_MODE ? k.look->ways : Ways{Ways::BY_VIEW};
    const auto ask = [&] { return r.ask_fit(paths, hdr, marks, byte, ways); };
    const ScenePipelines* scene = take_variant(r.scene_cache, SceneKey{paths, hdr, marks}, ask, t);
    // Fitted looks sets are asked by the frames, never before play: no miss.
    Taking first_ask = t;
    first_ask.in_play = false;
    const LooksPipelines* looks =
        byte ? take_variant(r.looks_cache, LooksKey{byte, ways, hdr, paths, marks}, ask, first_ask) : nullptr;
    // A fitted scene is given only along with its fitted looks: while a needed looks set is not
    // ready, the general pipelines draw the scene.
    if (scene && (!byte || looks)) c.scene = scene;
  }
  return c;
}

// Each switched-on key is taken even after one came back null, so one absent set does not hold
// back the asking of the others.
InOrder take_in_order(const InOrderSwitches& w, const std::function<const ScenePipelines*(const Ordered&)>& take) {
  InOrder o;
  bool ready = true;
  const auto taken = [&](const Ordered& key) {
    const ScenePipelines* set = take(key);
    ready = ready && set != nullptr;
    return set;
  };
  o.order = taken(Order{});
  o.scene = taken(OrderedScene{w.lit, w.looks});
  // Unlit, the scene's own set serves the second drawing too.
  if (w.unlit) o.unlit = w.lit ? taken(OrderedScene{false, w.looks}) : o.scene;
  if (w.area) o.marks = taken(OrderedMarks{std::nullopt});
  // The test is for presence, not value: area_marks holding false still takes its own key.
  if (w.area_marks) o.stencil_marks = taken(OrderedMarks{w.area_marks});
  o.ready = ready;
  return o;
}

const gpu_backend::RenderPipeline* fit_shown(Renderer& r, const Taking& t, TextureFormat format, bool hdr,
                                             OutputPaths paths) {
  return take_variant(r.shown_cache, OutputKey{format, hdr, paths}, [&] { return r.ask_shown(format, hdr, paths); },
                      t);
}

const ScenePipelines* take_ordered(Renderer& r, const Ordered& key) {
  return take_variant(r.ordered_cache, key, [&] { return r.ask_ordered(key); }, taking_of(r));
}

// Both HDR bits are forced on, and in simple mode the fog and point-light bits too, so these never
// split the key. The ask returns true regardless, so take_variant goes on to the cache.
const ScenePipelines* take_area_marks(Renderer& r, Paths paths, std::optional<bool> in_scene) {
  const std::uint16_t room = frames_mode(r) == SIMPLE_MODE ? ROOM_PATHS : 0;
  const Paths key{static_cast<std::uint16_t>(paths.bits | Paths::HDR_OVER | Paths::HDR_LIT | room)};
  return take_variant(r.area_marks_cache, AreaMarksKey{key, in_scene}, [&] {
    r.ask_area_marks(key, in_scene);
    return true;
  }, taking_of(r));
}

}  // namespace gpu::renderer
