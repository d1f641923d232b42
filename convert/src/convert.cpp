/*
 * Runs the conversion steps in table order into a fresh folder beside the data folder, then
 * renames that folder into place. The steps are handed only the new folder, so the old data stays
 * where it is until the swap. The stamp is written once every step has succeeded and the records
 * are synced, and is_current later looks for it. Working folders end in the process id, by which
 * left_by_ended_runs finds those of other processes.
 */
#include "convert/src/convert.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "convert/src/anims.hpp"
#include "convert/src/banks.hpp"
#include "convert/src/chunks.hpp"
#include "convert/src/demos.hpp"
#include "convert/src/files.hpp"
#include "convert/src/font.hpp"
#include "convert/src/items.hpp"
#include "convert/src/maps.hpp"
#include "convert/src/meshes.hpp"
#include "convert/src/models.hpp"
#include "convert/src/movies.hpp"
#include "convert/src/paper_maps.hpp"
#include "convert/src/pictures.hpp"
#include "convert/src/songs.hpp"
#include "convert/src/sounds.hpp"
#include "convert/src/sources.hpp"
#include "convert/src/spread.hpp"
#include "convert/src/tables.hpp"
#include "convert/src/tables3d.hpp"
#include "convert/src/texts.hpp"
#include "convert/src/xa.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/utf8.hpp"

namespace convert {
namespace fs = std::filesystem;

// The step table. A step without a function fails the conversion naming it,
// so that a partial conversion is never stamped current.
const std::array<Step, 20> STEPS = {{
    {"convert::pictures::convert", pictures::convert},
    {"convert::font::convert", font::convert},
    {"convert::files::convert", files::convert},
    {"convert::tables::convert", tables::convert},
    {"convert::sounds::convert", sounds::convert},
    {"convert::songs::convert", songs::convert},
    {"convert::banks::convert", banks::convert},
    {"convert::models::convert", models::convert},
    {"convert::chunks::convert", chunks::convert},
    {"convert::anims::convert", anims::convert},
    {"convert::xa::convert", xa::convert},
    {"convert::movies::convert", movies::convert},
    {"convert::maps::convert", maps::convert},
    {"convert::tables3d::convert", tables3d::convert},
    {"convert::STEPS::{closure#0}",
     [](const Disc& disc, const fs::path& folder) {
       // A step is called with the disc and the folder alone, so the third argument is bound here.
       return meshes::convert(disc, folder,
                              meshes::Seams{.tables = tables3d::tables3d, .threads = spread::machine()});
     }},
    {"convert::STEPS::{closure#1}",
     [](const Disc& disc, const fs::path& folder) { return items::convert(disc, folder); }},
    {"convert::texts::convert", texts::convert},
    {"convert::paper_maps::convert", paper_maps::convert},
    {"convert::demos::convert", demos::convert},
    {"convert::sources::convert", sources::convert},
}};

namespace {

// A trailing slash leaves an empty last name, which is dropped first: "a/data/" and "a/data" both
// give "a". A bare "data" gives ".".
fs::path parent_of(const fs::path& data) {
  fs::path parent = data.lexically_normal();
  if (!parent.has_filename() && parent.has_parent_path()) parent = parent.parent_path();
  parent = parent.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Makes the renames in the folder durable. A failure goes unreported, since the new data is
// already in place by then.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// "out/game/" with the word "old" gives "game.old-", to which the caller adds its process id. A
// path without a usable last name, such as "/" or "..", counts as "data".
std::string beside_name(const fs::path& data, std::string_view word) {
  fs::path path = data.lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
  std::string last = path.filename().string();
  if (last.empty() || last == "." || last == "..") last = "data";
  return fmt::format("{}.{}-", last, word);
}

// The disc line counts by its presence, whatever values it holds; the converter line must match in
// full. A stamp that cannot be read means not current.
bool is_current(const fs::path& data) {
  auto text = engine::files::read_text(data / disc::STAMP, engine::files::LINES_BOUND);
  if (!text) return false;
  bool disc = false;
  bool converter = false;
  for (std::string_view line : convert::disc::stamp_lines(*text)) {
    if (line.substr(0, 5) == "disc=") disc = true;
    if (line == fmt::format("converter={}", CONVERTER)) converter = true;
  }
  return disc && converter;
}

engine::Status convert_told(const Disc& disc, const fs::path& data, const Report& report) {
  return convert_with(STEPS, disc, data, report);
}

engine::Status convert_with(std::span<const Step> steps, const Disc& disc, const fs::path& data, const Report& report,
                            const SyncFn& sync, const engine::theirs_kept::Theirs& theirs) {
  const fs::path parent = parent_of(data);
  const std::string pid = std::to_string(::getpid());
  const fs::path part = parent / (beside_name(data, "part") + pid);
  std::error_code ec;
  // Process ids are reused, so a folder of this very name may remain from an earlier run.
  fs::remove_all(part, ec);
  fs::create_directories(parent, ec);
  // create_directory answers false without an error when the folder exists, hence the two reasons
  // in the message.
  if (!fs::create_directory(part, ec) || ec) {
    return engine::fail("{}: not made ({})", part.string(), ec ? ec.message() : std::string("it is there already"));
  }
  const Report told = report ? report : [](std::uint64_t, std::uint64_t) -> engine::Status { return {}; };
  // From here on each error return goes through this, so that no part folder stays behind. It has
  // its own error code and leaves `ec` alone.
  auto failed = [&](engine::Status status) {
    std::error_code ignored;
    fs::remove_all(part, ignored);
    return status;
  };

  // Held from before the first record, so that the one sync below also
  // reports a failed background write of any of them.
  auto contents = engine::files::Contents::open(part);
  if (!contents) return failed(std::move(contents).take_error());

  // A second conversion of one opened disc lists its sources once.
  disc.forget_sources();
  const std::uint64_t of = steps.size();
  // Told before the first step and after each one, from 0 of 20 to 20 of 20 for the full table. An
  // error from the report ends the conversion.
  if (auto answer = told(0, of); !answer) return failed(std::move(answer));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (!step.run) {
      if (step.name.empty()) return failed(engine::fail("conversion step {} has nothing to run", i + 1));
      return failed(engine::fail("conversion step {} ({}) has nothing to run", i + 1, step.name));
    }
    if (auto done = step.run(disc, part); !done) return failed(std::move(done));
    if (auto answer = told(i + 1, of); !answer) return failed(std::move(answer));
  }

  // The steps' records were written unsynced: durable together before the
  // stamp says they are all there.
  if (auto synced = sync ? sync(*contents) : contents->sync(); !synced) return failed(std::move(synced));

  const std::string stamp =
      fmt::format("disc={} {:08x}\nconverter={}\n", disc.image_bytes(), disc.main_crc32(), CONVERTER);
  if (auto written = engine::files::write_replacing(part / disc::STAMP, std::string_view(stamp)); !written) {
    return failed(std::move(written));
  }
  // The old folder goes whole below: the player's files in it come along
  // first, as durable as the records before the old names go.
  if (theirs) {
    auto carried = engine::theirs_kept::carry(data, part, theirs);
    if (!carried) return failed(std::move(carried).take_error());
    if (*carried > 0) {
      if (auto synced = contents->sync(); !synced) return failed(std::move(synced));
    }
  }

  // Into place: the old data aside, the new in its place, the old removed.
  const bool had_data = fs::exists(fs::symlink_status(data, ec));
  fs::path old;
  if (had_data) {
    old = parent / (beside_name(data, "old") + pid);
    // A folder cannot be renamed onto one that has entries, so a leftover of this name goes first.
    fs::remove_all(old, ec);
    fs::rename(data, old, ec);
    if (ec) return failed(engine::fail("{}: not moved aside ({})", data.string(), ec.message()));
  }
  fs::rename(part, data, ec);
  if (ec) {
    // Kept before the old data is put back, because that rename overwrites `ec`.
    const std::string why = ec.message();
    if (had_data) fs::rename(old, data, ec);
    return failed(engine::fail("{}: not moved into {} ({})", part.string(), data.string(), why));
  }
  // Comes before the old data is removed, so that the swap is on disk first.
  sync_folder(parent);
  // What cannot be removed now the leftovers sweep removes later.
  if (had_data) fs::remove_all(old, ec);
  return {};
}

// "data.part-1234" with the base "data.part-" gives 1234; the base alone, or any non-digit after
// it, gives none.
std::optional<std::uint32_t> run_number(std::string_view name, std::string_view base) {
  if (!engine::utf8::valid(name) || name.size() <= base.size() || !name.starts_with(base)) return std::nullopt;
  const std::string_view digits = name.substr(base.size());
  std::uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested at each digit, so the 64-bit number cannot overflow however long the name is.
    if (number > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

std::vector<fs::path> left_by_ended_runs(const fs::path& folder, std::string_view base,
                                         const std::function<bool(std::uint32_t)>& running) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  const auto own = static_cast<std::uint64_t>(::getpid());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    const std::optional<std::uint32_t> number = run_number(path.filename().native(), base);
    // This process's own folders may be in use and are passed over.
    if (!number || *number == own) continue;
    std::error_code status_error;
    // The link itself is examined, so a link to a folder is not listed.
    const fs::file_status status = fs::symlink_status(path, status_error);
    if (status_error || !fs::is_directory(status)) continue;
    if (running(*number)) continue;
    found.push_back(path);
  }
  // A failed increment can end the loop as if the folder were done; a partial list is dropped.
  if (ec) return {};
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace convert
