/*
 * Draws the frame rate and, in its larger kind, panels of machine readings into a strip beside the
 * game's picture. The window calls `shown` with its settings and the frame's time; the call stores
 * them in Shared and wakes the thread running `body`. That thread measures once a second, keeps
 * the readings' histories in Kept, draws a character Sheet when something changed, and publishes
 * the result in Shared under its lock. The window picks it up on a later call, if the lock is free
 * and the strip was made for the present settings. The headless run takes the same drawing path
 * through `still`, without a thread.
 */
#include "app/src/readout.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/platform/src/text.hpp"

namespace quellmoor_vantorel::readout {

namespace {

// Entries kept per series, newest first; a graph draws no more than the first BARS of them.
constexpr std::size_t HISTORY = 64;
// Temperatures are not graphed: the newest is shown, and the older ones serve the smoothing in
// push_temperature.
constexpr std::size_t TEMPERATURES = 8;
// Bars start at columns 14 down to 1, which fills the space between the frame's sides in columns 0
// and 15.
constexpr std::size_t BARS = 14;

// Red, green and blue in 0 … 255, indexed by tone. `thirds` returns the indexes 2 to 4, so the
// order here matters. A graph tone of 255 is no index: it asks draw_panel to colour each bar by
// its own height.
constexpr std::array<std::array<float, 3>, 5> TONES{{
    {205, 214, 244},  // titles, plain values, extra texts
    {98, 104, 128},   // frames
    {166, 218, 149},  // low
    {238, 212, 159},  // middle
    {237, 135, 150},  // high
}};

// The newest value goes to index 0, so `history.front()` is the latest and the oldest falls off
// the end.
template <typename T>
void push_front(std::vector<T>& list, T value, std::size_t most) {
  list.insert(list.begin(), value);
  if (list.size() > most) list.resize(most);
}

// Characters, not bytes: the texts hold "°".
std::size_t chars(std::string_view text) {
  // Counts the bytes that do not continue a UTF-8 character (those not of the form 10xxxxxx):
  // "45°C" is 5 bytes but 4 characters, and so 4 cells.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
// The result is a view into `text`, so the caller's string must outlive it.
std::string_view cut(std::string_view text, std::size_t most) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Stops at the first byte of the character after the last one wanted, so a character of
    // several bytes is not split.
    if (count++ == most) return text.substr(0, i);
  }
  return text;
}

// Negative values and NaN fail the comparison and give 0, so no negative number is turned into an
// unsigned one.
std::uint64_t rounded(double x) { return x > 0 ? static_cast<std::uint64_t>(std::llround(x)) : 0; }

}  // namespace

// Maps a share to the tones low, middle and high. A bound belongs to the tone below it, and NaN
// counts as low; 0.5 gives 3.
std::uint8_t thirds(double x) {
  if (std::isnan(x) || x <= 1.0 / 3.0) return 2;
  if (x <= 2.0 / 3.0) return 3;
  return 4;
}

// ---- Series and the kept record ----

void Shares::push(double usage, std::uint32_t frequency) {
  // The history holds whole percents: a usage of 0.256 is kept as 26, while `share` keeps the
  // exact value for the text.
  push_front(history, rounded(usage * 100), HISTORY);
  share = usage;
  mhz = frequency;
}

// The scale's top is 100 because the history is in percent. A frequency of 0 means there is none
// to show, and the extra text is left out.
Panel Shares::panel(std::string_view title) const {
  Panel p;
  p.title = title;
  p.value = fmt::format("{:.0f}%", share * 100);
  p.value_tone = thirds(share);
  if (mhz != 0) p.extra = std::pair{fmt::format("@ {} MHz", mhz), std::uint8_t{0}};
  p.history = history;
  p.top = 100;
  p.graph_tone = 255;
  return p;
}

// The graph gets the plain reading in milliwatts, the text the mean of this reading and the one
// before. After 4 W, a reading of 6 W is kept as 6000 and shown as 5.00W.
void Watts::push(double reading) {
  // Taken before the push below, which makes the new reading the front. A previous value of 0
  // counts as none, so the first reading is shown unaveraged.
  const double previous = history.empty() ? 0.0 : static_cast<double>(history.front()) / 1000.0;
  push_front(history, reading > 0 ? static_cast<std::uint64_t>(reading * 1000.0) : std::uint64_t{0}, HISTORY);
  watts = previous != 0 ? (previous + reading) / 2 : reading;
}

// `floor_mw` is the least value the graph's full height stands for, so that small draws look
// small. With a floor of 2000, a peak of 500 fills a quarter, while a peak of 3500 raises the top
// to 3500.
Panel Watts::panel(std::string_view title, std::uint64_t floor_mw,
                   std::optional<std::pair<std::string, std::uint8_t>> extra) const {
  Panel p;
  p.title = title;
  p.value = fmt::format("{:.2f}W", watts);
  p.value_tone = 0;
  p.extra = std::move(extra);
  p.history = history;
  p.top = floor_mw;
  // Looks at the drawn bars alone: an old peak that has left the graph no longer presses the
  // others down.
  for (std::size_t k = 0; k < std::min(BARS, history.size()); ++k) p.top = std::max(p.top, history[k]);
  p.graph_tone = 2;
  return p;
}

namespace {

// A missing temperature repeats the list smoothed, oldest to newest.
void push_temperature(std::vector<float>& list, std::optional<float> reading) {
  // With a single entry and no reading the list stays as it is, so the old value goes on being
  // shown.
  if (reading) {
    push_front(list, *reading, TEMPERATURES);
  } else if (list.size() >= 2) {
    float running = list.back();
    // Walks from the second oldest entry to index 0, the newest weighing most: the list {50, 40},
    // newest first, gives 0.2 × 40 + 0.8 × 50 = 48.
    for (std::size_t i = list.size() - 1; i-- > 0;) running = 0.2f * running + 0.8f * list[i];
    push_front(list, running, TEMPERATURES);
  }
}

// No fans give an empty text, which the panels take as no extra; speeds of 0 and 1200 give "0/1200
// rpm".
std::string fans_text(const std::vector<std::uint32_t>& rpm) {
  if (rpm.empty()) return {};
  if (std::all_of(rpm.begin(), rpm.end(), [](std::uint32_t r) { return r == 0; })) return "fans off";
  return fmt::format("{} rpm", fmt::join(rpm, "/"));
}

std::optional<std::pair<std::string, std::uint8_t>> celsius(const std::vector<float>& list) {
  if (list.empty()) return std::nullopt;
  const float t = list.front();
  // The colour scale runs from 30 °C to 100 °C, so the middle tone begins above about 53 °C and
  // the high one above about 77 °C.
  return std::pair{fmt::format("{:.0f}°C", t), thirds((t - 30.0) / 70.0)};
}

}  // namespace

// Takes one sample into every series. Graphs are drawn by index, not by time, so one call is one
// bar's step in each of them.
void Kept::update(const Reading& r) {
  // The clusters' histories are matched by index. When their number changes they start anew; the
  // other series go on.
  if (clusters.size() != r.clusters.size()) {
    clusters.clear();
    for (const auto& c : r.clusters) clusters.push_back({c.name, {}});
  }
  for (std::size_t i = 0; i < r.clusters.size(); ++i) clusters[i].shares.push(r.clusters[i].usage, r.clusters[i].mhz);
  graphics.push(r.graphics_usage, r.graphics_mhz);
  // The unit depends on the reading: percent of pressure when there is one, else bytes. `panels`
  // chooses the graph's top by the same condition.
  push_front(memory, r.pressure ? std::uint64_t{r.pressure->first} : r.memory_used, HISTORY);
  memory_used = r.memory_used;
  memory_total = r.memory_total;
  pressure = r.pressure.has_value();
  pressure_percent = r.pressure ? r.pressure->first : 0;
  pressure_level = r.pressure ? r.pressure->second : 0;
  processor.push(r.processor_watts);
  graphics_power.push(r.graphics_watts);
  neural.push(r.neural_watts);
  total.push(r.total_watts);
  power.push(r.combined_watts);
  push_temperature(processor_celsius, r.processor_celsius);
  push_temperature(graphics_celsius, r.graphics_celsius);
  fans = fans_text(r.fans_rpm);
}

// Builds the panels in the order they stand on the sheet, from top to bottom. With two clusters
// there are eight.
std::vector<Panel> Kept::panels() const {
  std::vector<Panel> list;
  for (const Cluster& c : clusters)
    list.push_back(c.shares.panel(clusters.size() == 1 ? std::string("CPU") : fmt::format("{}-CPU", c.name)));
  list.push_back(graphics.panel("GPU"));
  Panel ram;
  ram.title = "RAM";
  // A total of 0 would divide by zero; it counts as a share of 0.
  const double share = memory_total == 0 ? 0.0 : static_cast<double>(memory_used) / static_cast<double>(memory_total);
  ram.value = fmt::format("{:.0f}%", share * 100);
  ram.value_tone = thirds(share);
  // The unit is 2^30 bytes: 25769803776 bytes would read 24.00 GB.
  ram.extra = std::pair{fmt::format("{:.2f} GB", static_cast<double>(memory_used) / 1073741824.0), std::uint8_t{0}};
  ram.history = memory;
  if (pressure) {
    ram.top = 100;
    // The levels 0, 1 and 2 become 0, 0.5 and 1 and so the tones 2, 3 and 4. The latest level
    // colours the whole graph, as no level is kept per sample.
    ram.graph_tone = thirds(pressure_level / 2.0);
  } else {
    ram.top = std::max<std::uint64_t>(memory_total, 1);
    ram.graph_tone = 255;
  }
  list.push_back(std::move(ram));
  list.push_back(processor.panel("CPU", 2000, celsius(processor_celsius)));
  list.push_back(graphics_power.panel("GPU", 2000, celsius(graphics_celsius)));
  list.push_back(neural.panel("ANE", 2000, std::nullopt));
  std::optional<std::pair<std::string, std::uint8_t>> fans_extra;
  if (!fans.empty()) fans_extra = std::pair{fans, std::uint8_t{0}};
  // The total is shown when its newest entry is not 0; otherwise the combined figure takes its
  // place under the title "Power". The fans' text goes with either.
  if (!total.history.empty() && total.history.front() != 0)
    list.push_back(total.panel("Total", 5000, fans_extra));
  else
    list.push_back(power.panel("Power", 5000, fans_extra));
  return list;
}

// ---- The sheet ----

std::optional<Faces> load_faces(const std::vector<std::filesystem::path>& regular,
                                const std::vector<std::filesystem::path>& bold, std::string_view family) {
  // Tries the files in order and takes the first that opens; only when none does is the family's
  // name looked up.
  const auto open = [&](const std::vector<std::filesystem::path>& files,
                        double weight) -> std::optional<x_note_art::Face> {
    for (const auto& file : files) {
      if (auto face = x_note_art::Face::open(file); face.ok()) {
        face.value().set_axis("wght", weight);  // a face without the axis is used as it is
        return std::move(face).value();
      }
    }
    if (const auto found = x_note_art::find_font({}, family)) {
      if (auto face = x_note_art::Face::open(*found); face.ok()) {
        face.value().set_axis("wght", weight);
        return std::move(face).value();
      }
    }
    return std::nullopt;
  };
  auto r = open(regular, 450);
  auto b = open(bold, 700);
  // Both weights are needed: draw_panel sets titles in bold and values in regular.
  if (!r || !b) return std::nullopt;
  return Faces{std::move(*r), std::move(*b)};
}

std::optional<Faces> load_faces() {
  return load_faces({"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
                    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"}, "DejaVu Sans Mono");
}

// Lays a tone over what the pixel holds. The colours are kept multiplied by their coverage: red 98
// at half coverage on an empty pixel gives 98 / 255 × 0.5 ≈ 0.19 with an alpha of 0.5. Positions
// outside the sheet are dropped here, so callers need not clip.
void Sheet::blend(std::int64_t x, std::int64_t y, std::uint8_t tone, float coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
  auto& p = pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  const auto& t = TONES[std::min<std::size_t>(tone, TONES.size() - 1)];
  for (int c = 0; c < 3; ++c) p[c] = t[c] / 255.0f * coverage + p[c] * (1 - coverage);
  p[3] = coverage + p[3] * (1 - coverage);
}

// Edges may lie between pixels: a pixel's coverage is its overlap in x times its overlap in y.
// From x0 = 2.25 to x1 = 4, pixel 2 gets 0.75 and pixel 3 gets 1.
void Sheet::fill(std::uint8_t tone, double x0, double y0, double x1, double y1) {
  const auto first_x = static_cast<std::int64_t>(std::floor(x0)), end_x = static_cast<std::int64_t>(std::ceil(x1));
  const auto first_y = static_cast<std::int64_t>(std::floor(y0)), end_y = static_cast<std::int64_t>(std::ceil(y1));
  for (std::int64_t y = std::max<std::int64_t>(first_y, 0); y < std::min<std::int64_t>(end_y, height); ++y) {
    const double cy = std::clamp(std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y)), 0.0, 1.0);
    for (std::int64_t x = std::max<std::int64_t>(first_x, 0); x < std::min<std::int64_t>(end_x, width); ++x) {
      // The clamp turns a negative overlap into 0, so a rectangle whose end lies before its start
      // draws nothing. `frame` relies on this when a text leaves no room for a line.
      const double cx = std::clamp(std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x)), 0.0, 1.0);
      blend(x, y, tone, static_cast<float>(cx * cy));
    }
  }
}

// Each code point takes one cell, whatever the glyph's own width, so columns line up. The count of
// cells returned tells the caller where the next text may start.
std::size_t Sheet::text(const x_note_art::Face& face, std::string_view text, std::uint32_t column, std::uint32_t row,
                        std::uint8_t tone) {
  const std::vector<char32_t> points = platform::text::decode(text);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double x = static_cast<double>(cell) * static_cast<double>(column + i);
    const double y = baseline + static_cast<double>(line) * row;
    const x_note_art::Glyph g = x_note_art::glyph(face, points[i], size, x, y);
    for (std::uint32_t gy = 0; gy < g.height; ++gy)
      for (std::uint32_t gx = 0; gx < g.width; ++gx)
        blend(g.left + gx, g.top + gy, tone, std::min(g.coverage[std::size_t{gy} * g.width + gx], 1.0f));
  }
  return points.size();
}

namespace {

// The frame around panel rows [title, bottom] with its gaps.
void frame(Sheet& s, std::uint32_t title_row, std::uint32_t bottom_row, std::size_t heading,
           std::optional<std::size_t> extra) {
  // The lines run through the middle of the cells: the sides at half of columns 0 and 15, the top
  // and bottom at half of their rows. `t` is half the thickness, so each stroke lies evenly about
  // its line.
  const double c = s.cell, l = s.line, t = s.thickness / 2.0;
  const double lx = c / 2, rx = c / 2 + 15 * c;
  const double ty = (title_row + 0.5) * l, by = (bottom_row + 0.5) * l;
  // Half the smaller side of a cell, so that each arc stays within its corner's cell.
  const double r = std::min(c / 2, l / 2);
  // Quarter rings: (centre x, centre y, which way the quadrant lies).
  const std::array<std::array<double, 4>, 4> corners{{
      {lx + r, ty + r, -1, -1}, {rx - r, ty + r, 1, -1}, {lx + r, by - r, -1, 1}, {rx - r, by - r, 1, 1}}};
  for (const auto& [cx, cy, sx, sy] : corners) {
    const auto x0 = static_cast<std::int64_t>(std::floor(cx - r - 1)), x1 = static_cast<std::int64_t>(std::ceil(cx + r + 1));
    const auto y0 = static_cast<std::int64_t>(std::floor(cy - r - 1)), y1 = static_cast<std::int64_t>(std::ceil(cy + r + 1));
    for (std::int64_t y = y0; y < y1; ++y) {
      const double dy = y + 0.5 - cy;
      // Skips pixels on the other side of the ring's centre; only the quarter facing the corner is
      // drawn, and the straight lines take over where it ends.
      if (dy * sy < 0 || std::abs(dy) > r + 1) continue;
      for (std::int64_t x = x0; x < x1; ++x) {
        const double dx = x + 0.5 - cx;
        if (dx * sx < 0 || std::abs(dx) > r + 1) continue;
        const double d = std::sqrt(dx * dx + dy * dy);
        // Full coverage inside the stroke, fading over one pixel at its edges: with `t` = 1, a
        // pixel centre exactly 1 away from the ring's middle gets 0.5.
        s.blend(x, y, 1, static_cast<float>(std::clamp(t + 0.5 - std::abs(d - r), 0.0, 1.0)));
      }
    }
  }
  s.fill(1, lx - t, ty + r, lx + t, by - r);
  s.fill(1, rx - t, ty + r, rx + t, by - r);
  // The line stops at column 1 and goes on at column heading + 3. The text starts at column 2,
  // which leaves one empty cell on either side of it.
  s.fill(1, lx + r, ty - t, 1 * c, ty + t);
  s.fill(1, static_cast<double>(heading + 3) * c, ty - t, rx - r, ty + t);
  if (extra) {
    // An extra text of n characters covers columns 14 − n to 13. The line ends at column 13 − n
    // and resumes at 15, again with an empty cell on each side.
    s.fill(1, lx + r, by - t, static_cast<double>(13 - static_cast<std::int64_t>(*extra)) * c, by + t);
    s.fill(1, 15 * c, by - t, rx - r, by + t);
  } else {
    s.fill(1, lx + r, by - t, rx - r, by + t);
  }
}

void draw_panel(Sheet& s, const Faces& faces, const Panel& p, std::uint32_t i, std::uint32_t g) {
  // Row 0 belongs to the frame rate. A panel takes g + 2 rows: title, g rows of graph, bottom.
  // With g = 8 the first has its title in row 1 and its bottom in row 10, and the next begins in
  // row 11.
  const std::uint32_t title_row = 1 + i * (g + 2), bottom_row = i * (g + 2) + g + 2;
  const std::string_view title = cut(p.title, 12);
  const std::size_t n1 = s.text(faces.bold, title, 2, title_row, 0);
  const std::string value = " " + p.value;
  // Title and value share 12 characters, so the heading ends at column 13 at the latest and the
  // frame's corner stays free.
  const std::size_t n2 = s.text(faces.regular, cut(value, 12 - std::min<std::size_t>(n1, 12)),
                                static_cast<std::uint32_t>(2 + n1), title_row, p.value_tone);
  std::optional<std::size_t> extra;
  // An extra text that is too long is left out whole rather than cut, and the bottom line is then
  // drawn unbroken.
  if (p.extra && chars(p.extra->first) <= 12) {
    extra = chars(p.extra->first);
    s.text(faces.regular, p.extra->first, static_cast<std::uint32_t>(14 - *extra), bottom_row, p.extra->second);
  }
  frame(s, title_row, bottom_row, n1 + n2, extra);
  const double c = s.cell, l = s.line;
  const std::uint64_t top = std::max<std::uint64_t>(p.top, 1);
  for (std::size_t k = 0; k < std::min(BARS, p.history.size()); ++k) {
    const std::uint64_t v = p.history[k];
    if (v == 0) continue;
    // Multiplied in 128 bits, so that even a very large value, such as a count of bytes, cannot
    // overflow before the division.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(v) * 8 * g;
    // The height in eighths of a row, rounded up so that any value above 0 shows, and held to the
    // graph's full height. With top = 2000 and g = 8, 500 gives 16 eighths, two rows, and 1 still
    // gives one eighth.
    const auto eighths = static_cast<std::uint64_t>(std::min<unsigned __int128>((scaled + top - 1) / top, 8ull * g));
    const std::uint8_t tone = p.graph_tone == 255 ? thirds(static_cast<double>(v) / static_cast<double>(top)) : p.graph_tone;
    // The newest bar stands at the right in column 14, older ones to its left, each rising from
    // the top of the bottom row.
    const double x0 = static_cast<double>(14 - k) * c, y1 = bottom_row * l;
    s.fill(tone, x0, y1 - static_cast<double>(eighths) * l / 8, x0 + c, y1);
  }
}

}  // namespace

namespace {

// The room beside the picture on the layout's side, in pixels.
double room_of(const Layout& layout) {
  const auto [W, H] = layout.window;
  const auto [first, end] = layout.columns;
  // On the right, a picture reaching past the window leaves 0; subtracting these unsigned numbers
  // would otherwise wrap round to a huge room.
  return layout.left ? std::min(first, W) : (end > W ? 0.0 : static_cast<double>(W - end));
}

// The glyph size and cell width the sheet takes with `room` pixels beside the
// picture in a window `H` pixels high; none when it does not fit.
struct Sized {
  double size = 0;
  std::uint32_t cell = 1;
};
std::optional<Sized> sized(double s, const Faces& faces, double room, std::uint32_t H) {
  // Four points of the room stay free; `picture` centres the 16 cells, which spreads them over
  // both sides.
  const double usable = room - 4 * s;
  const x_note_art::Heights h = x_note_art::heights(faces.regular);
  const double units = h.ascender - h.descender;
  if (units <= 0) return std::nullopt;
  // A digit's width as a share of the glyph's height. The lower bound keeps the division below
  // from dividing by zero.
  const double digit = std::max(x_note_art::advance(faces.regular, U'0') / units, 0.001);
  // The smaller of what the width allows for 16 cells and the height for 41 lines of 1.3 times the
  // size. At scale 2, with a room of 340, a height of 1600 and a digit of 0.5, these are 41.5 and
  // 29.49, so the size starts at 29 and the cell is 15 wide.
  double size = std::floor(std::min(usable / 16 / digit, (H - 14 * s) / 41 / 1.3));
  for (;;) {
    // Ends the loop: below 7 pixels a point the sheet is given up. Written as a negation so that
    // NaN is refused too.
    if (!(size >= 7 * s)) return std::nullopt;
    const auto cell = static_cast<std::uint32_t>(std::max<long long>(1, std::llround(size * digit)));
    // Rounding the cell up can exceed the width: with 200 usable pixels and a digit of 0.5, size
    // 25 gives 13 × 16 = 208, so size 24 with 12 × 16 = 192 is taken.
    if (16.0 * cell <= usable) return Sized{size, cell};
    size -= 1;
  }
}

// The least of a count for which `fits` holds, from 0 up to `most`; `fits`
// holds from some count on, or never (then none).
std::optional<std::uint32_t> least(std::uint32_t most, const std::function<bool(std::uint32_t)>& fits) {
  // This first test also sets up the search: `high` is a count known to fit from the start.
  if (!fits(most)) return std::nullopt;
  std::uint32_t low = 0, high = most;  // fits(high); below `low` it does not
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    // With `most` = 8 and counts fitting from 5 on, 4 fails, then 6 and 5 fit, and the answer is
    // 5.
    if (fits(mid)) high = mid;
    else low = mid + 1;
  }
  return high;
}

}  // namespace

std::optional<Least> least_room(float scale, const Faces& faces) {
  // The sheet's width and its height ask independently: each is found with
  // the other given without bound.
  constexpr std::uint32_t WITHOUT_BOUND = 1u << 20;
  const auto room = least(WITHOUT_BOUND, [&](std::uint32_t r) { return sized(scale, faces, r, WITHOUT_BOUND).has_value(); });
  const auto rows = least(WITHOUT_BOUND, [&](std::uint32_t h) { return sized(scale, faces, WITHOUT_BOUND, h).has_value(); });
  // A font without height fits at no size and ends here, which say_no_room reports as its reason.
  if (!room || !rows) return std::nullopt;
  return Least{*room, *rows};
}

// Draws the whole sheet and converts it to bytes; none when the glyphs would be too small. Kind 2
// without `kept` gives the frame rate's row alone.
std::optional<Picture> picture(float scale, const Faces& faces, const Layout& layout,
                               std::optional<std::uint32_t> fps, const Kept* kept) {
  const double s = scale;
  const auto [W, H] = layout.window;
  const double room = room_of(layout);
  const x_note_art::Heights h = x_note_art::heights(faces.regular);
  const double units = h.ascender - h.descender;
  // The fit is for the full sheet even when just the frame rate is drawn, so both kinds use the
  // same glyph size and need the same room.
  const std::optional<Sized> fit = sized(s, faces, room, H);
  if (!fit) return std::nullopt;
  const double size = fit->size;
  const std::uint32_t cell = fit->cell;
  Sheet sheet;
  sheet.cell = cell;
  sheet.size = static_cast<float>(size);
  sheet.line = static_cast<std::uint32_t>(std::max<long long>(1, std::llround(size * 1.3)));
  sheet.thickness = static_cast<std::uint32_t>(std::max<long long>(1, std::llround(s / 2)));
  // Centres the glyph's height in the line, then goes down by the ascender's share: size 20 in a
  // line of 26 with an ascender share of 0.8 gives 3 + 16 = 19.
  sheet.baseline = static_cast<double>(std::llround((sheet.line - size) / 2 + size / units * h.ascender));
  const std::int64_t margin = static_cast<std::int64_t>(4 * s);

  std::vector<Panel> panels;
  if (layout.kind == 2 && kept) panels = kept->panels();
  std::uint32_t g = 0;
  if (!panels.empty()) {
    const std::int64_t free = static_cast<std::int64_t>(H) - (margin + static_cast<std::int64_t>(10 * s));
    const std::int64_t rows = free > 0 ? free / sheet.line : 0;
    // One row goes to the frame rate and the rest is divided evenly. With 41 rows and 8 panels
    // each gets 5, so 3 rows of graph remain beside title and bottom; the graph is held to 1 … 8
    // rows.
    const std::int64_t per = (rows > 0 ? rows - 1 : 0) / static_cast<std::int64_t>(panels.size());
    g = per < 3 ? 1 : static_cast<std::uint32_t>(std::min<std::int64_t>(per - 2, 8));
  }
  const std::string frames = fps ? fmt::format(" {}", *fps) : std::string(" --");
  // "FPS" and at least four more cells, so the width stays the same up to three digits.
  const std::size_t columns = panels.empty() ? 3 + std::max<std::size_t>(4, chars(frames)) : 16;
  sheet.width = static_cast<std::uint32_t>(columns * cell);
  sheet.height = sheet.line * static_cast<std::uint32_t>(1 + (g + 2) * panels.size());
  sheet.pixels.assign(std::size_t{sheet.width} * sheet.height, {0, 0, 0, 0});

  sheet.text(faces.bold, "FPS", 0, 0, 0);
  sheet.text(faces.regular, frames, 3, 0, 0);
  for (std::size_t i = 0; i < panels.size(); ++i) draw_panel(sheet, faces, panels[i], static_cast<std::uint32_t>(i), g);

  auto bytes = std::make_shared<std::vector<std::uint8_t>>(sheet.pixels.size() * 4);
  for (std::size_t i = 0; i < sheet.pixels.size(); ++i)
    for (int c = 0; c < 4; ++c)
      (*bytes)[i * 4 + c] = static_cast<std::uint8_t>(std::lround(std::clamp(sheet.pixels[i][c], 0.0f, 1.0f) * 255));
  Picture p;
  p.pixels = std::move(bytes);
  p.width = sheet.width;
  p.height = sheet.height;
  p.top = static_cast<std::int32_t>(margin);
  const double from = layout.left ? 0.0 : W - room;
  // Centres 16 cells even when the sheet is narrower, so the frame rate keeps its place when
  // panels come or go.
  p.left = static_cast<std::int32_t>(std::max<long long>(0, static_cast<long long>(from) + std::llround((room - 16.0 * cell) / 2)));
  return p;
}

// ---- The thread ----

Shared::Shared(const Params& p) {
  mode = p.mode;
  size = p.size;
  // The scale travels as its bits in an integer; `body` turns them back into a float.
  scale = std::bit_cast<std::uint32_t>(p.scale);
  columns = p.columns;
}

// Each word holds microseconds in its upper 40 bits and a count of pictures in its lower 24. From
// 1000000 µs and count 100 to 2000000 µs and count 160 the result is 60.
std::uint32_t pictures_a_second(std::uint64_t& remembered, std::uint64_t now_word, std::uint64_t since_us) {
  constexpr std::uint64_t COUNT = 0xFFFFFF;
  const std::uint64_t then_count = remembered & COUNT, now_count = now_word & COUNT;
  if (now_count == then_count) {
    // Nothing presented: the next value is measured from here.
    remembered = (((remembered >> 24) + since_us) << 24) | then_count;
    return 0;
  }
  // The mask keeps the difference right when the count wraps: from 0xFFFFFE to 2 are 4 pictures.
  const std::uint64_t pictures = (now_count - then_count) & COUNT;
  std::uint64_t micros = (now_word >> 24) - (remembered >> 24);
  // When both words carry the same time, the caller's own measure stands in; if that is 0 too, the
  // result is 0 rather than a division by zero.
  if (micros == 0) micros = since_us;
  remembered = now_word;
  if (micros == 0) return 0;
  return static_cast<std::uint32_t>(std::llround(static_cast<double>(pictures) * 1e6 / static_cast<double>(micros)));
}

namespace {

std::optional<gpu::overlay::Strip> strip_of(const gpu_backend::Device& device, const Picture& p,
                                            const gpu::overlay::Strip* reuse) {
  auto strip = gpu::overlay::Strip::make(device, 0, p.width, p.height, *p.pixels, reuse);
  if (strip) {
    strip->left = p.left;
    strip->top = p.top;
  }
  return strip;
}

// What the last picture was made for. (Compared by hand: a defaulted
// comparison of a local type with an optional member left GCC 12's
// optimised builds without its instantiation.)
struct Drawn {
  Params params;
  bool has_fps = false;
  std::uint32_t fps = 0;
  // Counts the readings, so that a new one causes a drawing even when the frame rate stayed the
  // same.
  std::uint64_t samples = 0;
};
bool same(const Drawn& a, const Drawn& b) {
  return a.params == b.params && a.has_fps == b.has_fps && a.fps == b.fps && a.samples == b.samples;
}

void say_placed(const Picture& pic, const Layout& layout, float scale) {
  engine::log::line("readout", "on columns {}..{} of the window's {}x{} pixels, {} pixels a point; the picture on {}..{}",
                    pic.left, pic.left + static_cast<std::int32_t>(pic.width), layout.window.first,
                    layout.window.second, scale, layout.columns.first, layout.columns.second);
}

void say_no_room(const Layout& layout, float scale, const Faces& faces) {
  // What the sheet lacks, against what it needs at this scale.
  const std::optional<Least> needs = least_room(scale, faces);
  const std::string why =
      needs ? fmt::format("the sheet needs {} pixels beside the picture and a window {} pixels high, here {} and {}",
                          needs->room, needs->rows, static_cast<std::uint32_t>(room_of(layout)), layout.window.second)
            : std::string("the font gives its glyphs no height");
  engine::log::line("readout",
                    "no room beside the picture (on columns {}..{} of the window's {}x{} pixels, {} pixels a point): "
                    "nothing drawn: {}",
                    layout.columns.first, layout.columns.second, layout.window.first, layout.window.second, scale, why);
}

void say_no_font() { engine::log::line("readout", "no system font of even columns found: no readout"); }

void say_sampler(std::string_view error) {
  engine::log::line("readout", "{} reads nothing on this machine ({}): the pictures a second alone", Sampler::NAME,
                    error);
}

}  // namespace

// Each pass reads the settings, measures if a second is over, draws if anything changed, and
// sleeps. It ends when the mode's low four bits are 0 or no font is found. Its own reference keeps
// Shared alive after the window has let go.
void body(std::shared_ptr<Shared> shared, ThreadParts parts) {
  // The readout is no one's hurry: a lower priority than the game's threads.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
  const std::optional<Faces> faces = parts.faces();
  if (!faces) {
    say_no_font();
    // Tells `shown` that no strip will come, so it returns nothing from then on.
    shared->stopped = 1;
    return;
  }
  using namespace std::chrono;
  auto last = parts.now();
  auto next = last + seconds(1);
  std::optional<std::uint32_t> fps;
  std::uint64_t remembered = shared->heartbeat.load(std::memory_order_acquire);
  // `given_up` is final for this thread: a change of kind resets `live` alone. Switching the
  // readout off and on starts a new thread, which tries again.
  enum class Sampling { none, given_up, live } sampling = Sampling::none;
  std::optional<Sampler> sampler;
  Kept kept;
  bool read_once = false;
  std::uint64_t samples = 0;
  std::optional<Drawn> drawn;
  std::optional<std::tuple<std::int32_t, std::int32_t, float>> said;  // left, right, scale of the last placement said
  bool had_picture = false;
  std::deque<std::shared_ptr<const gpu::overlay::Strip>> recent;
  std::uint64_t number = 0;

  for (;;) {
    Params params;
    // The low four bits are the kind (0 ends the thread, 1 is the frame rate alone) and 16 means
    // the left side: 18 is the full readout on the left.
    params.mode = shared->mode.load(std::memory_order_acquire);
    if ((params.mode & 15) == 0) {
      shared->stopped = 1;
      return;
    }
    const std::uint8_t kind = (params.mode & 15) == 1 ? 1 : 2;
    // Without panels the sampler and its history are dropped; coming back to the full kind starts
    // with empty graphs.
    if (kind == 1 && sampling == Sampling::live) {
      sampler.reset();
      kept = {};
      read_once = false;
      sampling = Sampling::none;
    }
    // The settings are read one by one and may mix old and new. That does no lasting harm: the
    // strip carries the settings it was made for, `shown` refuses one that differs, and its wake
    // brings another pass.
    params.size = shared->size.load(std::memory_order_acquire);
    params.scale = std::bit_cast<float>(shared->scale.load(std::memory_order_acquire));
    params.columns = shared->columns.load(std::memory_order_acquire);

    const auto now = parts.now();
    if (now >= next) {
      const auto since = static_cast<std::uint64_t>(std::max<std::int64_t>(0, duration_cast<microseconds>(now - last).count()));
      fps = pictures_a_second(remembered, shared->heartbeat.load(std::memory_order_acquire), since);
      if (sampling == Sampling::live) {
        engine::Result<Reading> reading = sampler->read();
        if (!reading.ok()) {
          // Only a failure before the first good reading ends the sampling. A later one leaves the
          // last values standing, and the next second tries again.
          if (!read_once) {
            say_sampler(reading.error());
            sampling = Sampling::given_up;
            sampler.reset();
          }
        } else if (reading.value().clusters.empty() && reading.value().memory_total == 0) {
          sampling = Sampling::given_up;
          sampler.reset();
        } else {
          kept.update(reading.value());
          read_once = true;
        }
        ++samples;
      }
      // Steps from the planned time, not from now, so small delays do not add up. After a longer
      // delay the missed seconds are dropped instead of being made up one by one.
      next += seconds(1);
      if (next < now) next = now;
      last = now;
    }

    // Whether there is a rate is kept apart from its value, as "--" and 0 are drawn differently.
    const Drawn wanted{params, fps.has_value(), fps.value_or(0), samples};
    if (!drawn || !same(*drawn, wanted)) {
      const bool first = !drawn;
      drawn = wanted;
      Layout layout;
      layout.kind = kind;
      layout.left = (params.mode & 16) != 0;
      layout.window = {static_cast<std::uint32_t>(params.size >> 32), static_cast<std::uint32_t>(params.size)};
      layout.columns = {static_cast<std::uint32_t>(params.columns >> 32), static_cast<std::uint32_t>(params.columns)};
      // Readings are handed over only while the sampler is live; until then the full kind shows
      // the frame rate alone.
      const std::optional<Picture> pic =
          picture(params.scale, *faces, layout, fps, sampling == Sampling::live ? &kept : nullptr);
      std::shared_ptr<const gpu::overlay::Strip> made;
      if (pic && shared->device) {
        if (auto s = strip_of(*shared->device, *pic, recent.empty() ? nullptr : recent.back().get()))
          made = std::make_shared<const gpu::overlay::Strip>(std::move(*s));
      }
      if (pic) {
        const auto place = std::tuple{pic->left, pic->left + static_cast<std::int32_t>(pic->width), params.scale};
        // Logged when the sheet first appears, comes back or moves, not at each second's new
        // numbers.
        if (first || !had_picture || said != place) say_placed(*pic, layout, params.scale);
        said = place;
      } else if (first || had_picture) {
        say_no_room(layout, params.scale, *faces);
      }
      had_picture = pic.has_value();
      {
        // The drawing is done before the lock is taken, so it is held just for the hand-over;
        // `shown` passes over a strip it cannot lock for.
        std::lock_guard lock(shared->lock);
        Strip strip;
        // Numbers go up with every hand-over, also for one that says there was no room.
        strip.number = number++;
        strip.picture = pic.has_value();
        if (pic)
          strip.place = {static_cast<std::uint32_t>(pic->left), static_cast<std::uint32_t>(pic->top), pic->width,
                         pic->height};
        strip.params = params;
        strip.made = made;
        shared->strip = std::move(strip);
        shared->taken = false;
      }
      if (made) {
        // The thread holds on to the last three strips it made, whatever the window lets go; the
        // newest is offered to strip_of for reuse.
        recent.push_back(made);
        if (recent.size() > 3) recent.pop_front();
      }
    }

    // Opened after the hand-over above, so the frame rate's first strip does not wait for it. The
    // first reading follows when the next second is due.
    if (kind == 2 && sampling == Sampling::none) {
      engine::Result<Sampler> s = parts.sampler();
      if (s.ok()) {
        sampler = std::move(s).value();
        sampling = Sampling::live;
      } else {
        say_sampler(s.error());
        sampling = Sampling::given_up;
      }
    }
    const auto left = next - parts.now();
    // Sleeps until the next measurement or a wake from the window. A wake during the drawing is
    // not lost: the semaphore keeps it, and this wait returns at once.
    if (left > nanoseconds(0)) (void)shared->wake.try_acquire_for(left);
  }
}

Start thread_start() {
  return [](std::shared_ptr<Shared> shared) -> engine::Status {
    try {
      // The thread is detached and takes its own reference to Shared; nobody joins it, and a mode
      // of 0 is what ends it.
      engine::threads::start("readout", [shared] { body(shared); }).detach();
    } catch (const std::system_error& e) {
      return engine::fail("{}", e.what());
    }
    return {};
  };
}

// ---- The window's side ----

const Strip* Readout::shown(std::uint8_t setting, bool left, std::pair<std::uint32_t, std::uint32_t> size,
                            std::pair<std::uint32_t, std::uint32_t> columns, float scale, std::chrono::nanoseconds at) {
  if (setting == 0) {
    if (shared) {
      // The mode must be 0 before the wake, or the thread could look, find nothing changed and
      // sleep on. Dropping the reference afterwards is harmless, as the thread holds its own.
      shared->mode = 0;
      shared->wake.release();
      shared.reset();
    }
    held.reset();
    sent.reset();
    no_room = false;
    return nullptr;
  }
  Params params;
  params.mode = static_cast<std::uint8_t>((left ? 16 : 0) + (setting == 1 ? 1 : 2));
  // The first of the pair goes into the upper 32 bits; `body` takes them apart in the same order.
  params.size = std::uint64_t{size.first} << 32 | size.second;
  params.columns = std::uint64_t{columns.first} << 32 | columns.second;
  params.scale = std::max(scale, 1.0f);
  if (!shared) {
    shared = std::make_shared<Shared>(params);
    shared->device = device;
    sent = params;
    if (engine::Status started = start(shared); !started) {
      engine::log::line("readout", "no thread ({}): no readout", started.error());
      // `shared` stays in place, so a failed start is not repeated at every frame; setting 0
      // clears it and allows a new attempt.
      shared->stopped = 1;
    } else {
      ++starts;
    }
  }
  if (shared->stopped) return nullptr;
  ++refreshes;
  const auto micros = static_cast<std::uint64_t>(at.count() / 1000);
  // Time and count go into one word, so the thread cannot read the one without the other. Its form
  // is what pictures_a_second expects.
  shared->heartbeat = micros << 24 | (refreshes & 0xFFFFFF);
  if (sent != params) {
    shared->mode = params.mode;
    shared->size = params.size;
    shared->scale = std::bit_cast<std::uint32_t>(params.scale);
    shared->columns = params.columns;
    sent = params;
    // Comes after all the stores, so the pass it causes sees the complete new settings.
    shared->wake.release();
  }
  // Only when the lock is free: a busy readout never delays a frame.
  if (std::unique_lock lock(shared->lock, std::try_to_lock); lock && shared->strip && !shared->taken &&
                                                             shared->strip->params == params) {
    // Each strip is copied once; the thread clears the mark when it puts a new one there.
    shared->taken = true;
    held = shared->strip;
    no_room = !held->picture;
  }
  // After a change of settings the old strip is withheld until a matching one has arrived. A strip
  // without a picture is returned as well, with `no_room` set. The pointer leads into `held`,
  // which a later call may replace.
  return held && held->params == params ? &*held : nullptr;
}

// ---- The headless run's still readout ----

Example example() {
  // Built from fixed formulas, so each run gives the same picture; 14 readings fill all the bars
  // of a graph.
  Example e;
  for (std::uint64_t k = 0; k < 14; ++k) {
    // A small unevenness on top of the steady steps: 0, 1, 4, 2, 2, 4, 1, then again from the
    // start.
    const std::uint64_t m = (k * k) % 7;
    const auto two = [](std::uint64_t v, std::uint64_t at_most, std::uint64_t low, std::uint64_t high) {
      // Makes a series climb and fall back once it passes `at_most`. For the first cluster's
      // frequency, k = 10 gives 372 + 1300 = 1672 and k = 11 gives 409 + 900 = 1309.
      return v <= at_most ? v + low : v + high;
    };
    Reading r;
    r.clusters.push_back({"E", static_cast<std::uint32_t>(two(m + 37 * k, 399, 1300, 900)),
                          static_cast<double>(((m + 5 * k) % 30) + 20) / 100});
    r.clusters.push_back({"P", static_cast<std::uint32_t>(m + 2400 + 61 * k),
                          static_cast<double>(((m + 3 * k) % 14) + 8) / 100});
    r.graphics_usage = static_cast<double>(((m + 4 * k) % 16) + 28) / 100;
    r.graphics_mhz = static_cast<std::uint32_t>(two(m + 23 * k, 279, 520, 240));
    r.memory_used = 10603200512ull;
    r.memory_total = 25769803776ull;
    r.pressure = std::pair{static_cast<std::uint8_t>(((m + k) % 6) + 38), std::uint8_t{0}};
    r.processor_watts = static_cast<double>(two(m + 13 * k, 89, 180, 90)) / 100;
    r.graphics_watts = static_cast<double>(two(m + 17 * k, 139, 260, 120)) / 100;
    r.neural_watts = 0;
    r.total_watts = static_cast<double>(two(m + 29 * k, 299, 1150, 850)) / 100;
    r.combined_watts = static_cast<double>(two(m + 19 * k, 199, 520, 320)) / 100;
    r.processor_celsius = static_cast<float>(52 + ((m + k) % 4));
    r.graphics_celsius = static_cast<float>(48 + ((m + k) % 3));
    r.fans_rpm = {0, 0};
    e.kept.update(r);
  }
  e.kept.pressure_percent = 40;
  e.kept.pressure_level = 0;
  return e;
}

std::optional<gpu::overlay::Strip> still(std::uint8_t mode, bool left, std::pair<std::uint32_t, std::uint32_t> window,
                                         std::pair<std::uint32_t, std::uint32_t> columns, const Example& readings,
                                         const gpu_backend::Device& device,
                                         const std::function<std::optional<Faces>()>& faces_of) {
  if (mode == 0) return std::nullopt;
  // An empty `faces_of` means the system's fonts; a caller can hand in its own.
  const std::optional<Faces> faces = faces_of ? faces_of() : load_faces();
  if (!faces) {
    say_no_font();
    return std::nullopt;
  }
  constexpr float SCALE = 2.0f;
  // Any mode other than 0 and 1 is drawn as the full kind.
  const Layout layout{static_cast<std::uint8_t>(mode == 1 ? 1 : 2), left, window, columns};
  const std::optional<Picture> pic = picture(SCALE, *faces, layout, readings.pictures_a_second, &readings.kept);
  // Either way one line says where it went, or why it is not there.
  if (!pic) {
    say_no_room(layout, SCALE, *faces);
    return std::nullopt;
  }
  say_placed(*pic, layout, SCALE);
  return strip_of(device, *pic, nullptr);
}

}  // namespace quellmoor_vantorel::readout
