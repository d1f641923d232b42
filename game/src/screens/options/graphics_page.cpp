/*
 * Runs the graphics options page and works out which settings its rows can lead to. step_picture
 * is a pure step from one picture to the next; step_row adds the rows whose values sit beside the
 * picture in Graphics. value_text, help_text and greyed read the same state to draw a row, and
 * their conditions have to agree with the guards in step_picture. run draws from the options
 * screen's state and then takes input, so a press shows in the next drawing. round_row and
 * every_reachable repeat step_picture to list pictures that presses can reach.
 */
#include "game/src/screens/options/graphics_page.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/window.hpp"
#include "game/src/fade.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/options/brightness_rows.hpp"
#include "game/src/screens/options/flow.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::options::graphics_page {

namespace {

using engine::picture::Effects;
using engine::picture::Picture;
using engine::picture::Resolution;
using engine::picture::Scale;
using engine::picture::Steady;
using engine::looks::GroundWay;
using engine::looks::LightWay;

// A true modulo: a step left from 0 lands on n − 1.
int wrap(int v, int n) { return ((v % n) + n) % n; }

// Size, clear maps, the steady details, the light way and the ground way are left alone, so those
// choices survive a visit to this look.
Picture original_look(Picture p) {
  p.resolution = Resolution::times(1);
  p.scale = Scale::Original;
  p.jitter.on = false;
  p.original_dither = true;
  p.effects = Effects::Dither;
  p.steady = Steady::Off;
  p.lighting = false;
  p.smooth = false;
  p.grounding = false;
  return p;
}

// Scale, size and the steady fields keep their values, and lighting comes on in whichever light
// way the picture last held.
Picture native_look(Picture p) {
  p.resolution.tag = Resolution::Tag::Native;  // the multiple is kept for a later step back
  p.jitter.on = true;
  p.original_dither = false;
  p.effects = Effects::Fine;
  p.lighting = true;
  p.smooth = true;
  p.grounding = true;
  return p;
}

// The page's own labels write their gaps as underscores; help texts are written with spaces and
// pass through here before drawing.
std::string underscored(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

// The fields stepping can change, in one order, each with how many values it
// takes (`sizes` for the size); the others stay as the start had them
// throughout a walk. The packed key and the dense index both walk them.
template <typename Put>
void each_stepped_field(const Picture& p, std::uint64_t sizes, Put put) {
  // The counts must cover each value: key_of turns them into bit widths and Dense into radices, so
  // a value at or above its count would run into its neighbour's place. A new stepped field also
  // has to go into Dense's REST.
  put(static_cast<std::uint64_t>(p.scale), 4);
  put(p.size, sizes);
  put(p.jitter.on, 2);
  put(p.original_dither, 2);
  put(static_cast<std::uint64_t>(p.effects), 4);
  put(p.clear_maps, 2);
  put(static_cast<std::uint64_t>(p.steady), 3);
  put(p.steady_corners, 2);
  put(p.steady_textures, 2);
  put(p.lighting, 2);
  put(static_cast<std::uint64_t>(p.light_way), 3);
  put(p.smooth, 2);
  put(p.grounding, 2);
  put(static_cast<std::uint64_t>(p.ground_way), 2);
}

// The stepped fields packed, so this key tells the walk's pictures apart.
std::uint64_t key_of(const Picture& p) {
  // Times 3 gives 256 | 3 = 259 and Native gives 0, whatever multiple it still carries; the
  // resolution row likewise counts Native as 0.
  const bool times = p.resolution.tag == Resolution::Tag::Times;
  std::uint64_t k = times ? (std::uint64_t{1} << 8 | p.resolution.factor) : 0;
  each_stepped_field(p, 256, [&k](std::uint64_t value, std::uint64_t count) {
    // Shifts by the bits the largest value needs: 2 values take 1 bit, 3 or 4 take 2, and 256 take
    // 8.
    k = k << std::bit_width(count - 1) | value;
  });
  // The resolution's 9 bits and the fields' 25 fill the low 34, which leaves the top bit free as a
  // marker.
  return k | std::uint64_t{1} << 63;  // never the empty slot's 0
}

// A set of packed keys, open addressing with linear probing, kept at most
// half full.
class Seen {
 public:
  // The slot count has to stay a power of two, because place() wraps with size − 1 as a mask;
  // grow() doubles it and so keeps that.
  Seen() : slots_(1024, 0) {}
  // Adds the key; false when it was there already.
  bool insert(std::uint64_t key) {
    // Checked before placing, so an empty slot remains and the probe loop ends. With 1024 slots
    // and 512 keys held, the next call sees 2 × 513 > 1024 and doubles the table first.
    if (2 * (count_ + 1) > slots_.size()) grow();
    if (!place(slots_, key)) return false;
    ++count_;
    return true;
  }

 private:
  // Works on the table it is given and leaves count_ alone, which lets grow() refill the bigger
  // table with it. The key must not be 0, the mark of an empty slot.
  static bool place(std::vector<std::uint64_t>& slots, std::uint64_t key) {
    const std::size_t mask = slots.size() - 1;
    // The low bits of a product depend on just the low bits of the key, so the slot is taken from
    // bit 20 upwards, where more of the packed fields have mixed in.
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots[at] != 0) {
      if (slots[at] == key) return false;
      at = (at + 1) & mask;
    }
    slots[at] = key;
    return true;
  }
  // Keys are placed afresh rather than copied, since the wider mask changes where a probe starts.
  void grow() {
    std::vector<std::uint64_t> bigger(slots_.size() * 2, 0);
    for (std::uint64_t k : slots_) {
      if (k != 0) place(bigger, k);
    }
    slots_ = std::move(bigger);
  }
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace

bool fits_smaller(const Picture& picture, std::uint32_t height) {
  const auto& r = picture.resolution;
  return r.tag == Resolution::Tag::Times && 224 * std::uint32_t{r.factor} < height;
}

// Takes d as 1 or −1 and leaves its argument untouched. A row that has no effect at present, or
// whose value is not in the picture, returns an equal picture, which the callers rely on to notice
// that nothing new was reached.
Picture step_picture(const Picture& picture, int row, int d, std::uint32_t height) {
  Picture p = picture;
  switch (row) {
    case 0:
      // Looks 0 and 1 swap with each other in either direction; from another look the direction
      // picks the one to go to.
      if (p.look() == 0) return native_look(p);
      if (p.look() == 1) return original_look(p);
      return d > 0 ? original_look(p) : native_look(p);
    case 2:
      if (fits_smaller(p, height)) p.scale = static_cast<Scale>(wrap(static_cast<int>(p.scale) + d, 4));
      break;
    case 3:
      if (fits_smaller(p, height)) {
        // The largest whole multiple of 224 lines that fits, at most 20. Size 0 is Auto, so 1080
        // lines give 0 to 4. A size already above that widens the cycle: from 6, a step right
        // wraps to 0 and a step left gives 5.
        const int m = height < 224 ? 1 : static_cast<int>(std::clamp<std::uint32_t>(height / 224, 1, 20));
        const int n = std::max<int>(m, p.size) + 1;
        p.size = static_cast<std::uint8_t>(wrap(p.size + d, n));
      }
      break;
    case 4: {
      const bool times = p.resolution.tag == Resolution::Tag::Times;
      const int current = times ? p.resolution.factor : 0;
      // Using height − 1 keeps the multiples strictly below the display: 1120 lines offer 1 to 4,
      // because 5 would equal Native. An unknown height of 0 offers 8. A larger current multiple
      // keeps its place, so 7 at 1080 lines steps right to Native and left to 6.
      const int m = height == 0 ? 8 : static_cast<int>(std::min<std::uint32_t>((height - 1) / 224, 20));
      const int v = wrap(current + d, std::max(m, current) + 1);
      p.resolution = v == 0 ? Resolution::native() : Resolution::times(static_cast<std::uint8_t>(v));
      break;
    }
    case 5: {
      // Two flags make three choices: 0 full color, 1 jitter, 2 the original's dither. Jitter wins
      // when both flags are set, and the writes below leave at most one of them on.
      const int current = p.jitter.on ? 1 : p.original_dither ? 2 : 0;
      const int v = wrap(current + d, 3);
      p.jitter.on = v == 1;
      p.original_dither = v == 2;
      break;
    }
    case 6:
      if (!(p.original_dither && !p.jitter.on)) p.smooth = !p.smooth;
      break;
    case 7: {
      // Large is counted as Fine, as value_text shows both under one name, and the cycle runs over
      // three values.
      const int current = p.effects == Effects::Large ? static_cast<int>(Effects::Fine) : static_cast<int>(p.effects);
      p.effects = static_cast<Effects>(wrap(current + d, 3));
      break;
    }
    case 8:
      p.steady = static_cast<Steady>(wrap(static_cast<int>(p.steady) + d, 3));
      break;
    case 9:
      if (p.steady != Steady::Off) p.steady_corners = !p.steady_corners;
      break;
    case 10:
      if (p.steady != Steady::Off) p.steady_textures = !p.steady_textures;
      break;
    case 12:
      p.clear_maps = !p.clear_maps;
      break;
    case 13: {
      // The row's cycle is off, Soft, Lamp, and it does not set Today itself. A picture that holds
      // Today goes right to Soft here; without this case it would count as 1 and skip to Lamp. To
      // the left it turns lighting off.
      if (p.lighting && p.light_way == LightWay::Today && d > 0) {
        p.light_way = LightWay::Soft;
        break;
      }
      const int current = !p.lighting ? 0 : p.light_way == LightWay::Lamp ? 2 : 1;
      const int v = wrap(current + d, 3);
      p.lighting = v != 0;
      // Turning the light off keeps the way, so the look row's Native can bring the same way back.
      if (v != 0) p.light_way = v == 2 ? LightWay::Lamp : LightWay::Soft;
      break;
    }
    case 14: {
      // Off, Original, Contact as 0, 1, 2; as with the light, going to off leaves ground_way as it
      // was.
      const int current = !p.grounding ? 0 : p.ground_way == GroundWay::Contact ? 2 : 1;
      const int v = wrap(current + d, 3);
      p.grounding = v != 0;
      if (v != 0) p.ground_way = v == 2 ? GroundWay::Contact : GroundWay::Original;
      break;
    }
    default:
      break;
  }
  return p;
}

// The named multiples carry a familiar screen size; others show their real line count, so 3 gives
// "3x_672". n is ignored for Native.
std::string resolution_label(bool multiple, std::uint32_t n) {
  if (!multiple) return "Native";
  switch (n) {
    case 1: return "Original";
    case 5: return "5x_1080p";
    case 7: return "7x_1440p";
    case 9: return "9x_4K";
    case 12: return "12x_5K";
    default: return fmt::format("{}x_{}", n, n * 224);
  }
}

// Out-of-range values still give a text: looks above 2 read as Custom, the scale is masked to the
// table's four entries, and an unknown row gives an empty string.
std::string value_text(const Graphics& g, int row) {
  const Picture& p = g.picture;
  const auto on_off = [](bool on) { return std::string(on ? "On" : "Off"); };
  switch (row) {
    case 0: {
      constexpr std::array<const char*, 3> LOOKS = {"Original", "Native", "Custom"};
      return LOOKS[std::min<std::size_t>(p.look(), 2)];
    }
    case 1: return g.rate_chosen ? fmt::format("{}", g.rate) : "Native";
    case 2: {
      constexpr std::array<const char*, 4> SCALES = {"Original", "Sharpest", "Fill", "Fill_Hard"};
      return SCALES[static_cast<std::size_t>(p.scale) & 3];
    }
    case 3: return p.size == 0 ? "Auto" : fmt::format("{}x", p.size);
    case 4: return resolution_label(p.resolution.tag == Resolution::Tag::Times, p.resolution.factor);
    case 5: return p.jitter.on ? "Jitter" : p.original_dither ? "Original_Dither" : "Full_Color";
    case 6: return on_off(p.smooth);
    case 7:
      return p.effects == Effects::Full ? "Full_Color" : p.effects == Effects::Dither ? "Original_Dither" : "Original_Fine";
    case 8: return p.steady == Steady::Off ? "Off" : p.steady == Steady::On ? "On" : "Moving_Only";
    case 9: return on_off(p.steady_corners);
    case 10: return on_off(p.steady_textures);
    case 11: return g.full_screen ? "Full_Screen" : "Window";
    case 12: return on_off(p.clear_maps);
    case 13:
      if (!p.lighting) return "Original";
      return p.light_way == LightWay::Today ? "Hard_edges" : p.light_way == LightWay::Soft ? "Soft_edges" : "Real_lamp";
    case 14:
      if (!p.grounding) return "Off";
      return p.ground_way == GroundWay::Original ? "Original" : "Contact";
    case 15: return g.readout == 0 ? "Off" : g.readout == 1 ? "Frame_Rate" : "Full";
    case 16: return g.side == 1 ? "Left" : "Right";
    default: return "";
  }
}

// When a row depends on another setting, the text names that setting instead of describing the
// value. Otherwise it explains the value in force.
std::string help_text(const Graphics& g, int row) {
  const Picture& p = g.picture;
  const bool smaller = fits_smaller(p, g.display_height);
  switch (row) {
    case 0: {
      constexpr std::array<const char*, 3> LOOKS = {"The original's look", "Native resolution, your look",
                                                    "Left/Right: Original or Native"};
      return LOOKS[std::min<std::size_t>(p.look(), 2)];
    }
    case 1:
      if (g.rate_chosen) {
        // A screen rate of 0 means it is not known and skips this hint. With a 60 screen, choosing
        // 120 says it shows up to 60.
        if (g.screen_rate != 0 && g.rate > g.screen_rate) return fmt::format("This screen shows up to {}", g.screen_rate);
        return fmt::format("At most {} pictures a second", g.rate);
      }
      return g.screen_rate != 0 ? fmt::format("The screen's own rate: {}", g.screen_rate) : "The screen's own rate";
    case 2: {
      if (!smaller) return "At a Resolution below Native";
      constexpr std::array<const char*, 4> FILTERS = {"Nearest Neighbor", "Pixel Perfect", "Sharp Bilinear",
                                                      "Nearest Neighbor"};
      constexpr std::array<const char*, 4> LOOKS = {"TV look", "Square pixels", "Fills the screen", "Fills screen"};
      const auto at = static_cast<std::size_t>(p.scale) & 3;
      return fmt::format("({}) {}", FILTERS[at], LOOKS[at]);
    }
    case 3:
      if (!smaller) return "At a Resolution below Native";
      return p.size == 0 ? "As large as fits" : fmt::format("Each pixel {} times larger", p.size);
    case 4:
      if (p.resolution.tag == Resolution::Tag::Native) return "The screen's own pixels";
      if (!smaller) return "As the screen's pixels: Native";
      return p.resolution.factor == 1 ? "The original's own detail" : "Finer 3D, scaled to the screen";
    case 5:
      if (p.jitter.on) return "Full color with your jitter";
      return p.original_dither ? "The original's colors and dither" : "Full color, no dither";
    case 6:
      if (p.original_dither && !p.jitter.on) return "With Full Color or Jitter above";
      return p.smooth ? "Full color without its steps" : "Full color in the game's steps";
    case 7:
      if (p.effects == Effects::Fine || p.effects == Effects::Large) return "The original's dots and red edge";
      return p.effects == Effects::Dither ? "Lights in the original's dots" : "Lights in full color, no dither";
    case 8:
      // This row stays steppable and ungreyed at other resolutions; the hint alone tells that it
      // has no use there.
      if (!(p.resolution.is_times(1) && smaller)) return "At Resolution Original only";
      return p.steady == Steady::Off  ? "The console's jumpy 3D"
             : p.steady == Steady::On ? "Steady 3D everywhere"
                                      : "Steady characters only";
    case 9:
      if (p.steady == Steady::Off) return "With On or Moving Only above";
      return p.steady_corners ? "Exact corners, no jumps" : "Corners snap to whole pixels";
    case 10:
      if (p.steady == Steady::Off) return "With On or Moving Only above";
      return p.steady_textures ? "Textures placed by depth" : "Textures flat, as the console";
    case 11: return g.full_screen ? "Cmd F or Alt Enter: window" : "Cmd F or Alt Enter: full screen";
    case 12: return p.clear_maps ? "Maps from clearer pictures" : "The game's own maps";
    case 13:
      if (!p.lighting) return "The original's light";
      return p.light_way == LightWay::Today  ? "Per pixel, a hard line"
             : p.light_way == LightWay::Soft ? "Per pixel, the sides fading"
                                             : "Per pixel, as a hand lamp";
    case 14:
      if (!p.grounding) return "No shade where things meet";
      return p.ground_way == GroundWay::Original ? "Shade where things meet" : "The same, rooms kept brighter";
    case 15:
      if (g.readout == 0) return "No numbers on the screen";
      if (g.no_room) return "No room beside the picture here";
      // The full readout's own hint, 27 characters; a readout above 2 counts as full.
      return g.readout == 1 ? "Pictures a second, at the top" : "Processor and graphics load";
    case 16:
      if (g.readout == 0) return "With Frame Rate or Full above";
      if (g.no_room) return "No room beside the picture here";
      return g.side == 1 ? "In the bar left of the picture" : "In the bar right of the picture";
    default: return "";
  }
}

// These are the conditions under which step_picture, or step_row for row 16, ignores a press.
// Change both together, or a row will look live and not respond.
bool greyed(const Graphics& g, int row) {
  const Picture& p = g.picture;
  switch (row) {
    case 2:
    case 3: return !fits_smaller(p, g.display_height);
    case 6: return p.original_dither && !p.jitter.on;
    case 9:
    case 10: return p.steady == Steady::Off;
    case 16: return g.readout == 0;
    default: return false;
  }
}

// x_shift moves the name to the left, while value_column is the centre of the value counted from
// the canvas's left edge. The 160 and 112 taken off turn canvas positions into centred ones.
void draw_row(world::World& world, engine::draw2d::Canvas& canvas, Links& links, int row, std::int32_t x_shift,
              std::int32_t value_column, std::int32_t y, bool highlighted) {
  if (row < 0 || row >= COUNT) return;
  const Graphics& g = world.options_screen.graphics;
  auto& t = world.text;
  t.colour = greyed(g, row) ? 8 : 7;
  t.layer = 8;
  // These rows refine a row above them: 6 belongs to 5, 9 and 10 to 8, and 16 to 15.
  const bool indented = row == 6 || row == 9 || row == 10 || row == 16;
  t.x = t.line_start = (indented ? 76 : 64) - x_shift - 160;
  t.y = y - 112;
  text::draw_glyphs(world, canvas, ROWS[static_cast<std::size_t>(row)], 99);
  const std::string value = value_text(g, row);
  const auto w = static_cast<std::int32_t>(brightness_rows::width(t.widths, value));
  const std::int32_t left = value_column - w / 2;  // from the canvas's left edge
  t.x = t.line_start = left - 160;
  t.y = y - 112;
  text::draw_glyphs(world, canvas, value, 99);
  if (highlighted) {
    const std::uint32_t held = world.pads.empty() ? 0 : world.pads[0].held;
    // The arrows keep a minimum distance so that short values do not make them jump. At column 239
    // a value 40 wide leaves them at 192 and 283; one 100 wide pushes them out to 184 and 294.
    brightness_rows::arrows(world.steps[STEP_COUNTER], links, held, std::min(left - 5, value_column - 47),
                            std::max(left + w + 5, value_column + 44), y);
  }
}

// Presses right on one row until a picture comes back, adding to the list those it does not hold
// yet. A row that cannot step adds nothing, as its first step already equals the start.
void round_row(std::vector<Reached>& list, int row, const std::optional<std::string>& label, const Picture& start,
               std::uint32_t height) {
  std::vector<Picture> met{start};
  Picture at = start;
  for (int steps = 1;; ++steps) {
    at = step_picture(at, row, 1, height);
    // Compares with each picture met, not just the start, because a cycle may not return to it:
    // lighting at Today goes Soft, Lamp, off, Soft, and a test against the start would loop
    // forever.
    if (std::find(met.begin(), met.end(), at) != met.end()) return;
    met.push_back(at);
    const bool known = std::any_of(list.begin(), list.end(), [&](const Reached& r) { return r.reached == at; });
    // A known picture is skipped but still walked through, and its press still counts in the
    // number of later names.
    if (known) continue;
    std::string name = fmt::format("{} +{}", ROWS[static_cast<std::size_t>(row)], steps);
    if (label) name = fmt::format("{}, {}", *label, name);
    list.push_back({std::move(name), row, at, start});
  }
}

namespace {

// The fields stepping changes as one index into a mixed-radix space sized
// from the start and the display, so the walk's seen set is a bit per
// setting (about a megabyte at 2160 lines); none when the start holds a
// value outside the space or the space is too large.
class Dense {
 public:
  static std::optional<Dense> of(const Picture& start, std::uint32_t height) {
    Dense d;
    // These two limits repeat those of rows 4 and 3 in step_picture and must stay equal to them; a
    // step beyond them would index outside the bit set.
    const std::uint32_t most_factor = height == 0 ? 8 : std::min<std::uint32_t>((height - 1) / 224, 20);
    const std::uint32_t most_size = height < 224 ? 1 : std::min<std::uint32_t>(height / 224, 20);
    // The look row's Original gives the multiple 1 even where no multiple fits.
    d.factors_ = std::max<std::uint32_t>({most_factor, start.resolution.factor, 1}) + 1;
    d.sizes_ = std::max<std::uint32_t>(most_size, start.size) + 1;
    // Checking the start is enough, since steps wrap within the same ranges.
    if (!d.within(start)) return std::nullopt;
    // At 2160 lines both limits are 9, so 10 × 4 × 10 × 18432 = 7372800 bits, or 921600 bytes. The
    // cap of 2^28 bits is 32 MiB, which a start with a very large multiple and size can exceed.
    const std::uint64_t count = std::uint64_t{d.factors_} * 4 * d.sizes_ * REST;
    if (count > (std::uint64_t{1} << 28)) return std::nullopt;
    d.bits_.assign(static_cast<std::size_t>((count + 63) / 64), 0);
    return d;
  }
  // Returns true when the picture is new, the same contract as Seen::insert, so walk() can use
  // either.
  bool insert(const Picture& p) {
    const std::uint64_t i = index(p);
    std::uint64_t& word = bits_[static_cast<std::size_t>(i >> 6)];
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    if (word & bit) return false;
    word |= bit;
    return true;
  }

 private:
  // jitter 2, dither 2, effects 4, clear maps 2, steady 3, corners 2,
  // textures 2, lighting 2, light way 3, smoothing 2, grounding 2, ground way 2.
  static constexpr std::uint64_t REST = 2 * 2 * 4 * 2 * 3 * 2 * 2 * 2 * 3 * 2 * 2 * 2;
  bool within(const Picture& p) const {
    // A multiple of 0 would share its index with Native. The size needs no check because sizes_
    // already makes room for the start's.
    const bool zero_times = p.resolution.tag == Resolution::Tag::Times && p.resolution.factor == 0;
    return !zero_times && static_cast<std::uint32_t>(p.steady) < 3 && static_cast<std::uint32_t>(p.light_way) < 3 &&
           static_cast<std::uint32_t>(p.ground_way) < 2 && static_cast<std::uint32_t>(p.effects) < 4 &&
           static_cast<std::uint32_t>(p.scale) < 4;
  }
  // The resolution is the leading digit, with 0 for Native; each further field multiplies by its
  // radix and adds its value.
  std::uint64_t index(const Picture& p) const {
    const bool times = p.resolution.tag == Resolution::Tag::Times;
    std::uint64_t i = times ? p.resolution.factor : 0;
    each_stepped_field(p, sizes_, [&i](std::uint64_t value, std::uint64_t radix) { i = i * radix + value; });
    return i;
  }
  std::uint32_t factors_ = 1, sizes_ = 1;
  std::vector<std::uint64_t> bits_;
};

// Goes breadth first through a queue that grows as it is read. It uses an index because push_back
// may move the elements. The caller must have put the queue's first picture into the set already.
template <typename Insert>
void walk(std::vector<Picture>& queue, std::uint32_t height, Insert insert) {
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (int row = 0; row <= 15; ++row) {
      // The frame rate and full screen rows do not belong to the picture.
      if (row == 1 || row == 11) continue;
      for (int d : {1, -1}) {
        Picture next = step_picture(queue[i], row, d, height);
        if (insert(next)) queue.push_back(next);
      }
    }
  }
}

}  // namespace

// The result begins with the start and goes on in order of the fewest presses needed.
std::vector<Picture> every_reachable(const Picture& start, std::uint32_t height) {
  std::vector<Picture> queue{start};
  if (auto dense = Dense::of(start, height)) {
    // Marked first because the queue already holds it; otherwise a step back to the start would
    // queue it again.
    dense->insert(start);
    walk(queue, height, [&](const Picture& p) { return dense->insert(p); });
  } else {
    // The hashed set takes over where the bit set cannot be sized for this start.
    Seen seen;
    seen.insert(key_of(start));
    walk(queue, height, [&](const Picture& p) { return seen.insert(key_of(p)); });
  }
  return queue;
}

}  // namespace game::screens::options::graphics_page

namespace game::screens::options::graphics_page {

namespace {

using world::World;

constexpr std::int32_t SHOWN = 8;  // rows on the page at once
constexpr std::int32_t LAST_FIRST = COUNT - SHOWN;

// Moves the window just far enough to show the row. With 0 kept, row 9 gives 9 − 7 = 2; with 5
// kept, row 1 gives 1; a row already in view leaves it in place, within the list's ends.
std::int32_t first_shown(std::int32_t row, std::int32_t kept) {
  return std::clamp(std::max(std::min(row, kept), row - (SHOWN - 1)), 0, LAST_FIRST);
}


// The rows whose stepping is the page's own rather than the picture's.
void step_row(Graphics& g, int row, int d) {
  switch (row) {
    case 1: {
      const auto next = engine::window::FrameRate::stepped(g.rate_chosen, g.rate, d);
      g.rate_chosen = next.chosen;
      g.rate = next.rate;
      break;
    }
    case 11:
      g.full_screen = !g.full_screen;
      g.full_screen_ask = g.full_screen;
      break;
    case 15: {
      // A readout above 2 counts as 2, so a step left from it gives 1. Adding 3 before the last
      // modulo makes a step left from 0 land on 2.
      const int index = std::min<int>(g.readout, 2);
      g.readout = static_cast<std::uint8_t>(((index + d) % 3 + 3) % 3);
      break;
    }
    case 16:
      if (g.readout != 0) g.side ^= 1;
      break;
    default:
      g.picture = step_picture(g.picture, row, d, g.display_height);
      break;
  }
}

// Leaves towards step 19 while the application still prepares the picture
// for play, else fades out in step 18.
void leave(World& world) {
  if (flow::opened_at_page(world) && flow::picture_wait(world)) {
    flow::to(world, HOLD_GRAPHICS);
  } else {
    // The fade out starts in this branch alone; the holding step leaves the fade's status as it
    // is.
    world.fade.status = fade::OUT;
    flow::to(world, LEAVE_GRAPHICS);
  }
}

void input(World& world) {
  auto& s = world.options_screen;
  show_game::control(world, 3);
  // Counts the steps since the last move, up to 8. A move sets it to 0, so the rows take input
  // again on the eighth step after it; Cancel and the shoulder buttons below do not wait.
  s.highlight = std::min(s.highlight, 7) + 1;
  // Option closes the page when the game was in play, unless Enter was pressed with it. It returns
  // at once so that the Cancel check below cannot leave a second time.
  if (s.highlight == 8 && world.previous == GameState::InGame && flow::pressed(world, Action::Option) &&
      !flow::pressed(world, Action::Enter)) {
    menu_sound(world, SOUND_BACK);
    if (flow::opened_at_page(world)) {
      leave(world);
    } else {
      flow::to(world, LEAVE);
    }
    return;
  }
  if (s.highlight == 8) {
    // Updated just while the highlight is at rest, so during a glide it still names the row being
    // left.
    s.graphics_previous = s.graphics_row;
    const std::uint32_t r = flow::repeat(world), p = flow::pressed(world);
    // Up adds COUNT − 1 instead of subtracting 1, which keeps the modulo away from negatives: row
    // 0 goes to the last row.
    for (const auto& [bit, move] : {std::pair{input::GO_UP, COUNT - 1}, std::pair{input::GO_DOWN, 1}}) {
      if ((r & bit) == 0) continue;
      menu_sound(world, SOUND_MOVE);
      s.graphics_row = (s.graphics_row + move) % COUNT;
      s.highlight = 0;
      s.graphics_first = first_shown(s.graphics_row, s.graphics_first);
    }
    // Values change on new presses, not on repeat pulses, so holding a direction gives a single
    // step. Right wins if both are pressed, and an up or down in the same step has already changed
    // the row.
    if (p & (input::GO_LEFT | input::GO_RIGHT)) {
      menu_sound(world, SOUND_MOVE);
      step_row(s.graphics, s.graphics_row, (p & input::GO_RIGHT) ? 1 : -1);
    }
  }
  const bool cancel = flow::pressed(world, Action::Cancel);
  if (cancel || (flow::pressed(world) & engine::controller::SHOULDERS)) {
    menu_sound(world, cancel ? SOUND_BACK : SOUND_CHOOSE);
    leave(world);
  }
}

}  // namespace

void run(World& world, StepIo& io, Links& links) {
  auto& s = world.options_screen;
  // Over a scene from play the whole page sits 16 pixels higher, so each position below subtracts
  // it.
  const std::int32_t a = from_play_with_scene(world) ? 16 : 0;
  draw_centred(world, io.canvas, "GRAPHICS_&_MUSIC", -92 - a, 8);
  const std::int32_t row = std::clamp(s.graphics_row, 0, COUNT - 1);
  // Worked out afresh for drawing, so the row is in view even if it was changed without updating
  // graphics_first.
  const std::int32_t f = first_shown(row, s.graphics_first);
  for (std::int32_t k = 0; k < SHOWN; ++k) {
    draw_row(world, io.canvas, links, f + k, 0, 239, 64 + 16 * k - a, f + k == row);
  }
  const auto pt = [](std::int32_t x, std::int32_t y) { return Point{static_cast<float>(x), static_cast<float>(y)}; };
  const std::int32_t counter = world.steps[ANIMATION];
  // The triangles above and below the rows appear just when more rows lie that way.
  if (f > 0) draw_pulsing_triangle(counter, links, {pt(0, -66 - a), pt(-8, -58 - a), pt(8, -58 - a)});
  if (f < LAST_FIRST) draw_pulsing_triangle(counter, links, {pt(0, 92 - a), pt(-8, 84 - a), pt(8, 84 - a)});
  draw_centred(world, io.canvas, underscored(help_text(s.graphics, row)), 95 - a, 8);
  // Pending draws are flushed last pushed first, so the shading bands reach the canvas before the
  // highlight pushed here.
  draw_highlight_and_bullets(world, links, Page::Graphics);
  draw_background(links);
  draw_options_picture(world, io.canvas);
  // While the page is held or fading out it is still drawn, but the pad no longer changes it.
  if (world.steps[0] == GRAPHICS_OPTIONS) input(world);
}

void strip_row(World& world, engine::draw2d::Canvas& canvas, Links& links) {
  const auto& s = world.options_screen;
  const Graphics& g = s.graphics;
  const auto& widths = world.text.widths;
  // The column comes from the widest of a set of possible values, not from the current one, so the
  // value does not shift sideways as it is stepped.
  std::uint32_t w = 0;
  const auto widest = [&](std::string_view text) { w = std::max(w, brightness_rows::width(widths, text)); };
  for (std::string_view text : {"Original", "Native", "Custom", "Auto", "On", "Off", "Full_Color", "Jitter",
                                "Original_Dither", "Original_Fine", "Window", "Full_Screen", "Soft_edges", "Real_lamp",
                                "Hard_edges", "240", "120", "60", "30", "Sharpest", "Fill", "Fill_Hard",
                                "Moving_Only"}) {
    widest(text);
  }
  const std::uint32_t h = g.display_height;
  const auto& r = g.picture.resolution;
  std::uint32_t most = h == 0 ? 8 : std::min<std::uint32_t>((h - 1) / 224, 20);
  // A chosen multiple beyond the display's limit can still be shown, so it is measured too; the
  // size below is treated the same way.
  if (r.tag == Resolution::Tag::Times) most = std::max<std::uint32_t>(most, r.factor);
  for (std::uint32_t n = 1; n <= most; ++n) widest(resolution_label(true, n));
  std::uint32_t sizes = h == 0 ? 8 : h < 224 ? 1 : std::min<std::uint32_t>(h / 224, 20);
  sizes = std::max<std::uint32_t>(sizes, g.picture.size);
  for (std::uint32_t n = 1; n <= sizes; ++n) widest(fmt::format("{}x", n));
  const auto wide = static_cast<std::int32_t>(w);
  // Puts the right end of the widest value at 280: for a width of 61 the column is 280 − 31 = 249,
  // and the text runs from 219 to 280. The halves are taken this way to match draw_row's rounding.
  draw_row(world, canvas, links, std::clamp(s.graphics_row, 0, COUNT - 1), 32, 280 - (wide - wide / 2), 188, true);
}

}  // namespace game::screens::options::graphics_page
