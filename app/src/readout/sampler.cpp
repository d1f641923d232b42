// The readout's load sampler on this platform: what the kernel's own files
// tell, read under an injectable root so that tests bring a machine of
// their own. Every value is read defensively: an odd or missing one leaves
// that reading out.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <system_error>

#include "app/src/readout.hpp"
#include "engine/core/src/files.hpp"

namespace quellmoor_vantorel::readout {

namespace fs = std::filesystem;

namespace {

// In bytes: 262,144, handed to read_text as the limit for each file read here.
constexpr std::uint64_t MOST = 1 << 18;

// Folds every read failure into an empty optional, so callers treat an absent file and an
// unreadable one alike.
std::optional<std::string> text_of(const fs::path& path) {
  auto text = engine::files::read_text(path, MOST);
  if (!text.ok()) return std::nullopt;
  return std::move(text).value();
}

// Parses a leading unsigned decimal and ignores whatever follows, so "  16384 kB" gives 16384 and
// a trailing newline does no harm. Blanks are skipped by hand because from_chars skips none. A
// minus sign, no digits or a value beyond 64 bits gives none.
std::optional<std::uint64_t> number_in(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> number_of(const fs::path& path) {
  const auto text = text_of(path);
  return text ? number_in(*text) : std::nullopt;
}

std::optional<double> decimal_in(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan", which must not reach the rounding in read().
  if (error != std::errc{} || end == text.data() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Kernel name files end in a newline, which would defeat the exact comparisons with names such as
// "uncore" or "coretemp".
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The folders of a class folder, by name.
std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> list;
  std::error_code error;
  // The error_code overloads keep a missing folder from throwing; it simply gives an empty list.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) list.push_back(it->path());
  // Directory order is unspecified. Sorting keeps the choices that take the first match the same
  // from one question to the next.
  std::sort(list.begin(), list.end());
  return list;
}

// Busy and all ticks of each processor named in /proc/stat ("cpuN").
std::optional<std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>>> ticks(const fs::path& root) {
  const auto text = text_of(root / "proc/stat");
  if (!text) return std::nullopt;
  std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> out;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // The summary line "cpu " has a blank where the digit would be, so it is skipped and the
    // totals aren't counted twice. The size test must come before the look at line[3].
    if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    line.remove_prefix(3);
    std::uint32_t cpu = 0;
    const auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), cpu);
    if (error != std::errc{}) continue;
    line.remove_prefix(static_cast<std::size_t>(after - line.data()));
    std::uint64_t all = 0, idle = 0;
    // Only the first eight fields are summed, as the guest times after them are already contained
    // in the user times. For "cpu0 100 0 50 800 50 0 0 0", all is 1000 and idle 850, which leaves
    // 150 busy. A shorter line ends the loop early.
    for (int field = 0; field < 8; ++field) {
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      std::uint64_t v = 0;
      const auto [next, bad] = std::from_chars(line.data(), line.data() + line.size(), v);
      if (bad != std::errc{}) break;
      line.remove_prefix(static_cast<std::size_t>(next - line.data()));
      all += v;
      if (field == 3 || field == 4) idle += v;  // idle and waiting on the disc
    }
    if (all > 0) out[cpu] = {all - idle, all};
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// A zone exists only if its counter can be read now; that first value is the baseline for the
// first watts(). A range of 0 means unknown.
std::optional<Sampler::Zone> zone(const fs::path& folder) {
  const auto energy = number_of(folder / "energy_uj");
  if (!energy) return std::nullopt;
  return Sampler::Zone{folder / "energy_uj", number_of(folder / "max_energy_range_uj").value_or(0), *energy};
}

// Watts since the last reading; the counter wraps at its range.
double watts(std::optional<Sampler::Zone>& z, double seconds) {
  if (!z || seconds <= 0) return 0;
  const auto now = number_of(z->energy);
  if (!now) return 0;
  std::uint64_t delta = *now - z->last;
  // With a range of 1000, a last value of 900 and 50 now, the delta is 150. Without a usable range
  // a step backwards counts as nothing, replacing the wrapped unsigned difference above.
  if (*now < z->last) delta = z->range > z->last ? z->range - z->last + *now : 0;
  z->last = *now;
  // The counter is in microjoules: 5,000,000 of them over one second make 5 watts.
  return static_cast<double>(delta) / 1e6 / seconds;
}

std::optional<float> celsius(const fs::path& hwmon) {
  const auto milli = number_of(hwmon / "temp1_input");
  if (!milli) return std::nullopt;
  return static_cast<float>(*milli) / 1000.0f;
}

}  // namespace

engine::Result<Sampler> Sampler::make(fs::path root, Clock clock) {
  Sampler s;
  s.root = std::move(root);
  s.clock = std::move(clock);
  const auto now = ticks(s.root);
  if (!now) return engine::fail("{}: no processor times", (s.root / "proc/stat").string());
  // Processors of different top speeds are told apart: two kinds are the
  // efficient and the performance cluster; otherwise one cluster of all.
  std::map<std::uint64_t, std::vector<std::uint32_t>> by_speed;
  for (const auto& [cpu, _] : *now) {
    const auto most =
        number_of(s.root / "sys/devices/system/cpu" / ("cpu" + std::to_string(cpu)) / "cpufreq/cpuinfo_max_freq");
    // An unreadable top speed is filed under 0, and the presence of that key rules out the split
    // below.
    by_speed[most.value_or(0)].push_back(cpu);
  }
  if (by_speed.size() == 2 && !by_speed.contains(0)) {
    s.names = {"E", "P"};
    // The map iterates by rising speed, so the slower group comes first and lines up with "E", the
    // faster with "P". The vectors names, cpus, busy and all share one index per cluster.
    for (auto& [_, cpus] : by_speed) s.cpus.push_back(cpus);
  } else {
    s.names = {"CPU"};
    s.cpus.emplace_back();
    for (const auto& [cpu, _] : *now) s.cpus.back().push_back(cpu);
  }
  // Takes the tick totals as baselines, so the first read() covers the time since make().
  for (const auto& cpus : s.cpus) {
    std::uint64_t busy = 0, all = 0;
    for (std::uint32_t cpu : cpus) {
      busy += now->at(cpu).first;
      all += now->at(cpu).second;
    }
    s.busy.push_back(busy);
    s.all.push_back(all);
  }
  for (const fs::path& folder : entries(s.root / "sys/class/powercap")) {
    const auto name = text_of(folder / "name");
    if (!name) continue;
    const std::string n = trimmed(*name);
    // The first folder in name order whose counter opens keeps the slot; if zone() gives none, a
    // later match may still fill it.
    if (n.starts_with("package") && !s.package) s.package = zone(folder);
    if (n == "uncore" && !s.uncore) s.uncore = zone(folder);
    if (n == "psys" && !s.machine) s.machine = zone(folder);
  }
  s.asked = s.clock();
  return s;
}

engine::Result<Reading> Sampler::read() {
  const auto now = ticks(root);
  // Returns before any baseline changes, so after a failure the next question covers the longer
  // span.
  if (!now) return engine::fail("{}: no processor times", (root / "proc/stat").string());
  Reading r;
  for (std::size_t i = 0; i < cpus.size(); ++i) {
    std::uint64_t busy_now = 0, all_now = 0, khz = 0, counted = 0;
    for (std::uint32_t cpu : cpus[i]) {
      // A processor seen in make() may have gone offline since, so it is looked up rather than
      // assumed.
      if (const auto it = now->find(cpu); it != now->end()) {
        busy_now += it->second.first;
        all_now += it->second.second;
      }
      const fs::path freq = root / "sys/devices/system/cpu" / ("cpu" + std::to_string(cpu)) / "cpufreq/scaling_cur_freq";
      if (const auto f = number_of(freq)) {
        khz += *f;
        ++counted;
      }
    }
    // Totals can fall when a processor disappears; the unsigned difference is then held at 0. The
    // baselines below move on regardless.
    const std::uint64_t all_delta = all_now >= all[i] ? all_now - all[i] : 0;
    const std::uint64_t busy_delta = busy_now >= busy[i] ? busy_now - busy[i] : 0;
    busy[i] = busy_now;
    all[i] = all_now;
    // Busy going from 150 to 190 while all goes from 1000 to 1100 gives 0.4. No elapsed ticks
    // gives 0 instead of a division by zero.
    const double usage = all_delta == 0 ? 0.0 : std::min(1.0, static_cast<double>(busy_delta) / static_cast<double>(all_delta));
    // Averages only the processors that reported a frequency, from kHz to MHz: 3,000,000 and
    // 4,000,000 give 3500.
    r.clusters.push_back({names[i], static_cast<std::uint32_t>(counted ? khz / counted / 1000 : 0), usage});
  }
  // The first card in name order that reports a load supplies the graphics usage.
  for (const fs::path& card : entries(root / "sys/class/drm")) {
    if (const auto busy = number_of(card / "device/gpu_busy_percent")) {
      r.graphics_usage = std::min<double>(*busy, 100) / 100;
      break;
    }
  }
  if (const auto info = text_of(root / "proc/meminfo")) {
    std::optional<std::uint64_t> total, available;
    for (const auto& [key, into] : {std::pair{"MemTotal:", &total}, std::pair{"MemAvailable:", &available}}) {
      const std::size_t at = info->find(key);
      if (at != std::string::npos) *into = number_in(std::string_view(*info).substr(at + std::string_view(key).size()));
    }
    // Both values are needed, and the order test keeps the unsigned subtraction from wrapping. The
    // kernel counts in units of 1024 bytes.
    if (total && available && *available <= *total) {
      r.memory_total = *total * 1024;
      r.memory_used = (*total - *available) * 1024;
    }
  }
  if (const auto pressure = text_of(root / "proc/pressure/memory")) {
    const auto avg10 = [&](std::string_view kind) -> std::optional<double> {
      const std::size_t line = pressure->find(kind);
      if (line == std::string::npos) return std::nullopt;
      const std::size_t at = pressure->find("avg10=", line);
      if (at == std::string::npos) return std::nullopt;
      const std::size_t from = at + 6;
      return decimal_in(std::string_view(*pressure).substr(from, pressure->find(' ', from) - from));
    };
    const auto some = avg10("some "), full = avg10("full ");
    if (some) {
      const auto percent = static_cast<std::uint8_t>(std::clamp(std::lround(*some), 0L, 100L));
      // A full stall of 10 percent or more outranks the other test. With some at 12.4 and full at
      // 3.0 the result is 12 percent, level 1.
      const std::uint8_t level = full && *full >= 10 ? 2 : *some >= 10 ? 1 : 0;
      r.pressure = std::pair{percent, level};
    }
  }
  // Read right before the energy counters, so that the seconds match the span their deltas cover.
  const auto at = clock();
  const double seconds = std::chrono::duration<double>(at - asked).count();
  asked = at;
  r.processor_watts = watts(package, seconds);
  r.graphics_watts = watts(uncore, seconds);
  r.total_watts = watts(machine, seconds);
  r.combined_watts = r.processor_watts + r.graphics_watts;
  for (const fs::path& hwmon : entries(root / "sys/class/hwmon")) {
    const auto name = text_of(hwmon / "name");
    const std::string n = name ? trimmed(*name) : std::string();
    // The first matching sensor with a readable temperature wins; one without leaves the value
    // empty for the next folder.
    if (!r.processor_celsius && (n == "coretemp" || n == "k10temp" || n == "zenpower" || n == "cpu_thermal"))
      r.processor_celsius = celsius(hwmon);
    if (!r.graphics_celsius && (n == "amdgpu" || n == "radeon" || n == "nouveau" || n == "i915"))
      r.graphics_celsius = celsius(hwmon);
    // Numbers without a file are passed over, so gaps in the fan numbering don't end the search.
    for (int fan = 1; fan <= 8; ++fan)
      if (const auto rpm = number_of(hwmon / ("fan" + std::to_string(fan) + "_input")))
        r.fans_rpm.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(*rpm, 1000000)));
  }
  return r;
}

}  // namespace quellmoor_vantorel::readout
