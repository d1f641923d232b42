/*
 * Turns the pipeline keys into one-line text, splits a frame's keys into single-entry sets, and
 * settles the run's up-front mode from the environment. The printers share the same small helpers
 * for lists, optionals and truths, so nested values read alike in every key. The mode is worked
 * out once and then kept for the whole run.
 */
#include "engine/gpu/src/renderer/keys.hpp"

#include <fmt/format.h>

#include <cstring>

namespace gpu::renderer {

namespace {

const char* truth(bool b) { return b ? "true" : "false"; }

std::string optional_truth(const std::optional<bool>& b) {
  return b ? fmt::format("Some({})", truth(*b)) : std::string("None");
}

// Each item's text comes from `each`; the separator goes before every item but the first, so no
// items give "[]" and two give "[a, b]".
template <typename T, typename Each>
std::string list(const std::vector<T>& items, Each each) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += each(items[i]);
  }
  return out + "]";
}

}  // namespace

// The match is exact and case counts, so "OFF" gives 2. The null test must come before strcmp,
// since getenv answers null for an unset variable.
std::uint8_t fit_mode_of(const char* value) {
  if (value && std::strcmp(value, "off") == 0) return 0;
  if (value && std::strcmp(value, "simple") == 0) return 1;
  return 2;
}

std::uint8_t fit_mode() {
  // A function-local static is initialised once even when several threads arrive together, so the
  // log line is printed once and later changes to the environment have no effect.
  static const std::uint8_t mode = [] {
    const std::uint8_t m = fit_mode_of(std::getenv("UP_FRONT"));
    engine::log::line("up-front", "mode {}", m);
    return m;
  }();
  return mode;
}

std::string to_string(const Ordered& ordered) {
  if (std::holds_alternative<Order>(ordered)) return "Order";
  if (const auto* scene = std::get_if<OrderedScene>(&ordered))
    return fmt::format("Scene {{ lit: {}, looks: {} }}", truth(scene->lit), scene->looks);
  // The two other alternatives have returned by now, so the get finds OrderedMarks.
  return fmt::format("Marks({})", optional_truth(std::get<OrderedMarks>(ordered).target));
}

std::string to_string(const SetKeys& k) {
  const auto looks = list(k.looks, [](const auto& l) { return fmt::format("({}, {})", l.first, truth(l.second)); });
  const auto scene = list(k.scene, [](const SceneAsk& s) {
    return fmt::format("({}, {}, {}, {}, {})", picture::to_string(s.paths), truth(s.hdr), truth(s.marks), s.looks,
                       looks::to_string(s.ways));
  });
  const auto marks = list(k.area_marks, [](const auto& m) {
    return fmt::format("({}, {})", picture::to_string(m.first), optional_truth(m.second));
  });
  const auto ordered = list(k.ordered, [](const Ordered& o) { return to_string(o); });
  const auto outputs = list(k.outputs, [](OutputPaths o) { return picture::to_string(o); });
  // Doubled braces print as single ones.
  return fmt::format("SetKeys {{ looks: {}, scene: {}, area_marks: {}, ordered: {}, outputs: {}, format: {}, hdr_on: {} }}",
                     looks, scene, marks, ordered, outputs, gpu_backend::format_name(k.format), truth(k.hdr_on));
}

std::string to_string(const Prepared& p) {
  const auto looks =
      list(p.looks, [](const auto& l) { return fmt::format("({}, {})", l.first, looks::to_string(l.second)); });
  return fmt::format(
      "Prepared {{ paths: {}, output: {}, lit: {}, hdr_on: {}, looks: {}, format: {}, area: {}, dots: {}, stencil: {}, "
      "jitter_2d: {}, game_light: {} }}",
      picture::to_string(p.paths), picture::to_string(p.output), truth(p.lit), truth(p.hdr_on), looks,
      gpu_backend::format_name(p.format), truth(p.area), truth(p.dots), truth(p.stencil), truth(p.jitter_2d),
      truth(p.game_light));
}

std::vector<SetKeys> SetKeys::singles() const {
  std::vector<SetKeys> out;
  // The member pointer picks the one list to fill; the others stay empty. Two looks and one scene
  // ask give three sets.
  const auto one = [&](auto member, const auto& entry) {
    SetKeys k;
    k.format = format;
    k.hdr_on = hdr_on;
    (k.*member).push_back(entry);
    out.push_back(std::move(k));
  };
  for (const auto& e : looks) one(&SetKeys::looks, e);
  for (const auto& e : scene) one(&SetKeys::scene, e);
  for (const auto& e : area_marks) one(&SetKeys::area_marks, e);
  for (const auto& e : ordered) one(&SetKeys::ordered, e);
  for (const auto& e : outputs) one(&SetKeys::outputs, e);
  return out;
}

}  // namespace gpu::renderer
