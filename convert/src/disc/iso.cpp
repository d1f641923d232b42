/*
 * Reads the ISO 9660 file system of a disc image: the primary volume descriptor, the folders, and
 * the files in them. The volume's root entry is where both a search for one path and a walk over
 * all files begin, and both read each folder through the same listing function. That function
 * parses the records, checks them against the folder's bounds and cleans up their names, so its
 * callers see only names without a version. Broken structures end the work with an error, while a
 * path that is not there is an ordinary empty result.
 */
#include "convert/src/disc/iso.hpp"

#include <cstring>
#include <set>

namespace convert::disc::iso {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The most volume descriptors looked at before the terminator.
constexpr std::uint32_t MOST_DESCRIPTORS = 32;

// Reads one directory record at `at` (the record's first byte is its length).
engine::Result<Entry> record(const std::uint8_t* at, std::size_t length, std::string_view where) {
  // 33 fixed bytes and a name of at least one. This must come first, since the fields below are
  // read at fixed offsets.
  if (length < 34) return engine::fail("{}: a record of {} bytes", where, length);
  const std::size_t name_length = at[32];
  if (33 + name_length > length) return engine::fail("{}: a name of {} bytes in a record of {}", where, name_length, length);
  Entry entry;
  // The format stores these numbers twice, little-endian and then big-endian; only the first copy
  // is read.
  entry.sector = le32(at + 2);
  entry.size = le32(at + 10);
  const std::uint8_t flags = at[25];
  entry.folder = (flags & 0x02) != 0;
  // This bit says that the file goes on in another record. An entry has room for one start and one
  // size, so such a file is refused, not cut short.
  if (flags & 0x80) return engine::fail("{}: a file in several extents", where);
  if (at[26] != 0 || at[27] != 0) return engine::fail("{}: an interleaved file", where);
  entry.name.assign(reinterpret_cast<const char*>(at + 33), name_length);
  return entry;
}

// Takes the version and a bare trailing "." off a file's name and refuses
// names that could leave a folder.
engine::Status tidy(Entry& entry, std::string_view where) {
  const std::string stored = entry.name;
  std::string& name = entry.name;
  if (!entry.folder) {
    // The version goes first, since the bare dot stands before it: README.;1 becomes README. and
    // then README.
    if (auto semicolon = name.rfind(';'); semicolon != std::string::npos) name.resize(semicolon);
    if (!name.empty() && name.back() == '.') name.pop_back();
  }
  // Tested after the stripping, which can itself produce a bad name: ..;1 becomes .. and then a
  // single dot, which is refused here.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) {
    return engine::fail("{}: {:?} is not a name", where, stored);
  }
  return {};
}

}  // namespace

engine::Result<Volume> volume(const Image& image) {
  std::vector<std::uint8_t> sector(SECTOR);
  // Volume descriptors begin at sector 16, so sectors 16 to 47 are looked at.
  for (std::uint32_t n = 16; n < 16 + MOST_DESCRIPTORS; ++n) {
    if (n >= image.sectors()) return engine::fail("no volume descriptor before sector {}, the image's end", n);
    auto read = image.data(n, DATA);
    if (!read) return engine::fail("volume descriptor {}: {}", n, read.error());
    const std::uint8_t* d = read->data();
    if (std::memcmp(d + 1, "CD001", 5) != 0) return engine::fail("sector {} is not an ISO 9660 volume descriptor", n);
    if (d[0] == 255) return engine::fail("no primary volume descriptor before the terminator at sector {}", n);
    // Descriptors of other types may stand before the primary one and are skipped.
    if (d[0] != 1) continue;
    // The block size is a 16-bit number stored in both byte orders, so the remainder keeps the
    // little-endian half: 2048 reads as 526336, and 526336 % 65536 = 2048.
    if (le32(d + 128) % 65536 != DATA) return engine::fail("blocks of {} bytes, not 2048", le32(d + 128) % 65536);
    Volume volume;
    volume.id.assign(reinterpret_cast<const char*>(d + 40), 32);
    while (!volume.id.empty() && (volume.id.back() == ' ' || volume.id.back() == '\0')) volume.id.pop_back();
    volume.sectors = le32(d + 80);
    // The root's record lies inside the descriptor. Its length byte is at most 255, so the record
    // ends well within the 2048 bytes read.
    auto root = record(d + 156, d[156], "the root's record");
    if (!root) return std::move(root).take_error();
    if (!root->folder) return engine::fail("the root is not a folder");
    root->name.clear();
    volume.root = *root;
    return volume;
  }
  return engine::fail("no primary volume descriptor in {} descriptors", MOST_DESCRIPTORS);
}

engine::Result<std::vector<Entry>> list(const Image& image, const Entry& folder, std::string_view path) {
  const std::string name = path.empty() ? std::string("the root folder") : fmt::format("folder {}", path);
  // Checked before reading, because the size comes from the disc and decides how much is
  // allocated.
  if (folder.size > MOST_FOLDER_BYTES) return engine::fail("{}: {} bytes", name, folder.size);
  auto bytes = image.data(folder.sector, folder.size);
  if (!bytes) return engine::fail("{}: {}", name, bytes.error());
  std::vector<Entry> entries;
  std::size_t at = 0;
  std::size_t index = 0;
  while (at < bytes->size()) {
    const std::size_t length = (*bytes)[at];
    // The first byte of the next sector: for a record at byte 2100 it is (1 + 1) * 2048 = 4096.
    const std::size_t sector_end = (at / DATA + 1) * DATA;
    if (length == 0) {
      // Records never cross a sector; the rest of this one is padding.
      at = sector_end;
      continue;
    }
    // Both bounds are needed, since a folder's size need not be a multiple of 2048 and its data
    // can end before the sector does.
    if (at + length > sector_end || at + length > bytes->size()) {
      return engine::fail("{}: the record at byte {} runs past its sector", name, at);
    }
    const std::string where = fmt::format("{}, record at byte {}", name, at);
    auto entry = record(bytes->data() + at, length, where);
    if (!entry) return std::move(entry).take_error();
    at += length;
    // The first two records are the folder itself and its parent.
    if (index++ < 2) {
      // These two are named by a single byte, 0 or 1. They are dealt with before the names are
      // tidied, which would refuse the zero byte.
      if (entry->name.size() != 1 || static_cast<unsigned char>(entry->name[0]) > 1) {
        return engine::fail("{}: record {} is not the folder's own", name, index - 1);
      }
      continue;
    }
    if (auto ok = tidy(*entry, where); !ok) return std::move(ok).take_error();
    entries.push_back(std::move(*entry));
  }
  if (index < 2) return engine::fail("{}: without its own records", name);
  return entries;
}

engine::Result<std::optional<Entry>> find(const Image& image, const Volume& volume, std::string_view path) {
  // A copy, replaced at each step by the folder to look in next.
  Entry at = volume.root;
  std::string walked;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    auto entries = list(image, at, walked);
    if (!entries) return std::move(entries).take_error();
    const Entry* next = nullptr;
    for (const Entry& e : *entries) {
      // The match is exact, case included, and the first of equal names wins. An empty part, as
      // after a trailing slash, matches nothing, because no listed name is empty.
      if (e.name == part) {
        next = &e;
        break;
      }
    }
    if (!next) return std::optional<Entry>{};
    if (slash == std::string_view::npos) return std::optional<Entry>{*next};
    // A file in the middle of the path means that the path does not exist, which is no error.
    if (!next->folder) return std::optional<Entry>{};
    walked += walked.empty() ? "" : "/";
    walked += part;
    path.remove_prefix(slash + 1);
    // Copied while the listing that next points into is still alive; it goes at the end of this
    // round.
    at = *next;
  }
}

engine::Result<std::vector<std::pair<std::string, Entry>>> files(const Image& image, const Volume& volume) {
  std::vector<std::pair<std::string, Entry>> out;
  // Start sectors of the folders met so far, the root's included, so that a folder leading back to
  // an earlier one cannot make the walk endless.
  std::set<std::uint32_t> seen{volume.root.sector};
  struct Open {
    std::string path;
    Entry folder;
    std::size_t depth;
  };
  // The folders still to be listed, the next one last. A folder's own files are put out before
  // those of its subfolders.
  std::vector<Open> stack{{"", volume.root, 0}};
  while (!stack.empty()) {
    Open open = std::move(stack.back());
    stack.pop_back();
    auto entries = list(image, open.folder, open.path);
    if (!entries) return std::move(entries).take_error();
    std::vector<Open> inner;
    for (const Entry& e : *entries) {
      std::string path = open.path.empty() ? e.name : open.path + "/" + e.name;
      if (!e.folder) {
        out.emplace_back(std::move(path), e);
        continue;
      }
      if (open.depth + 1 > MOST_DEPTH) return engine::fail("folder {}: deeper than {} levels", path, MOST_DEPTH);
      // Two records for the same folder are refused too, even where they form no loop.
      if (!seen.insert(e.sector).second) return engine::fail("folder {}: a folder met before (sector {})", path, e.sector);
      inner.push_back({std::move(path), e, open.depth + 1});
    }
    // Folders are walked in the order listed.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back(std::move(*it));
  }
  return out;
}

}  // namespace convert::disc::iso
