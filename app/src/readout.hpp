#pragma once
// The performance readout beside the picture: a thread of its own
// ("readout") samples the machine once a second, draws a small sheet of
// monospaced text and bar graphs on the CPU and leaves it, uploaded into a
// strip, for the window's drawing to take without waiting.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/src/x_note_art.hpp"
#include "engine/core/src/result.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/overlay.hpp"

namespace quellmoor_vantorel::readout {

// ---- What is shown ----

// The thirds rule: 2 up to a third (or not a number), 3 up to two thirds, else 4.
std::uint8_t thirds(double x);

// One framed block of the full readout.
struct Panel {
  std::string title;
  std::string value;
  std::vector<std::uint64_t> history;  // newest first
  std::optional<std::pair<std::string, std::uint8_t>> extra;  // text and tone
  std::uint64_t top = 1;  // the value that fills the graph
  std::uint8_t value_tone = 0;
  std::uint8_t graph_tone = 255;  // 255: by value, with the thirds rule
};

// A share series: whole percents, newest first.
struct Shares {
  std::vector<std::uint64_t> history;
  double share = 0;
  std::uint32_t mhz = 0;
  void push(double usage, std::uint32_t frequency);
  Panel panel(std::string_view title) const;
};

// A power series: milliwatts, newest first.
struct Watts {
  std::vector<std::uint64_t> history;
  double watts = 0;
  void push(double reading);
  Panel panel(std::string_view title, std::uint64_t floor_mw,
              std::optional<std::pair<std::string, std::uint8_t>> extra) const;
};

// What the load sampler reads in one question.
struct Reading {
  struct Cluster {
    std::string name;
    std::uint32_t mhz = 0;
    double usage = 0;
  };
  std::vector<Cluster> clusters;
  std::uint32_t graphics_mhz = 0;
  double graphics_usage = 0;
  std::uint64_t memory_used = 0, memory_total = 0;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> pressure;  // percentage, level
  double processor_watts = 0, graphics_watts = 0, neural_watts = 0, total_watts = 0, combined_watts = 0;
  std::optional<float> processor_celsius, graphics_celsius;
  std::vector<std::uint32_t> fans_rpm;
};

// The histories the full readout keeps while its sampler lives.
struct Kept {
  struct Cluster {
    std::string name;
    Shares shares;
  };
  std::vector<Cluster> clusters;
  Shares graphics;
  std::vector<std::uint64_t> memory;
  Watts processor, graphics_power, neural, total, power;
  std::vector<float> processor_celsius, graphics_celsius;  // newest first, at most 8
  std::string fans;
  std::uint64_t memory_used = 0, memory_total = 0;
  bool pressure = false;
  std::uint8_t pressure_percent = 0, pressure_level = 0;

  void update(const Reading& reading);
  // The panels of the sheet, in their order.
  std::vector<Panel> panels() const;
};

// ---- The sheet ----

// The two faces of one monospaced font.
struct Faces {
  x_note_art::Face regular;
  x_note_art::Face bold;
};
// Each face from the first of its files that opens as a font, else the
// system's match for `family`; none when either finds none.
std::optional<Faces> load_faces(const std::vector<std::filesystem::path>& regular,
                                const std::vector<std::filesystem::path>& bold, std::string_view family);
std::optional<Faces> load_faces();

// The picture being drawn: premultiplied RGBA floats, transparent at first.
struct Sheet {
  std::vector<std::array<float, 4>> pixels;
  std::uint32_t width = 0, height = 0;
  std::uint32_t cell = 1;   // pixels a column
  std::uint32_t line = 1;   // pixels a row
  float size = 0;           // the glyph size
  double baseline = 0;      // within a row
  std::uint32_t thickness = 1;

  // Covers the rectangle in a tone, by the share of each pixel covered.
  void fill(std::uint8_t tone, double x0, double y0, double x1, double y1);
  // Writes `text` from a column and row; the number of characters.
  std::size_t text(const x_note_art::Face& face, std::string_view text, std::uint32_t column, std::uint32_t row,
                   std::uint8_t tone);
  void blend(std::int64_t x, std::int64_t y, std::uint8_t tone, float coverage);
};

// The picture handed on, with its place in the window.
struct Picture {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // RGBA, 8 bits a channel
  std::int32_t left = 0, top = 0;
  std::uint32_t width = 0, height = 0;
};

// The window and the picture's columns a sheet is made for.
struct Layout {
  std::uint8_t kind = 1;  // 1 simple, 2 full
  bool left = false;
  std::pair<std::uint32_t, std::uint32_t> window{};
  std::pair<std::uint32_t, std::uint32_t> columns{};  // first and end column of the picture
};

// The least room beside the picture and the least window height, in
// pixels, the sheet fits in at `scale` pixels a point: it fits exactly when
// both are there. None when the font gives no height.
struct Least {
  std::uint32_t room = 0;
  std::uint32_t rows = 0;
};
std::optional<Least> least_room(float scale, const Faces& faces);

// The sheet beside the picture; none when it does not fit.
std::optional<Picture> picture(float scale, const Faces& faces, const Layout& layout,
                               std::optional<std::uint32_t> fps, const Kept* kept);

// ---- The sampler ----

// Reads what this machine offers under `root` (normally "/"): processor
// time and frequencies, memory and its pressure, power zones, temperatures
// and fans. A reading it cannot have is left out.
struct Sampler {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  std::filesystem::path root;
  Clock clock;
  struct Zone {
    std::filesystem::path energy;
    std::uint64_t range = 0;
    std::uint64_t last = 0;
  };
  std::vector<std::uint64_t> busy, all;  // per cluster, at the last question
  std::vector<std::vector<std::uint32_t>> cpus;  // the processors of each cluster
  std::vector<std::string> names;
  std::optional<Zone> package, uncore, machine;
  std::chrono::steady_clock::time_point asked{};

  static constexpr std::string_view NAME = "the load sampler";
  // A message when not even the processors' times can be read.
  static engine::Result<Sampler> make(std::filesystem::path root, Clock clock);
  // The readings since the last question.
  engine::Result<Reading> read();
};

// ---- The thread and the window's side ----

// What a strip was made for.
struct Params {
  std::uint8_t mode = 0;  // side × 16 + 1 simple, 2 full; 0 asks the thread to end
  std::uint64_t size = 0;  // height in the low 32 bits, width in the high 32
  float scale = 1.0f;
  std::uint64_t columns = 0;  // first in the high 32 bits, end in the low 32
  bool operator==(const Params&) const = default;
};

// A strip the thread left: none of its pixels when it found no room.
struct Strip {
  std::uint64_t number = 0;
  bool picture = false;
  std::array<std::uint32_t, 4> place{};
  Params params;
  std::shared_ptr<const gpu::overlay::Strip> made{};  // none without a device
};

struct Shared {
  std::atomic<std::uint8_t> stopped{0};
  std::atomic<std::uint8_t> mode{0};
  std::atomic<std::uint64_t> heartbeat{0};  // microseconds << 24 | pictures presented
  std::atomic<std::uint64_t> size{0};
  std::atomic<std::uint32_t> scale{0};  // the bits of a 32-bit float
  std::atomic<std::uint64_t> columns{0};
  std::mutex lock;  // over the strip
  std::optional<Strip> strip;
  bool taken = false;
  std::counting_semaphore<> wake{0};
  std::optional<gpu_backend::Device> device;  // strips are made on it

  explicit Shared(const Params& p);
};

// What the thread is made with besides its shared state.
struct ThreadParts {
  std::function<std::optional<Faces>()> faces = [] { return load_faces(); };
  std::function<engine::Result<Sampler>()> sampler = [] {
    return Sampler::make("/", [] { return std::chrono::steady_clock::now(); });
  };
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// The thread's body: samples, draws and hands strips over until asked to end.
void body(std::shared_ptr<Shared> shared, ThreadParts parts = {});

// The frames a second from two presented words and the microseconds since
// the last sample; the remembered word moves on when nothing was presented.
std::uint32_t pictures_a_second(std::uint64_t& remembered, std::uint64_t now_word, std::uint64_t since_us);

// The fixed readings a headless run shows in its still readout.
struct Example {
  std::uint32_t pictures_a_second = 120;
  Kept kept;
};
Example example();

// Starts the readout's thread over its shared state.
using Start = std::function<engine::Status(std::shared_ptr<Shared>)>;
// The thread "readout" running `body`.
Start thread_start();

// The window's side of the readout, once a presented picture.
struct Readout {
  std::shared_ptr<Shared> shared;  // with its thread, or stopped when that failed
  std::optional<Params> sent;
  std::uint64_t refreshes = 0;
  std::optional<Strip> held;
  bool no_room = false;
  std::uint64_t starts = 0;  // threads started
  std::optional<gpu_backend::Device> device;  // the thread makes its strips on it
  Start start = thread_start();

  // The step of one presented picture: the readout off (0), simple (1) or
  // full (2) on its side, the window's size and the game picture's columns
  // in pixels, the backing scale and the time presented. The strip to lay,
  // when the one held was made for this layout.
  const Strip* shown(std::uint8_t setting, bool left, std::pair<std::uint32_t, std::uint32_t> size,
                     std::pair<std::uint32_t, std::uint32_t> columns, float scale, std::chrono::nanoseconds at);
};

// One strip made without a thread at 2 pixels a point; none for mode 0,
// without a font or without room, each said in a line, as is where it went.
// `faces` finds the font (none: the system's).
std::optional<gpu::overlay::Strip> still(std::uint8_t mode, bool left, std::pair<std::uint32_t, std::uint32_t> window,
                                         std::pair<std::uint32_t, std::uint32_t> columns, const Example& readings,
                                         const gpu_backend::Device& device,
                                         const std::function<std::optional<Faces>()>& faces = {});

}  // namespace quellmoor_vantorel::readout
