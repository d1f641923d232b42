// The renderer's askers and the keys of whole sets: which variants a set
// needs, asking them, and keeping or letting go of what was asked.

#include "engine/gpu/src/renderer/askers.hpp"

#include <algorithm>

#include "engine/gpu/src/renderer.hpp"

namespace gpu::renderer {

using namespace gpu_backend;

// Returns false only while the looks parts are absent. The scene variant's answer is dropped
// because its precondition is always true, so that set is asked even when the looks set is turned
// away.
bool Renderer::ask_fit(Paths paths, bool hdr, bool marks, std::uint8_t looks_byte, Ways ways) {
  // The simple mode makes marked and unmarked forms in one set.
  const std::uint8_t m = up_front.mode.value_or(fit_mode()) == 1 ? 2 : (marks ? 1 : 0);
  ask_variant(marking, scene_cache, SceneKey{paths, hdr, marks}, [] { return true; }, [&] {
    return [device = gpu.device, module = scene_module, layouts = scene_layouts, depth = depth_format, hdr, paths,
            m] { return scene_pipelines(device, module, layouts, depth, 0, hdr, paths, m, std::nullopt); };
  });
  // A looks byte of 0 means no looks set exists for this key, so the scene set alone completes the
  // request.
  if (looks_byte == 0) return true;
  return ask_variant(
      marking, looks_cache, LooksKey{looks_byte, ways, hdr, paths, marks}, [&] { return looks_gpu.has_value(); },
      [&] {
        // This runs only after the precondition has found `looks_gpu` filled, so the dereference
        // holds. The task carries its own copies of the handles and does not reach back into the
        // renderer.
        return [device = gpu.device, module = looks_gpu->module, meshes = looks_gpu->meshes,
                marks_meshes = looks_gpu->marks_meshes, depth = depth_format, looks_byte, hdr, paths, ways, m] {
          return looks_pipelines(device, module, module, meshes, marks_meshes, depth, looks_byte, hdr, paths, ways, m,
                                 false);
        };
      });
}

void Renderer::ask_area_marks(Paths paths, std::optional<bool> target) {
  ask_variant(marking, area_marks_cache, AreaMarksKey{paths, target}, [] { return true; }, [&] {
    return [device = gpu.device, module = scene_module, layouts = scene_layouts, depth = depth_format, paths,
            target] { return area_mark_pipelines(device, module, layouts, depth, paths, target, false); };
  });
}

// Only a scene key with a looks byte waits for the looks parts; the order picture, the marks and a
// plain scene can be asked at any time.
bool Renderer::ask_ordered(const Ordered& key) {
  const auto* scene = std::get_if<OrderedScene>(&key);
  const bool with_looks = scene && scene->looks != 0;
  return ask_variant(
      marking, ordered_cache, key, [&] { return !with_looks || looks_gpu.has_value(); },
      [&] {
        std::optional<OrderedLooks> parts;
        if (with_looks) parts = OrderedLooks{looks_gpu->module, looks_gpu->meshes, looks_gpu->marks_meshes};
        // `parts` travels inside the task, so the pointer handed to the builder stays valid for
        // the whole call.
        return [device = gpu.device, module = scene_module, layouts = scene_layouts, depth = depth_format, key,
                parts] { return ordered_pipelines(device, module, layouts, depth, key, parts ? &*parts : nullptr); };
      });
}

bool Renderer::ask_grade(bool hdr, OutputPaths paths) {
  return ask_variant(
      marking, grade_cache, GradeKey{hdr, paths}, [&] { return !hdr || hdr_gpu.has_value(); },
      [&] {
        return [device = gpu.device, module = hdr ? hdr_gpu->module : output_module, layout = grade_layout, paths,
                hdr] { return grade_pipeline(device, module, layout, paths, hdr); };
      });
}

bool Renderer::ask_final(const TextureFormat& format, bool hdr, OutputPaths paths) {
  return ask_variant(
      marking, final_cache, OutputKey{format, hdr, paths}, [&] { return !hdr || hdr_gpu.has_value(); },
      [&] {
        return [device = gpu.device, module = hdr ? hdr_gpu->module : output_module,
                layout = hdr ? hdr_gpu->final_layout : final_layout, format, paths, hdr] {
          return final_pipeline(device, module, layout, format, paths, hdr, hdr ? "fs_final_hdr" : "fs_final",
                                linear_target(format));
        };
      });
}

// Without HDR this uses the grade's layout, not the final's; with HDR it shares the HDR final
// layout. A pass that binds groups for it has to follow the same choice.
bool Renderer::ask_shown(const TextureFormat& format, bool hdr, OutputPaths paths) {
  return ask_variant(
      marking, shown_cache, OutputKey{format, hdr, paths}, [&] { return !hdr || hdr_gpu.has_value(); },
      [&] {
        return [device = gpu.device, module = hdr ? hdr_gpu->module : output_module,
                layout = hdr ? hdr_gpu->final_layout : grade_layout, format, paths, hdr] {
          return shown_pipeline(device, module, layout, format, paths, hdr, hdr ? "fs_shown_hdr" : "fs_shown",
                                linear_target(format));
        };
      });
}

// Works from its arguments alone and asks nothing. Below mode 2 it lists the frame's own paths and
// output; from mode 2 up it multiplies out the variants the frame could turn into.
SetKeys set_keys_in(std::uint8_t mode, const Prepared& p) {
  const bool full = mode >= 2;
  SetKeys keys;
  // A lit frame also gets the unlit program of each looks byte: byte 5 gives (5, true) and (5,
  // false) when lit, but only (5, false) otherwise.
  for (const auto& [b, ways] : p.looks) {
    if (b == 0) continue;
    keys.looks.emplace_back(b, p.lit);
    if (p.lit) keys.looks.emplace_back(b, false);
  }
  std::vector<bool> hdrs{false};
  if (p.hdr_on) hdrs.push_back(true);

  std::vector<picture::FrameVariant> base;
  if (full) {
    base = p.paths.frame_variants(p.lit, p.game_light);
  } else {
    for (bool h : hdrs) base.push_back({p.paths, h, false});
  }
  // Byte 0 is not skipped here, unlike above, since it still needs its plain scene set. With no
  // entries in `looks` no scene key is listed.
  for (const auto& [b, w] : p.looks) {
    for (const auto& v : base) {
      std::vector<Ways> ways{Ways{Ways::BY_VIEW}};
      if (full) {
        ways = {w};
        if (!(w.bits & Ways::SOFT_WAY) && v.point) ways.push_back(Ways{static_cast<std::uint8_t>(w.bits | Ways::LAMP_WAY)});
      }
      // Below mode 2 the unmarked key is enough in mode 1, where `ask_fit` builds both forms under
      // it. In full mode, an entry without SOFT_WAY on a variant with `point` gives 2 marks forms
      // times 2 ways, so 4 keys.
      for (bool marks : full ? std::vector<bool>{false, true} : std::vector<bool>{false})
        for (Ways way : ways) keys.scene.push_back({v.paths, v.hdr, marks, b, way});
    }
  }

  std::vector<Paths> areas{p.paths};
  if (full) {
    areas.clear();
    // 0x180 is in all four values, while 0x200 and 0x400 run through their four on and off
    // combinations. Bits already set in the frame's paths stay set.
    for (std::uint16_t add : {0x180, 0x580, 0x380, 0x780})
      areas.push_back(Paths{static_cast<std::uint16_t>(p.paths.bits | add)});
  }
  // The empty target stays when the frame has an area, or has dots without the stencil. Dots with
  // the stencil and no area take one target per HDR form instead, and with neither dots nor area
  // the list is empty, so no area marks are asked.
  std::vector<std::optional<bool>> targets{std::nullopt};
  if (p.dots && !p.area && p.stencil) {
    targets.clear();
    for (bool h : hdrs) targets.emplace_back(h);
  } else if (!p.dots && !p.area) {
    targets.clear();
  }
  for (const auto& t : targets)
    for (Paths a : areas) keys.area_marks.emplace_back(a, t);

  keys.ordered.push_back(Order{});
  for (const auto& [b, w] : p.looks)
    for (bool h : hdrs) {
      // The ways are not part of this key, so two entries with the same looks byte would give
      // equal keys; the search keeps just one.
      const Ordered scene = OrderedScene{h, b};
      if (std::find(keys.ordered.begin(), keys.ordered.end(), scene) == keys.ordered.end())
        keys.ordered.push_back(scene);
    }
  // Unlike the area marks above, dots with the stencil list both the empty target and the HDR ones
  // here.
  if (p.dots || p.area) keys.ordered.push_back(OrderedMarks{std::nullopt});
  if (p.dots && p.stencil)
    for (bool h : hdrs) keys.ordered.push_back(OrderedMarks{h});

  if (!full) {
    keys.outputs.push_back(p.output);
  } else {
    using O = OutputPaths;
    std::vector<std::uint16_t> s{0, O::GREY};
    // A frame whose 2D writes take the jitter carries it with the grey laid or not.
    if (p.jitter_2d) s.insert(s.end(), {O::JITTER_2D, O::GREY | O::JITTER_2D});
    std::vector<std::uint16_t> x{0};
    if (p.output.bits & O::BLACK_LEVEL) x.push_back(O::TWO_LEVELS);
    std::vector<std::uint16_t> e{0};
    if (p.hdr_on) {
      e.clear();
      constexpr std::uint16_t BITS[] = {O::HDR_LIFT, O::HDR_GREY, O::HDR_LAYERS, O::HDR_LIT_AREA};
      // Each n picks a subset of the four bits: n = 5 is binary 0101 and takes HDR_LIFT and
      // HDR_LAYERS. HDR_PAST_WHITE is not varied; it follows `game_light` in all sixteen.
      for (unsigned n = 0; n < 16; ++n) {
        std::uint16_t v = p.game_light ? O::HDR_PAST_WHITE : 0;
        for (unsigned i = 0; i < 4; ++i)
          if (n >> i & 1) v |= BITS[i];
        e.push_back(v);
      }
      std::sort(e.begin(), e.end());
    }
    // At most 4 * 2 * 16 = 128 outputs. Bits already in the frame's output can make some of them
    // equal; the repeats cost little, as an asker stops at a key it has asked before.
    for (auto sv : s)
      for (auto xv : x)
        for (auto ev : e) keys.outputs.push_back(O{static_cast<std::uint16_t>(p.output.bits | sv | xv | ev)});
  }
  keys.format = p.format;
  keys.hdr_on = p.hdr_on;
  return keys;
}

// Takes the mode from the same expression as `ask_fit`; the two must agree, because the listed
// marks forms depend on how that asker builds its sets.
SetKeys Renderer::set_keys(const Prepared& prepared) const {
  return set_keys_in(up_front.mode.value_or(fit_mode()), prepared);
}

// The looks come first because ordered scene keys with a looks byte are turned away while the
// looks parts are absent. The askers' answers are not looked at, so a key turned away here is not
// tried again by this call.
void Renderer::ask_keys(const SetKeys& keys) {
  for (const auto& [looks_byte, hdr] : keys.looks) make_looks(looks_byte, hdr);
  for (const auto& s : keys.scene) {
    // A software card keeps every looks program it compiled, and a record's
    // fitted looks sets are many (each path, way and marks form): only the
    // scene key is asked here. A frame asks its own looks set, the general
    // one drawing until it is made; marked, a made one is kept.
    ask_fit(s.paths, s.hdr, s.marks, 0, s.ways);
    if (s.looks != 0 && marking && looks_cache.marked)
      looks_cache.marked->insert(LooksKey{s.looks, s.ways, s.hdr, s.paths, s.marks});
  }
  for (const auto& [paths, target] : keys.area_marks) ask_area_marks(paths, target);
  for (const auto& o : keys.ordered) ask_ordered(o);
  const bool hdr = keys.hdr_on;
  // Masking drops the bits a program does not read, so many outputs share one final or grade key
  // and only the first launches a build.
  for (OutputPaths e : keys.outputs) {
    ask_final(keys.format, hdr, e.masked(hdr ? OutputPaths::FINAL_HDR : OutputPaths::FINAL));
    ask_grade(hdr, e.masked(OutputPaths::GRADE));
    ask_shown(keys.format, hdr, e);
    // 0xAFEF clears the bits 0x5010. An output with none of them gives the same key as the line
    // above and is not built twice.
    ask_shown(keys.format, hdr, e.masked(0xAFEF));
  }
}

void Renderer::mark_asked() {
  scene_cache.mark();
  looks_cache.mark();
  area_marks_cache.mark();
  ordered_cache.mark();
  grade_cache.mark();
  final_cache.mark();
  shown_cache.mark();
  // The general looks are kept by a set of keys held in the renderer, which `drop_unmarked` later
  // takes as its list to keep.
  if (looks_gpu)
    looks_asked = general_looks.asked();
  else
    looks_asked.reset();
}

// Returns how many entries were let go over all the caches. Keys the askers marked in the meantime
// stay, even those whose precondition failed, since marking comes before that check.
std::size_t Renderer::drop_unmarked(bool with_hdr) {
  std::size_t let_go = scene_cache.drop_unmarked() + looks_cache.drop_unmarked() + area_marks_cache.drop_unmarked() +
                       ordered_cache.drop_unmarked() + grade_cache.drop_unmarked() + final_cache.drop_unmarked() +
                       shown_cache.drop_unmarked();
  if (looks_asked) {
    // Moving the set out leaves the optional filled, so the reset is needed: without it the next
    // call would take the emptied set as its list and keep nothing.
    const std::set<GeneralKey> keep = std::move(*looks_asked);
    looks_asked.reset();
    if (looks_gpu) {
      let_go += general_looks.drop_unmarked(keep);
      up_front.looks_changes += 1;
    }
  }
  // HDR parts made only for sets made ahead go when no HDR look is in force.
  if (with_hdr && !hdr_on && up_front.waits_for_hdr) {
    // From here the HDR output askers return false for new keys until the parts are made again;
    // tasks already launched hold their own module and layout.
    hdr_gpu.reset();
    up_front.waits_for_hdr = false;
  }
  return let_go;
}

// The first number is the weight of what is made, the second of everything weighed. General looks
// of weights 3 and 5 with only the first made add 3 and 8.
std::pair<std::uint64_t, std::uint64_t> Renderer::programs() const {
  std::pair<std::uint64_t, std::uint64_t> sum{0, 0};
  const auto add = [&](const auto& cache) {
    const auto [made, all] = cache.weighed();
    sum.first += made;
    sum.second += all;
  };
  add(scene_cache);
  add(looks_cache);
  add(area_marks_cache);
  add(ordered_cache);
  add(grade_cache);
  add(final_cache);
  add(shown_cache);
  if (looks_gpu) {
    for (const auto& [key, weight] : general_looks.weights) {
      sum.second += weight;
      if (general_looks.made.contains(key)) sum.first += weight;
    }
  }
  return sum;
}

}  // namespace gpu::renderer
