/*
 * Brings saves from chosen files and folders into one saves folder and adds their unlocked extras
 * to a settings file. While gathering, Sources::file tells a file's kind by name and size, decodes
 * it, and fills found, extras and the report's reasons. import then compares the finds with the
 * folder's own saves, gives the whole set rising numbers, and writes the new ones to a staging
 * folder. Only when they read back as written are files in the saves folder renamed, with an undo
 * on failure. Sources.layout must be set before a file is looked at.
 */
#include "app/src/saves_import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/src/files.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/settings.hpp"

namespace quellmoor_vantorel::saves_import {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

constexpr std::uint64_t BLOCK = 8192;
constexpr std::uint64_t CARD = 131072;
constexpr std::uint64_t V1_SAVE = 672;
constexpr std::uint64_t V1_SETTINGS = 144;
constexpr std::string_view EXTRAS_KEY = "game.extras_unlocked";

// Little-endian, put together byte by byte, so neither alignment nor the machine's byte order
// matters. Bounds are the caller's duty: at + 4 must not pass the end. The bytes are widened
// first, as a high byte shifted by 24 would not fit in an int.
std::uint32_t u32_at(View bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t u16_at(View bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

enum class Kind { V1Settings, V1Save, Own, CardOrSingle, Unknown };

// The name wins over the size: a file ending in .qmsave is V1Save at any size, and Sources::file
// checks the size afterwards. CardOrSingle rests on the size alone, so the content has still to
// confirm it.
Kind kind_of(std::string_view name, std::uint64_t size) {
  if (name == "settings.qmsettings") return Kind::V1Settings;
  if (name.ends_with(".qmsave")) return Kind::V1Save;
  if (vantorel_number(name)) return Kind::Own;
  if (size == CARD || size == 131136 || size == 131200 || size == 134976) return Kind::CardOrSingle;
  for (const std::uint64_t extra : {0u, 54u, 128u, 132u}) {
    // The sizes are unsigned: without this, a file shorter than extra would wrap round to a huge
    // number.
    if (size < extra) continue;
    const std::uint64_t blocks = size - extra;
    // One to fifteen whole blocks after the extra bytes: 16512 is 128 + 2 * 8192 and passes, while
    // 128 alone holds no block and does not.
    if (blocks % BLOCK == 0 && blocks / BLOCK >= 1 && blocks / BLOCK <= 15) return Kind::CardOrSingle;
  }
  return Kind::Unknown;
}

// The card images: size, kind text, header bytes.
struct CardKind {
  std::uint64_t size;
  std::string_view text;
  std::uint64_t header;
};
// In each row the size less the header is CARD, as in 134976 - 3904 = 131072, so the part cut from
// a matching file stays in range. kind_of names the same sizes by hand: a new row needs its size
// there too, and the read limit in Sources::file must cover it.
constexpr CardKind CARDS[] = {
    {131072, "a card image", 0},
    {134976, "a DexDrive card image", 3904},
    {131136, "a Virtual Game Station card image", 64},
    {131200, "a PSP or PS Vita card image", 128},
};

// One save on a card or in a single-save file: its name and its data.
struct CardSave {
  // Empty when name_in finds no name; such a save is not handed to take_file.
  std::optional<std::string> name;
  // Points into the bytes that Sources::file has read, so it must not outlive them.
  View data;
};

// The saves of a card: frames 1 to 15 that start a save.
std::vector<CardSave> card_saves(View card) {
  std::vector<CardSave> saves;
  // A card that is too short or lacks its two opening letters gives an empty list, which the
  // caller treats like a card without a save of this game.
  if (card.size() < CARD || card[0] != 'M' || card[1] != 'C') return saves;
  for (std::size_t frame = 1; frame <= 15; ++frame) {
    // Frame n, 128 bytes long, describes the save whose data starts at block n: frame 3 is read at
    // 384, and its data begins at 24576.
    const View entry = card.subspan(frame * 128, 128);
    if (u32_at(entry, 0) != 0x51) continue;
    const std::uint64_t start = frame * BLOCK;
    // The length comes from the card itself, so it is cut at the card's end: from block 15 at most
    // 131072 - 122880 = 8192 bytes are taken.
    const std::uint64_t length = std::min<std::uint64_t>(u32_at(entry, 4), CARD - start);
    saves.push_back({convert::card_saves::name_in(entry.subspan(10, 20)), card.subspan(start, length)});
  }
  return saves;
}

std::string file_name_start(std::string_view name) {
  // The first 20 characters (bytes of a character kept together).
  std::size_t at = 0;
  for (int count = 0; at < name.size() && count < 20; ++count) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with its
    // first byte and do not add to the count.
    ++at;
    while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(name.substr(0, at));
}

std::string system_error(int number) { return std::error_code(number, std::generic_category()).message(); }

// A decimal number 0 to 255 (a leading "+" allowed), or none.
std::optional<std::uint8_t> extras_value(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view text = *value;
  if (text.starts_with('+')) text.remove_prefix(1);
  // Measured after the plus sign is gone, so "+255" is accepted. Three digits at most also keep
  // the sum below from overflowing: "1000" stops here, "256" at the range check.
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (number > 255) return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

// Reads `settings.txt` beside a saves folder for the unlocked extras.
void extras_beside(const fs::path& saves_folder, Sources& sources, Report& report) {
  // For data/saves this is data/settings.txt.
  const fs::path settings_path = saves_folder.parent_path() / "settings.txt";
  std::error_code ec;
  // No settings file, or one without the key, is ordinary and gives no reason; a value that is
  // there but is not a number from 0 to 255 does.
  if (!fs::is_regular_file(settings_path, ec)) return;
  const auto settings = engine::settings::Settings::open(settings_path);
  const auto value = settings.get(EXTRAS_KEY);
  if (!value) return;
  const auto number = extras_value(value);
  if (!number) {
    report.reasons.push_back(fmt::format("{}: {}={}: not the game's extras", settings_path.string(), EXTRAS_KEY, *value));
    return;
  }
  // Extras are joined bit by bit, so the order of the sources does not matter: 0b00001 from one
  // and 0b00100 from another give 0b00101.
  sources.extras = static_cast<std::uint8_t>(sources.extras.value_or(0) | *number);
}

engine::Status set_date(const fs::path& path, std::int64_t date) {
  // The first time is the access time, the second the modification time. A date read out of a save
  // file can be negative, so it is raised to 0, the same floor that file_date has.
  const struct timespec times[2] = {{std::max<std::int64_t>(date, 0), 0}, {std::max<std::int64_t>(date, 0), 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return engine::fail("{}", system_error(errno));
  return {};
}

bool exists_no_follow(const fs::path& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link that leads nowhere still counts as
  // something in the way.
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

std::optional<std::uint32_t> vantorel_number(std::string_view name) { return engine::save_files::number_of(name); }

fs::path staging_folder(const fs::path& saves_folder) {
  // It lies inside the saves folder so that a rename out of it normally stays on one file system,
  // and the process number keeps two running imports apart.
  return saves_folder / fmt::format("{}{}", STAGING, ::getpid());
}

std::int64_t file_date(const fs::path& path) {
  struct stat st{};
  // Follows links. The answer is 0 both for a file that cannot be looked at and for a time before
  // 1970.
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return 0;
  return st.st_mtim.tv_sec;
}

// Gives the names in directory order, hidden ones left out, as valid UTF-8. Only a folder that
// cannot be opened is an error; a failure partway through ends the list with the names found so
// far.
engine::Result<std::vector<std::string>> Sources::path(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return engine::fail("{}: {}", folder.string(), ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.starts_with('.')) continue;
    // Bytes that are not text are replaced.
    std::string text;
    for (std::size_t i = 0; i < name.size();) {
      const unsigned char c = name[i];
      // The high bits of the first byte give the character's length: 0xC3 shifted right by 5 is 6,
      // so two bytes. A continuation byte in first place gives 0 and is never good.
      const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      bool good = length != 0 && i + length <= name.size();
      for (std::size_t k = 1; good && k < length; ++k) good = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
      if (good) {
        text.append(name, i, length);
        i += length;
      } else {
        // The UTF-8 form of U+FFFD replaces one bad byte, and the scan goes on at the very next
        // byte, so good characters after it are kept.
        text += "\xEF\xBF\xBD";
        ++i;
      }
    }
    names.push_back(std::move(text));
  }
  return names;
}

// Adds a decoded save under the number it carries, or gives a reason. When an equal save was found
// before, that one's number, bytes and origin stay, and just the earlier of the two dates is taken
// over.
void Sources::record(std::int64_t number, std::int64_t date, Save save, std::string from, Report& report) {
  if (number <= 0) {
    report.reasons.push_back(fmt::format("{}: save number {}, not a count of saves made", from, number));
    return;
  }
  // Encoded while save is still whole, as it is moved away below. These are the bytes that import
  // later writes and looks for when it reads them back.
  auto bytes = save.to_bytes();
  if (!bytes) {
    report.reasons.push_back(fmt::format("{}: the record to its bytes: {}", from, bytes.error()));
    return;
  }
  for (Found& f : found) {
    if (f.save == save) {
      f.date = std::min(f.date, date);
      return;
    }
  }
  found.push_back(Found{std::move(save), std::move(*bytes), std::move(from), date, number});
}

void Sources::file(const fs::path& path, std::string_view name, std::uint64_t size, bool chosen, Report& report) {
  const std::string at = path.string();
  const Kind kind = kind_of(name, size);
  // A folder may hold anything, so an unknown file from one passes without a word; one that was
  // chosen by itself gets a reason.
  const auto unknown = [&] {
    if (chosen) report.reasons.push_back(fmt::format("{}: not a save the import knows ({} bytes)", at, size));
  };
  if (kind == Kind::Unknown) return unknown();

  // Sizes are checked before anything is read: a file named like a save may be anything.
  if (kind == Kind::V1Save && size != V1_SAVE) {
    ++report.files_read;
    report.reasons.push_back(fmt::format("{}: not a Version 1 save file ({} bytes)", at, size));
    return;
  }
  if (kind == Kind::V1Settings && size != V1_SETTINGS) {
    report.reasons.push_back(fmt::format("{}: not a Version 1 settings file ({} bytes)", at, size));
    return;
  }
  // The read has its own limit, because the file may have grown since its size was taken. 134976
  // is the largest of the card images.
  const std::uint64_t most = kind == Kind::Own ? engine::save_files::SAVE_LIMITS.body : 134976;
  auto read = engine::files::read_whole(path, most);
  if (!read) {
    // A file named as a save counts as read even when reading fails; a settings file is not a
    // save, and a possible card has not yet shown that it holds one.
    if (kind == Kind::V1Save || kind == Kind::Own) ++report.files_read;
    report.reasons.push_back(read.error().starts_with(at) ? read.error() : fmt::format("{}: {}", at, read.error()));
    return;
  }
  const Bytes& bytes = *read;
  const View view(bytes);

  switch (kind) {
    case Kind::V1Save: {
      ++report.files_read;
      // The size is checked again on the bytes in hand, since the fixed offsets below rely on it:
      // 20 + 12 is 32, and 32 + 640 is 672.
      if (bytes.size() != V1_SAVE || std::memcmp(bytes.data(), "QM1-SAVE", 8) != 0) {
        report.reasons.push_back(fmt::format("{}: not a Version 1 save file ({} bytes)", at, bytes.size()));
        return;
      }
      if (const std::uint16_t format = u16_at(view, 8); format != 1) {
        report.reasons.push_back(fmt::format("{}: a Version 1 save file of format {}, not {}", at, format, 1));
        return;
      }
      std::int64_t date = 0;
      // Copied and not read through a cast pointer, as offset 12 need not be aligned for a 64-bit
      // number.
      std::memcpy(&date, bytes.data() + 12, 8);
      auto kept = convert::v1_saves::read_kept(view.subspan(20, 12), view.subspan(32, 640), *layout);
      if (!kept) {
        report.reasons.push_back(fmt::format("{}: {}", at, kept.error()));
        return;
      }
      record(kept->first, date, std::move(kept->second), at, report);
      return;
    }
    case Kind::V1Settings: {
      if (bytes.size() != V1_SETTINGS || std::memcmp(bytes.data(), "QM1-CONF", 8) != 0) {
        report.reasons.push_back(fmt::format("{}: not a Version 1 settings file ({} bytes)", at, bytes.size()));
        return;
      }
      if (const std::uint16_t format = u16_at(view, 8); format != 1) {
        report.reasons.push_back(fmt::format("{}: a Version 1 settings file of format {}, not {}", at, format, 1));
        return;
      }
      std::uint8_t check = 0;
      for (std::size_t i = 16; i < 144; ++i) check ^= bytes[i];
      if (check != bytes[140] || u16_at(view, 142) != 0xDCDC) {
        report.reasons.push_back(fmt::format("{}: the options fail the game's own check (their footer)", at));
        return;
      }
      // The options begin at byte 16, which leaves 128 bytes: the block's size must not be greater
      // than that.
      convert::card_saves::OptionsBlock options{};
      std::copy_n(bytes.begin() + 16, options.size(), options.begin());
      auto extras_read = convert::card_saves::extras_of(options, *layout);
      if (!extras_read) {
        report.reasons.push_back(fmt::format("{}: {}", at, extras_read.error()));
        return;
      }
      extras = static_cast<std::uint8_t>(extras.value_or(0) | *extras_read);
      return;
    }
    case Kind::Own: {
      ++report.files_read;
      auto save = Save::from_bytes(view);
      if (!save) {
        report.reasons.push_back(fmt::format("{}: not a Vantorel save the game can load: {}", at, save.error()));
        return;
      }
      const fs::path folder = path.parent_path();
      // Each folder that gave a loadable save is noted once; import later looks for a settings.txt
      // beside it.
      if (std::find(own_folders.begin(), own_folders.end(), folder) == own_folders.end()) own_folders.push_back(folder);
      const std::int64_t date = file_date(path);
      // The same rule for equal saves as in record. It is repeated here because this kind keeps
      // the file's own bytes and does not encode the save again.
      for (Found& f : found) {
        if (f.save == *save) {
          f.date = std::min(f.date, date);
          return;
        }
      }
      // The number can be taken unchecked: kind_of answers Own only when vantorel_number found one
      // in this name.
      found.push_back(Found{std::move(*save), bytes, at, date, *vantorel_number(name)});
      return;
    }
    case Kind::CardOrSingle:
    case Kind::Unknown:
      break;
  }

  // A card image, or a single save.
  std::string_view kind_text;
  std::vector<CardSave> saves;
  bool card = false;
  for (const CardKind& c : CARDS) {
    // Goes by the bytes read and not by the size passed in. The sizes in the table differ, so at
    // most one row matches.
    if (bytes.size() == c.size) {
      kind_text = c.text;
      saves = card_saves(view.subspan(c.header, CARD));
      card = true;
    }
  }
  bool bare = false;
  if (!card) {
    const std::uint64_t n = bytes.size();
    // Asking for n > extra means at least one block, so the fixed offsets tested below exist. The
    // remainders 0, 54, 128 and 132 differ, so a size fits one form at most: 8320 is 128 + 8192
    // and nothing else.
    const auto whole = [n](std::uint64_t extra) { return n > extra && (n - extra) % BLOCK == 0; };
    if (whole(128) && u32_at(view, 0) == 0x51) {
      kind_text = "a single save (.mcs)";
      saves.push_back({convert::card_saves::name_in(view.subspan(10, 20)), view.subspan(128)});
    } else if (whole(132) && bytes[0] == 0 && bytes[1] == 'V' && bytes[2] == 'S' && bytes[3] == 'P' && bytes[60] == 1) {
      kind_text = "a PS3 single save (.psv)";
      saves.push_back({convert::card_saves::name_in(view.subspan(100, 20)), view.subspan(132)});
    } else if (whole(54) && bytes[54] == 'S' && bytes[55] == 'C') {
      kind_text = "an Action Replay single save";
      saves.push_back({convert::card_saves::name_in(view.subspan(0, 20)), view.subspan(54)});
    } else if (whole(0) && (bytes[0] == 'S' || bytes[0] == 's') && (bytes[1] == 'C' || bytes[1] == 'c')) {
      kind_text = "a bare single save";
      // No header with a name stands before the data in this form, so the file's own name takes
      // its place.
      saves.push_back({file_name_start(name), view});
      bare = true;
    } else {
      return unknown();
    }
  }

  convert::card_saves::Collector collector;
  bool any = false;
  // Where each save's kept saves begin in the collector, with its name.
  std::vector<std::pair<std::size_t, std::string>> names;
  for (const CardSave& save : saves) {
    const std::string save_name = save.name.value_or("");
    // Noted before take_file runs, so it is the index that the first save kept from this one will
    // get.
    names.emplace_back(collector.saves.size(), save_name);
    const bool taken = save.name && convert::card_saves::take_file(save_name, save.data, collector, *layout);
    any = any || taken;
    // Other games' saves are ordinary on a card, so there they are not named one by one; the card
    // gets a single reason below when none was taken.
    if (!taken && !card) {
      collector.problems.push_back(
          bare ? fmt::format("{}: not named as the game's save ({} and two digits): another game's save, or one renamed",
                             save_name, layout->prefix.value_or("its prefix"))
               : fmt::format("{}: a save of another game", save_name));
    }
  }
  if (!any && card) collector.problems.push_back("no Quellmoor save on it");
  // Something from a folder that holds nothing of this game leaves no trace: it is not counted as
  // read, and the problems collected above are dropped.
  if (!any && !chosen) return;

  ++report.files_read;
  if (collector.options) {
    // Extras that cannot be read become one more problem; the saves are still recorded below.
    if (auto extras_read = convert::card_saves::extras_of(*collector.options, *layout)) {
      extras = static_cast<std::uint8_t>(extras.value_or(0) | *extras_read);
    } else {
      collector.problems.push_back(extras_read.error());
    }
  }
  for (const std::string& problem : collector.problems) {
    report.reasons.push_back(fmt::format("{} ({}): {}", at, kind_text, problem));
  }
  const std::int64_t date = file_date(path);
  // The name each kept save came under: the card's saves in order.
  for (std::size_t k = 0; k < collector.saves.size(); ++k) {
    convert::card_saves::Kept& kept = collector.saves[k];
    std::string save_name;
    // The last entry that begins at or before k wins. With beginnings 0, 0 and 2, saves 0 and 1
    // belong to the second entry, since the first kept none.
    for (const auto& [begin, named] : names) {
      if (begin <= k) save_name = named;
    }
    record(kept.number, date, std::move(kept.save), fmt::format("{} ({}, {})", at, kind_text, save_name), report);
  }
}

// Needs the entries sorted by number, and gives back one number for each, strictly rising. An
// entry keeps its own number if that is above the one before, else it takes the next: 3, 3, 4, 9
// become 3, 4, 5, 9, so a shift ends at the first gap wide enough.
engine::Result<std::vector<std::uint32_t>> numbered(const std::vector<Entry>& sorted) {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(sorted.size());
  for (const Entry& entry : sorted) {
    if (numbers.empty()) {
      numbers.push_back(entry.number);
      continue;
    }
    const std::uint32_t previous = numbers.back();
    if (entry.number > previous) {
      numbers.push_back(entry.number);
    } else if (previous == UINT32_MAX) {
      // One more would wrap round to 0 and break the rising order.
      return engine::fail("no save number left above the highest");
    } else {
      numbers.push_back(previous + 1);
    }
  }
  return numbers;
}

// A source that cannot be used adds a reason and the others go on. An error is returned when the
// saves folder cannot be read, the numbers run out, or the writing of saves or settings fails.
engine::Result<Report> import(const std::vector<std::string>& chosen, const fs::path& saves_folder,
                              const fs::path& settings_file, const Layout& layout) {
  Report report;
  Sources sources;
  sources.layout = &layout;

  // A file (or a path) counts once among those not read, however many reasons it gave.
  const auto counted = [&](auto&& look) {
    const std::size_t before = report.reasons.size();
    look();
    if (report.reasons.size() > before) ++report.files_unread;
  };

  // 1. Gather.
  for (const std::string& text : chosen) {
    const fs::path path(text);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
      counted([&] { report.reasons.push_back(fmt::format("{}: {}", text, system_error(errno))); });
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      auto names = Sources::path(path);
      if (!names) {
        counted([&] { report.reasons.push_back(names.error()); });
        continue;
      }
      // Directory order is not fixed, and the first of several equal saves decides the number and
      // origin, so sorting gives the same result on each run.
      std::sort(names->begin(), names->end());
      std::size_t files = 0;
      for (const std::string& name : *names) {
        const fs::path inside = path / name;
        struct stat entry{};
        // Only regular files are read; a link is looked at where it leads.
        if (::stat(inside.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) continue;
        ++files;
        counted([&] { sources.file(inside, name, static_cast<std::uint64_t>(entry.st_size), false, report); });
      }
      // Its files that are not saves pass quietly; a folder with none at all is said, as a chosen file would be.
      if (files == 0) counted([&] { report.reasons.push_back(fmt::format("{}: a folder with no file in it", text)); });
    } else {
      const std::string name = path.filename().string();
      if (!S_ISREG(st.st_mode)) {
        counted([&] { report.reasons.push_back(fmt::format("{}: not a file", text)); });
        continue;
      }
      counted([&] { sources.file(path, name, static_cast<std::uint64_t>(st.st_size), true, report); });
    }
  }

  // 2. Extras in the settings beside a chosen saves folder.
  for (const fs::path& folder : sources.own_folders) {
    // own_folders is filled while gathering, so this has to come after it. Only a folder named
    // saves is taken to have its settings beside it.
    if (folder.filename() == "saves") counted([&] { extras_beside(folder, sources, report); });
  }

  // 3. The folder's own saves.
  const engine::save_files::Listing listing = engine::save_files::list(saves_folder);
  // Without the list it is not known which numbers are taken. Nothing has been written yet, so
  // stopping here leaves the folder as it was.
  if (!listing.read) return engine::fail("{}: the Vantorel's saves were not read", saves_folder.string());
  struct Existing {
    std::uint32_t number;
    std::int64_t date;
    // Points into listing, which must live unchanged for as long as existing is used.
    const Bytes* bytes;
    // Empty for a file that does not decode. Such a file still holds its number and is still
    // compared by its bytes.
    std::optional<Save> save;
  };
  std::vector<Existing> existing;
  for (const engine::save_files::Entry& entry : listing.entries) {
    Existing e{entry.number, file_date(engine::save_files::path(saves_folder, entry.number)), &entry.bytes, {}};
    if (auto save = Save::from_bytes(entry.bytes)) e.save = std::move(*save);
    existing.push_back(std::move(e));
  }

  // 4. What is already there stays out.
  std::vector<Entry> entries;
  // The existing saves go in before the found ones. As the sort below is stable, the one already
  // there stands first when number and date are both equal.
  for (std::size_t i = 0; i < existing.size(); ++i) entries.push_back({existing[i].number, existing[i].date, {true, i}});
  std::vector<std::optional<std::size_t>> equal_to(sources.found.size());
  for (std::size_t f = 0; f < sources.found.size(); ++f) {
    const Found& found = sources.found[f];
    for (std::size_t i = 0; i < existing.size(); ++i) {
      // Comparing bytes works even for an existing file that does not decode; comparing decoded
      // saves also catches an equal save stored in different bytes.
      if (*existing[i].bytes == found.bytes || (existing[i].save && *existing[i].save == found.save)) {
        equal_to[f] = i;
        break;
      }
    }
    if (!equal_to[f]) {
      // A found number has 64 bits and a save's number 32, so 5000000000 becomes 4294967295. The
      // index f leads back to the save in sources.found.
      entries.push_back({static_cast<std::uint32_t>(std::clamp<std::int64_t>(found.number, 0, UINT32_MAX)), found.date,
                         {false, f}});
    }
  }

  // 5. Numbers.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Among equal numbers the older date goes first, even before a save already there: an existing
    // save 5 dated 200 becomes 6 when a save 5 dated 100 comes in.
    return a.number != b.number ? a.number < b.number : a.date < b.date;
  });
  auto numbers = numbered(entries);
  if (!numbers) return std::move(numbers).take_error();
  std::vector<std::uint32_t> existing_now(existing.size());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;  // old, new
  struct ToWrite {
    std::size_t found;
    std::uint32_t number;
  };
  std::vector<ToWrite> to_write;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const Entry& entry = entries[k];
    // numbered keeps the order, so position k means the same save in both lists.
    const std::uint32_t now = (*numbers)[k];
    if (entry.who.existing) {
      existing_now[entry.who.index] = now;
      if (now != entry.number) {
        report.renumbered.push_back(fmt::format(
            "the Vantorel's save {}: now save {} (a save brought in stands before it)", entry.number, now));
        moves.emplace_back(entry.number, now);
      }
    } else {
      const Found& found = sources.found[entry.who.index];
      if (now != entry.number) {
        report.renumbered.push_back(fmt::format("save {} from {}: another save has the number: brought in as save {}",
                                                found.number, found.from, now));
      }
      to_write.push_back({entry.who.index, now});
    }
  }
  for (std::size_t f = 0; f < equal_to.size(); ++f) {
    // This waits for the loop above, because a save that was moved must be reported under its new
    // number.
    if (equal_to[f]) report.already.push_back(existing_now[*equal_to[f]]);
  }
  std::sort(report.already.begin(), report.already.end());
  // unique drops only neighbours that are equal, hence the sort before it.
  report.already.erase(std::unique(report.already.begin(), report.already.end()), report.already.end());
  report.distinct = sources.found.size();

  // 6.-9. Stage and commit.
  if (!to_write.empty()) {
    const std::string folder_text = saves_folder.string();
    const fs::path staging = staging_folder(saves_folder);
    std::error_code ec;
    bool made_folder = false;
    // Clears what an earlier run with the same process number may have left, which would make the
    // mkdir below fail.
    fs::remove_all(staging, ec);
    const auto staged_path = [&](const ToWrite& w) { return engine::save_files::path(staging, w.number); };
    // A lambda called at once, so that each early return in it still passes through the clean-up
    // that follows.
    const auto committed = [&]() -> engine::Status {
      // The saves folder first: the staging is inside it.
      made_folder = fs::create_directories(saves_folder, ec);
      if (ec) return engine::fail("{}: {}", folder_text, ec.message());
      // Made here, never one in its place: a link there is not followed.
      if (::mkdir(staging.c_str(), 0700) != 0) return engine::fail("{}: {}", folder_text, system_error(errno));
      // Stage.
      const auto write_file = engine::save_files::replacing_write();
      // A failed write is only noted here. The reading back below decides, and uses the note for
      // its message.
      std::vector<std::optional<std::string>> not_written;
      for (const ToWrite& w : to_write) {
        const engine::save_files::Answer answer = engine::save_files::write(
            staging, engine::save_files::Write{sources.found[w.found].bytes, w.number, {}}, write_file);
        const auto* failed = std::get_if<engine::save_files::NotWritten>(&answer);
        not_written.push_back(failed ? std::optional<std::string>(failed->error) : std::nullopt);
      }
      // Each save must be found again with its number and its exact bytes before a save already in
      // the saves folder is touched.
      const engine::save_files::Listing staged = engine::save_files::list(staging);
      for (std::size_t k = 0; k < to_write.size(); ++k) {
        const ToWrite& w = to_write[k];
        const Found& found = sources.found[w.found];
        const auto there = std::find_if(staged.entries.begin(), staged.entries.end(), [&](const auto& e) {
          return e.number == w.number && e.bytes == found.bytes;
        });
        if (there == staged.entries.end()) {
          return engine::fail("save {} (from {}) was not written to {}: {}", w.number, found.from, folder_text,
                              not_written[k].value_or("not there as written"));
        }
        // Dated while still in staging, as a rename keeps the modification time.
        if (auto dated = set_date(staged_path(w), found.date); !dated) {
          return engine::fail("{}: its date saved: {}", staged_path(w).string(), dated.error());
        }
      }
      // Commit.
      std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;
      std::vector<std::uint32_t> brought;
      // Takes the steps back in reverse. The files brought in go first, which frees the numbers
      // that moved saves left; then the moves are undone from last to first, so that each old name
      // is free again. Errors are passed over, to put back as much as possible.
      const auto undo = [&] {
        std::error_code ignored;
        for (auto it = brought.rbegin(); it != brought.rend(); ++it) {
          fs::remove(engine::save_files::path(saves_folder, *it), ignored);
        }
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
          fs::rename(engine::save_files::path(saves_folder, it->second),
                     engine::save_files::path(saves_folder, it->first), ignored);
        }
      };
      // Highest number first, so a target has been vacated before it is needed: with 5 to 6 and 6
      // to 7, moving 5 first would find 6 still there.
      std::sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      for (const auto& [old_number, new_number] : moves) {
        const fs::path from = engine::save_files::path(saves_folder, old_number);
        const fs::path to = engine::save_files::path(saves_folder, new_number);
        // rename would replace a file of that name without a word, so the target is looked at
        // first.
        if (exists_no_follow(to)) {
          undo();
          return engine::fail("{}: in the way of save {}'s new number: nothing brought in", to.string(), old_number);
        }
        fs::rename(from, to, ec);
        if (ec) {
          undo();
          return engine::fail("{}: to save {}: {}", from.string(), new_number, ec.message());
        }
        // Noted only once the rename has worked, so undo touches nothing that this run did not
        // move.
        moved.emplace_back(old_number, new_number);
      }
      // This follows the moves, because a save brought in may take a number that an existing one
      // has just left.
      for (const ToWrite& w : to_write) {
        const Found& found = sources.found[w.found];
        const fs::path to = engine::save_files::path(saves_folder, w.number);
        if (exists_no_follow(to)) {
          undo();
          return engine::fail("save {} is there already: {} not written over it", w.number, found.from);
        }
        fs::rename(staged_path(w), to, ec);
        if (ec) {
          undo();
          return engine::fail("save {} (from {}): {}: {}", w.number, found.from, folder_text, ec.message());
        }
        brought.push_back(w.number);
      }
      return {};
    }();
    // Runs after success and failure alike; on failure it removes the saves that were still
    // waiting in staging.
    fs::remove_all(staging, ec);
    if (auto folder = engine::files::Contents::open(saves_folder)) (void)folder->sync();
    // A saves folder this import made goes again with the import that failed (only while empty).
    if (!committed && made_folder) ::rmdir(saves_folder.c_str());
    if (!committed) return engine::Error{committed.error()};
    for (const ToWrite& w : to_write) report.written.push_back(w.number);
    std::sort(report.written.begin(), report.written.end());
  }

  // 10. Extras into the settings.
  if (sources.extras) {
    engine::settings::Settings settings = engine::settings::Settings::open(settings_file);
    const std::uint8_t found = *sources.extras;
    const std::uint8_t before = extras_value(settings.get(EXTRAS_KEY)).value_or(0);
    // Extras are added and never taken away: 0b00011 in the settings and 0b00100 found give
    // 0b00111. A missing or unusable value counts as 0.
    const std::uint8_t after = static_cast<std::uint8_t>(found | before);
    if (after != before) {
      settings.set(std::string(EXTRAS_KEY), std::to_string(after));
      if (auto kept = settings.keep_or_drop({}); !kept) {
        return engine::fail("{}: the extras unlocked: {}", settings_file.string(), kept.error());
      }
    }
    // The order is found, before, after; report_lines unpacks it by position.
    report.extras = std::array<std::uint8_t, 3>{found, before, after};
  }
  return report;
}

// The counts come first, then the renumbered saves, the reasons, and last one line on the extras,
// whether any were read or not.
std::vector<std::string> report_lines(const Report& report, const fs::path& saves_folder) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("{} save files read, {} distinct saves: {} written to {}, {} already there",
                              report.files_read, report.distinct, report.written.size(), saves_folder.string(),
                              report.already.size()));
  for (const std::string& line : report.renumbered) lines.push_back(line);
  for (const std::string& reason : report.reasons) lines.push_back("not imported: " + reason);
  if (!report.extras) {
    lines.push_back(
        "the extras unlocked: none read (no Version 1 settings.qmsettings, card options or Vantorel settings.txt with "
        "the saves): nothing changed");
  } else {
    const auto& [found, before, after] = *report.extras;
    // Equal means that the bits found were all set before. The width 7 in the format includes the
    // 0b, which leaves five digits: 5 is shown as 0b00101.
    if (after == before) {
      lines.push_back(fmt::format("the extras unlocked: the saves' {:#07b}, the Vantorel's {:#07b} already holds them",
                                  found, before));
    } else {
      lines.push_back(fmt::format("the extras unlocked: the saves' {:#07b} added: the Vantorel's {:#07b} now {:#07b}",
                                  found, before, after));
    }
  }
  return lines;
}

// Saves that were already there count as found; files that were read but refused do not, and
// neither do extras alone.
bool found_none(const Report& report) { return report.written.empty() && report.already.empty(); }

}  // namespace quellmoor_vantorel::saves_import
