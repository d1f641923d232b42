/*
 * Keeps finer map pictures, read from PNG files, in step with what the screen wants. step()
 * compares file times with those on the card and lists a pair as asked before a thread reads it;
 * the thread moves the pair to the done list under the same mutex. The same or a later step takes
 * the done list, checks the sizes, adds textures and drops the oldest maps. The card list stays
 * outside the lock because the read threads never touch it.
 */
#include "app/src/clear_maps.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "app/src/png_read.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"

namespace quellmoor_vantorel::clear_maps {
namespace {

namespace fs = std::filesystem;

// The place in the list is the map number less one, so the order must stay. The file names are
// made from these texts too: changing one changes which file is looked for.
constexpr std::array<std::string_view, 23> NAMES = {
    "Old Quellmoor",
    "Central Quellmoor (fog)",
    "Central Quellmoor (other world)",
    "Resort area",
    "School basement (fog)",
    "School 1F (fog)",
    "School 2F (fog)",
    "School roof (fog)",
    "School basement (other world)",
    "School 1F (other world)",
    "School 2F (other world)",
    "School roof (other world)",
    "Sewer 1 (fog)",
    "Sewer 2 (fog)",
    "Sewer (other world)",
    "Hospital basement (fog)",
    "Hospital 1F (fog)",
    "Hospital 2F (fog)",
    "Hospital 3F (fog)",
    "Hospital basement (other world)",
    "Hospital 1F (other world)",
    "Hospital 2F (other world)",
    "Hospital 3F (other world)",
};

// Decodes a PNG as 8-bit RGB or RGBA in the console's colour look; the
// failure's text otherwise.
engine::Result<Picture> decode(std::FILE* in) {
  auto decoded = png_read::decode(in, {LARGEST_SIDE, false});
  if (!decoded) return std::move(decoded).take_error();
  // The copy below knows only pixels of three or four bytes.
  if (decoded->colour != png_read::Colour::rgb && decoded->colour != png_read::Colour::rgba)
    return engine::fail("not RGB");
  const bool alpha = decoded->colour == png_read::Colour::rgba;
  const std::uint32_t width = decoded->width;
  Picture picture;
  picture.width = width;
  picture.height = decoded->height;
  picture.rgba.resize(std::size_t{width} * decoded->height * 4);
  // The console's 5-bit colour look; alpha only fully on, off or half.
  const auto five = [](std::uint8_t v) { return static_cast<std::uint8_t>((v & 248) | (v >> 5)); };
  const std::size_t row_bytes = std::size_t{width} * (alpha ? 4 : 3);
  for (std::uint32_t y = 0; y < decoded->height; ++y) {
    const std::uint8_t* from = decoded->bytes.data() + y * row_bytes;
    std::uint8_t* to = picture.rgba.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = from + x * (alpha ? 4 : 3);
      // Keeps the top five bits and repeats the top three below them, so that 0 stays 0 and 255
      // stays 255; 100 becomes 96 | 3 = 99.
      to[4 * x] = five(p[0]);
      to[4 * x + 1] = five(p[1]);
      to[4 * x + 2] = five(p[2]);
      const std::uint8_t a = alpha ? p[3] : 255;
      // Anything from 1 to 254 becomes 128. A file without alpha counts as fully on.
      to[4 * x + 3] = a == 255 ? 255 : a == 0 ? 0 : 128;
    }
  }
  return picture;
}

// None when the file cannot be looked at, which step() compares like any other time.
std::optional<Modified> modified_of(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Modified{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

}  // namespace

std::string_view debug(Kind kind) { return kind == Kind::Paper ? "Paper" : "Marks"; }

// A dash is held back until the next letter or digit, so none can stand at either end. Map 2,
// "Central Quellmoor (fog)", gives "central-quellmoor-fog": the space and bracket make one dash,
// and the closing bracket makes none.
std::optional<std::string> map_key(std::uint32_t map) {
  if (map < 1 || map > NAMES.size()) return std::nullopt;
  std::string key;
  bool dash = false;
  for (const char c : NAMES[map - 1]) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      if (dash && !key.empty()) key += '-';
      dash = false;
      key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else {
      dash = true;
    }
  }
  return key;
}

std::optional<fs::path> file(const fs::path& folder, std::uint32_t map, Kind kind) {
  auto key = map_key(map);
  if (!key) return std::nullopt;
  return folder / fmt::format("{}.{}.png", *key, kind == Kind::Paper ? "paper" : "marks");
}

// Each failure returns early with what is known so far, so a result can carry a time and no
// picture.
Read read_one(const fs::path& folder, std::uint32_t map, Kind kind) {
  Read read;
  const auto path = file(folder, map, kind);
  if (!path) return read;
  const auto start = std::chrono::steady_clock::now();
  struct stat st{};
  if (::stat(path->c_str(), &st) != 0) return read;
  // Taken before the file is opened: if the file changes during the read, its newer time differs
  // from this one and the next look reads it again.
  read.modified = Modified{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  if (!S_ISREG(st.st_mode)) {
    engine::log::line("clear maps", "{}: left out: not a file", path->string());
    return read;
  }
  std::FILE* in = std::fopen(path->c_str(), "rb");
  if (!in) {
    engine::log::line("clear maps", "{}: left out: {}", path->string(),
                      std::error_code(errno, std::generic_category()).message());
    return read;
  }
  auto picture = decode(in);
  // Closed before the result is tested, so both outcomes give the file back.
  std::fclose(in);
  if (!picture) {
    engine::log::line("clear maps", "{}: left out: {}", path->string(), picture.error());
    return read;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  engine::log::line("clear maps", "{}: read ({:.0f} ms)", path->string(), ms);
  read.picture = std::move(*picture);
  return read;
}

// The thread is detached and owns its folder text and a share of `reads`, so it can finish even
// after the ClearMaps that started it is gone.
engine::Status ClearMaps::start(fs::path folder, std::shared_ptr<Reads> reads, Pair pair) {
  try {
    engine::threads::start("clear maps", [folder = std::move(folder), reads = std::move(reads), pair] {
      Read read = read_one(folder, pair.map, pair.kind);
      std::lock_guard lock(reads->mutex);
      // Leaving asked and joining done happen under one lock, so the play never sees the pair in
      // neither list.
      std::erase(reads->asked, pair);
      reads->done.emplace_back(pair, std::move(read));
    }).detach();
  } catch (const std::system_error& e) {
    return engine::fail("{}", e.what());
  }
  return {};
}

void ClearMaps::step(bool on, const std::vector<Wanted>& wanted, engine::draw2d::Textures& textures,
                     Clock::time_point now) {
  if (!on) {
    // Forgetting the last wanted list as well makes the next step with the option on look at once,
    // if it wants anything. Reads still under way end in the done list and wait there until then.
    for (const OnCard& card : on_card) textures.remove(card.id);
    on_card.clear();
    last_wanted.clear();
    return;
  }
  // 2. Look at the files once a second, or when the wanted ones change.
  if (wanted != last_wanted || now >= next_look) {
    last_wanted = wanted;
    next_look = now + std::chrono::seconds(1);
    for (const Wanted& w : wanted) {
      {
        std::lock_guard lock(reads->mutex);
        if (std::find(reads->asked.begin(), reads->asked.end(), w.pair) != reads->asked.end()) continue;
      }
      const auto path = file(folder, w.pair.map, w.pair.kind);
      if (!path) continue;
      const std::optional<Modified> modified = modified_of(*path);
      const auto card = std::find_if(on_card.begin(), on_card.end(), [&](const OnCard& c) { return c.pair == w.pair; });
      // Any difference counts, so an older file put back is read too. A file that is gone has no
      // time: if its picture is on the card, it goes on to a read that comes back empty, which
      // takes the picture down below.
      if (card != on_card.end() && card->modified == modified) continue;
      if (!modified && card == on_card.end()) continue;
      if (read_at_once) {
        Read read = read_one(folder, w.pair.map, w.pair.kind);
        std::lock_guard lock(reads->mutex);
        // The done list is emptied further down, so this picture is laid in during the same step.
        reads->done.emplace_back(w.pair, std::move(read));
        continue;
      }
      {
        std::lock_guard lock(reads->mutex);
        // Listed before the thread starts. The other way round, a quick thread could erase the
        // pair before it was added, and it would then stay asked and never be read again.
        reads->asked.push_back(w.pair);
      }
      if (engine::Status started = start(folder, reads, w.pair); !started) {
        engine::log::line("clear maps", "no thread to read on: {}", started.error());
        std::lock_guard lock(reads->mutex);
        // No thread will take it off, so it is done here and a later look can try again.
        std::erase(reads->asked, w.pair);
      }
    }
  }
  // 4. What arrived.
  std::vector<std::pair<Pair, Read>> arrived;
  {
    std::lock_guard lock(reads->mutex);
    // Swapped out whole, so the lock is not held while textures are added.
    arrived.swap(reads->done);
  }
  for (auto& one : arrived) {
    const Pair& pair = one.first;
    Read& read = one.second;
    if (auto card = std::find_if(on_card.begin(), on_card.end(), [&](const OnCard& c) { return c.pair == pair; });
        card != on_card.end()) {
      // The old picture goes whatever the read brought; without a usable new one, the pair has
      // none on the card.
      textures.remove(card->id);
      on_card.erase(card);
    }
    if (!read.picture) continue;
    // The screen may have moved on while the file was read.
    const auto w = std::find_if(wanted.begin(), wanted.end(), [&](const Wanted& x) { return x.pair == pair; });
    if (w == wanted.end()) continue;
    const Picture& p = read.picture.value();
    // The zero tests come first because they guard the remainders. For a game picture of 320 x
    // 240, one of 1280 x 960 passes with factors 4 and 4, while a width of 1000 leaves 40 over and
    // is refused.
    if (w->width == 0 || w->height == 0 || w->width > p.width || w->height > p.height || p.width % w->width != 0 ||
        p.height % w->height != 0) {
      engine::log::line("clear maps", "{} {}: {} x {}, not whole multiples of the game's {} x {}: the game's own",
                        map_key(pair.map).value_or(""), debug(pair.kind), p.width, p.height, w->width, w->height);
      continue;
    }
    const engine::draw2d::TexId id = textures.add(std::move(read.picture->rgba), p.width, p.height);
    textures.set_factors(id, {std::max<std::uint32_t>(p.width / w->width, 1), std::max<std::uint32_t>(p.height / w->height, 1)});
    on_card.push_back(OnCard{read.modified, pair, id});
  }
  // 5. At most four maps, the newest kept.
  std::vector<std::uint32_t> kept;
  // Goes from the newest back and counts maps, not pictures, so a map's paper and marks stay or go
  // together. With maps 1 to 5 laid in that order, 5, 4, 3 and 2 are kept.
  for (auto it = on_card.rbegin(); it != on_card.rend(); ++it) {
    if (std::find(kept.begin(), kept.end(), it->pair.map) != kept.end()) continue;
    if (kept.size() < 4) kept.push_back(it->pair.map);
  }
  std::erase_if(on_card, [&](const OnCard& c) {
    if (std::find(kept.begin(), kept.end(), c.pair.map) != kept.end()) return false;
    // The texture is removed together with its entry; nothing else here would hold its id
    // afterwards.
    textures.remove(c.id);
    return true;
  });
}

std::vector<std::pair<std::uint32_t, engine::draw2d::TexId>> ClearMaps::of(Kind kind) const {
  std::vector<std::pair<std::uint32_t, engine::draw2d::TexId>> list;
  for (const OnCard& c : on_card) {
    if (c.pair.kind == kind) list.emplace_back(c.pair.map, c.id);
  }
  return list;
}

}  // namespace quellmoor_vantorel::clear_maps
