#pragma once
// Makes disc images for tests and benchmarks: an ISO 9660 file system laid
// out from a list of files, wrapped as raw 2352-byte mode-2 sectors, and a
// synthetic release of the game with its own facts and file table.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "convert/src/disc.hpp"
#include "convert/src/facts.hpp"
#include "testing/src/temp_folder.hpp"

namespace convert::maker {
namespace fs = std::filesystem;

constexpr std::size_t SECTOR = 2352;
constexpr std::size_t DATA = 2048;
constexpr std::size_t UNIT = 2336;

inline void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put32be(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void both32(std::uint8_t* p, std::uint32_t v) {
  put32(p, v);
  put32be(p + 4, v);
}
inline void both16(std::uint8_t* p, std::uint32_t v) {
  put16(p, v);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A file of the file system. `sectors` reserves room (for raw units laid in
// later); by default the bytes' own sectors. `listed` false leaves it out of
// its folder while still taking its sectors.
struct File {
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::uint32_t sectors = 0;
  std::uint32_t size = UINT32_MAX;  // the size its record gives; the bytes' size by default
  bool listed = true;
};

struct Placed {
  std::uint32_t sector = 0;
  std::uint32_t sectors = 0;
};

// A 2048-byte-sector ISO 9660 image.
struct Iso {
  std::vector<std::uint8_t> bytes;
  std::map<std::string, Placed> files;    // by path
  std::map<std::string, Placed> folders;  // by path ("" the root)
  std::uint32_t sectors() const { return static_cast<std::uint32_t>(bytes.size() / DATA); }
};

inline std::vector<std::uint8_t> record_of(const std::string& name, std::uint32_t sector, std::uint32_t size, bool folder) {
  std::vector<std::uint8_t> r(33 + name.size() + ((name.size() % 2 == 0) ? 1 : 0));
  r[0] = static_cast<std::uint8_t>(r.size());
  both32(r.data() + 2, sector);
  both32(r.data() + 10, size);
  r[18] = 100;  // 2000
  r[19] = 1;
  r[20] = 1;
  r[25] = folder ? 2 : 0;
  both16(r.data() + 28, 1);
  r[32] = static_cast<std::uint8_t>(name.size());
  std::memcpy(r.data() + 33, name.data(), name.size());
  return r;
}

// Lays out the files in the order given after the folders.
inline Iso make_iso(const std::vector<File>& files, const std::string& volume = "SYNTHETIC") {
  struct Folder {
    std::vector<std::string> folders;                  // child paths
    std::vector<std::size_t> files;                    // indices into `files`
  };
  std::map<std::string, Folder> tree{{"", {}}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].path;
    std::string parent;
    std::size_t from = 0;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', from)) {
      const std::string folder = path.substr(0, slash);
      if (!tree.count(folder)) {
        tree[folder] = {};
        tree[parent].folders.push_back(folder);
      }
      parent = folder;
      from = slash + 1;
    }
    if (files[i].listed) tree[parent].files.push_back(i);
  }
  auto name_of = [](const std::string& path) { return path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1); };
  auto file_name = [&](const File& f) {
    std::string n = name_of(f.path);
    if (n.find('.') == std::string::npos) n += ".";
    return n + ";1";
  };
  // Folders in breadth-first order, as the path table wants them.
  std::vector<std::string> order{""};
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto children = tree[order[i]].folders;
    std::sort(children.begin(), children.end());
    for (auto& c : children) order.push_back(c);
  }
  // Folder sizes.
  std::map<std::string, std::uint32_t> folder_bytes;
  for (const auto& path : order) {
    std::vector<std::size_t> lengths{34, 34};
    for (auto& c : tree[path].folders) lengths.push_back(record_of(name_of(c), 0, 0, true).size());
    for (auto i : tree[path].files) lengths.push_back(record_of(file_name(files[i]), 0, 0, false).size());
    std::uint32_t sectors = 1;
    std::size_t used = 0;
    for (auto l : lengths) {
      if (used + l > DATA) {
        ++sectors;
        used = 0;
      }
      used += l;
    }
    folder_bytes[path] = sectors * DATA;
  }
  Iso iso;
  std::uint32_t next = 20;
  for (const auto& path : order) {
    iso.folders[path] = {next, folder_bytes[path] / static_cast<std::uint32_t>(DATA)};
    next += iso.folders[path].sectors;
  }
  std::vector<std::uint32_t> sizes(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const File& f = files[i];
    std::uint32_t n = f.sectors ? f.sectors : static_cast<std::uint32_t>((f.bytes.size() + DATA - 1) / DATA);
    iso.files[f.path] = {next, n};
    sizes[i] = f.size != UINT32_MAX ? f.size : static_cast<std::uint32_t>(f.bytes.size());
    next += n;
  }
  iso.bytes.assign(std::size_t{next} * DATA, 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::copy(files[i].bytes.begin(), files[i].bytes.end(), iso.bytes.begin() + std::size_t{iso.files[files[i].path].sector} * DATA);
  }
  // Folders.
  std::map<std::string, std::string> parent_of;
  for (const auto& path : order) {
    for (auto& c : tree[path].folders) parent_of[c] = path;
  }
  for (const auto& path : order) {
    const Placed self = iso.folders[path];
    const Placed parent = iso.folders[path.empty() ? "" : parent_of[path]];
    std::vector<std::vector<std::uint8_t>> records;
    records.push_back(record_of(std::string(1, '\0'), self.sector, self.sectors * DATA, true));
    records.push_back(record_of(std::string(1, '\1'), parent.sector, parent.sectors * DATA, true));
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> named;
    for (auto& c : tree[path].folders) named.emplace_back(name_of(c), record_of(name_of(c), iso.folders[c].sector, iso.folders[c].sectors * DATA, true));
    for (auto i : tree[path].files) {
      named.emplace_back(file_name(files[i]), record_of(file_name(files[i]), iso.files[files[i].path].sector, sizes[i], false));
    }
    std::sort(named.begin(), named.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& n : named) records.push_back(std::move(n.second));
    std::size_t at = std::size_t{self.sector} * DATA;
    std::size_t used = 0;
    for (auto& r : records) {
      if (used + r.size() > DATA) {
        at += DATA - used;
        used = 0;
      }
      std::copy(r.begin(), r.end(), iso.bytes.begin() + at);
      at += r.size();
      used += r.size();
    }
  }
  // Path tables (little- and big-endian).
  std::vector<std::uint8_t> l_table, m_table;
  std::map<std::string, std::uint16_t> numbers;
  for (std::size_t i = 0; i < order.size(); ++i) numbers[order[i]] = static_cast<std::uint16_t>(i + 1);
  for (const auto& path : order) {
    const std::string name = path.empty() ? std::string(1, '\0') : name_of(path);
    const std::uint16_t parent = path.empty() ? 1 : numbers[parent_of[path]];
    std::vector<std::uint8_t> l(8 + name.size() + name.size() % 2), m;
    l[0] = static_cast<std::uint8_t>(name.size());
    std::memcpy(l.data() + 8, name.data(), name.size());
    m = l;
    put32(l.data() + 2, iso.folders[path].sector);
    put16(l.data() + 6, parent);
    put32be(m.data() + 2, iso.folders[path].sector);
    m[6] = static_cast<std::uint8_t>(parent >> 8);
    m[7] = static_cast<std::uint8_t>(parent);
    l_table.insert(l_table.end(), l.begin(), l.end());
    m_table.insert(m_table.end(), m.begin(), m.end());
  }
  std::copy(l_table.begin(), l_table.end(), iso.bytes.begin() + 18 * DATA);
  std::copy(m_table.begin(), m_table.end(), iso.bytes.begin() + 19 * DATA);
  // Volume descriptors.
  std::uint8_t* d = iso.bytes.data() + 16 * DATA;
  d[0] = 1;
  std::memcpy(d + 1, "CD001", 5);
  d[6] = 1;
  std::memset(d + 8, ' ', 32);
  std::memset(d + 40, ' ', 32);
  std::memcpy(d + 40, volume.data(), std::min<std::size_t>(volume.size(), 32));
  both32(d + 80, next);
  both16(d + 120, 1);
  both16(d + 124, 1);
  both16(d + 128, DATA);
  both32(d + 132, static_cast<std::uint32_t>(l_table.size()));
  put32(d + 140, 18);
  put32be(d + 148, 19);
  auto root = record_of(std::string(1, '\0'), iso.folders[""].sector, iso.folders[""].sectors * DATA, true);
  std::copy(root.begin(), root.end(), d + 156);
  d[881] = 1;
  std::uint8_t* t = iso.bytes.data() + 17 * DATA;
  t[0] = 255;
  std::memcpy(t + 1, "CD001", 5);
  t[6] = 1;
  return iso;
}

// Raw units laid over sectors of the ISO image when it is wrapped.
struct Units {
  std::uint32_t first = 0;
  std::vector<std::uint8_t> bytes;  // a whole number of 2336-byte units
};

inline std::uint8_t bcd(std::uint32_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); }

// One raw sector from 2048 bytes of data (form 1) or a 2336-byte unit.
inline void raw_sector(std::uint8_t* out, std::uint32_t lba, const std::uint8_t* data, const std::uint8_t* unit) {
  std::memset(out, 0, SECTOR);
  out[0] = 0;
  std::memset(out + 1, 0xFF, 10);
  const std::uint32_t at = lba + 150;
  out[12] = bcd(at / 75 / 60);
  out[13] = bcd(at / 75 % 60);
  out[14] = bcd(at % 75);
  out[15] = 2;
  if (unit) {
    std::memcpy(out + 16, unit, UNIT);
    return;
  }
  out[18] = out[22] = 0x08;
  if (data) std::memcpy(out + 24, data, DATA);
}

// Writes the ISO image as raw sectors, with `before` empty sectors ahead of
// it (a track that begins later in its file).
inline void write_raw(const fs::path& path, const Iso& iso, const std::vector<Units>& units = {}, std::uint32_t before = 0) {
  std::map<std::uint32_t, const std::uint8_t*> unit_at;
  for (const Units& u : units) {
    for (std::size_t k = 0; k < u.bytes.size() / UNIT; ++k) unit_at[u.first + static_cast<std::uint32_t>(k)] = u.bytes.data() + k * UNIT;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint8_t> buffer(SECTOR * 512);
  std::vector<std::uint8_t> blank(SECTOR, 0);
  for (std::uint32_t i = 0; i < before; ++i) out.write(reinterpret_cast<const char*>(blank.data()), SECTOR);
  const std::uint32_t count = iso.sectors();
  for (std::uint32_t first = 0; first < count; first += 512) {
    const std::uint32_t n = std::min<std::uint32_t>(512, count - first);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t lba = first + k;
      auto it = unit_at.find(lba);
      raw_sector(buffer.data() + std::size_t{k} * SECTOR, lba, iso.bytes.data() + std::size_t{lba} * DATA,
                 it == unit_at.end() ? nullptr : it->second);
    }
    out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(std::size_t{n} * SECTOR));
  }
}

inline void write_cue(const fs::path& cue, const std::string& bin_name) {
  std::ofstream out(cue, std::ios::trunc);
  out << "FILE \"" << bin_name << "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";
}

// A file of the synthetic release's file table.
struct DiscFile {
  std::uint8_t folder = 0;
  std::string name;
  std::uint8_t extension = 12;
  std::vector<std::uint8_t> bytes{};  // for a file of the XA folder, whole 2336-byte units
  std::uint16_t size_field = 0;
  bool listed = true;  // in its folder of the file system
};

// The synthetic release's row layout: 14 bytes, the name in eight bytes, then
// a 24-bit sector, the 16-bit size field and two 4-bit numbers.
inline facts::RowLayout synthetic_layout() {
  return facts::RowLayout{.bytes = 14,
                          .sector = {64, 24},
                          .size = {88, 16},
                          .folder = {104, 4},
                          .extension = {108, 4},
                          .name_bit = 0,
                          .name_chars = 8,
                          .name_char_bits = 8,
                          .name_char_base = 0};
}

inline constexpr const char* MAIN = "QMUS_415.92";
inline constexpr std::uint64_t TABLE_AT = 64;

inline std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

struct Made {
  facts::Release release;
  fs::path cue;
  fs::path bin;
  Iso iso;
  std::vector<DiscFile> rows;  // the table's rows, the main data file first
  std::vector<std::uint8_t> main;
};

inline std::string path_of(const DiscFile& f) {
  const std::string folder = f.folder < FOLDERS.size() ? std::string(FOLDERS[f.folder]) : "OTHER";
  if (f.extension < EXTENSIONS.size()) return fmt::format("{}/{}.{}", folder, f.name, EXTENSIONS[f.extension]);
  return fmt::format("{}/{}", folder, f.name);
}

// More of the main program: at least `size` bytes, and `fill` called with
// it and each row's start sector once the rows are laid out.
struct MainProgram {
  std::size_t size = 0;
  std::function<void(std::vector<std::uint8_t>& main, const std::vector<std::uint32_t>& sectors)> fill;
};

// Makes a synthetic release in `folder` ("disc.cue" and "disc.bin"): the main
// program with the file table, "1ST/BODYPROG.BIN" as row 0, then `files` as
// rows in order. The release's facts are those of what was made.
inline Made make_release(const fs::path& folder, std::vector<DiscFile> files,
                         std::vector<std::uint8_t> bodyprog = pattern(5000, 7), const std::string& volume = "QUELLMOOR",
                         const MainProgram& more = {}) {
  Made made;
  made.rows.push_back(DiscFile{.folder = 0, .name = "BODYPROG", .extension = 2, .bytes = std::move(bodyprog)});
  for (auto& f : files) made.rows.push_back(std::move(f));
  const facts::RowLayout layout = synthetic_layout();
  const std::size_t main_size = std::max(TABLE_AT + made.rows.size() * layout.bytes + 16, more.size);

  // A row whose path an earlier row has takes its sectors unlisted.
  std::vector<std::string> keys;
  std::set<std::string> taken;
  for (const auto& r : made.rows) {
    std::string key = path_of(r);
    while (!taken.insert(key).second) key += "#";
    keys.push_back(key);
  }
  auto iso_files = [&](const std::vector<std::uint8_t>& main) {
    std::vector<File> list;
    list.push_back(File{.path = MAIN, .bytes = main});
    for (std::size_t i = 0; i < made.rows.size(); ++i) {
      const auto& r = made.rows[i];
      File f{.path = keys[i], .bytes = r.bytes, .listed = r.listed && keys[i] == path_of(r)};
      if (r.folder == XA_FOLDER) {
        f.sectors = static_cast<std::uint32_t>(r.bytes.size() / UNIT);
        f.size = f.sectors * static_cast<std::uint32_t>(DATA);
        f.bytes.clear();
      }
      list.push_back(std::move(f));
    }
    return list;
  };
  // First lay out to learn the sectors, then write the table and lay out again.
  std::vector<std::uint8_t> main = pattern(main_size, 3);
  Iso first = make_iso(iso_files(main), volume);
  for (std::size_t i = 0; i < made.rows.size(); ++i) {
    const auto& r = made.rows[i];
    std::uint8_t* row = main.data() + TABLE_AT + i * layout.bytes;
    std::memset(row, 0, layout.bytes);
    std::memcpy(row, r.name.data(), std::min<std::size_t>(r.name.size(), 8));
    const std::uint32_t sector = first.files[keys[i]].sector;
    row[8] = static_cast<std::uint8_t>(sector);
    row[9] = static_cast<std::uint8_t>(sector >> 8);
    row[10] = static_cast<std::uint8_t>(sector >> 16);
    row[11] = static_cast<std::uint8_t>(r.size_field);
    row[12] = static_cast<std::uint8_t>(r.size_field >> 8);
    row[13] = static_cast<std::uint8_t>((r.folder & 15) | (r.extension & 15) << 4);
  }
  if (more.fill) {
    std::vector<std::uint32_t> sectors;
    for (const auto& key : keys) sectors.push_back(first.files[key].sector);
    more.fill(main, sectors);
  }
  made.iso = make_iso(iso_files(main), volume);
  std::vector<Units> units;
  for (std::size_t i = 0; i < made.rows.size(); ++i) {
    if (made.rows[i].folder == XA_FOLDER) units.push_back(Units{made.iso.files[keys[i]].sector, made.rows[i].bytes});
  }
  fs::create_directories(folder);
  made.bin = folder / "disc.bin";
  made.cue = folder / "disc.cue";
  write_raw(made.bin, made.iso, units);
  write_cue(made.cue, "disc.bin");

  made.release.main_program = MAIN;
  made.release.proofs = {facts::Proof{MAIN, main.size(), disc::crc32(main)},
                         facts::Proof{"1ST/BODYPROG.BIN", made.rows[0].bytes.size(), disc::crc32(made.rows[0].bytes)}};
  made.release.file_table = facts::FileTable{.file = std::string(MAIN),
                                             .offset = TABLE_AT,
                                             .rows = static_cast<std::uint32_t>(made.rows.size()),
                                             .layout = layout};
  made.main = std::move(main);
  return made;
}

// An XA unit whose subheader marks a form-2 sector and whose data is a pattern.
inline std::vector<std::uint8_t> xa_units(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes = pattern(count * UNIT, seed);
  for (std::size_t k = 0; k < count; ++k) {
    std::uint8_t* u = bytes.data() + k * UNIT;
    u[0] = u[4] = 1;
    u[1] = u[5] = 0;
    u[2] = u[6] = 0x64;  // form 2, audio, real time
    u[3] = u[7] = 0;
  }
  return bytes;
}

// A fresh folder under the system's temporary folder, removed at the end:
// the testing library's, named "qm-<word>-…", by its path.
struct TempFolder {
  ::testing::temp_folder::Folder folder;
  fs::path path;
  explicit TempFolder(const std::string& word) : folder("qm-" + word), path(folder.path()) {}
};

}  // namespace convert::maker
