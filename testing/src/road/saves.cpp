/*
 * Turns a save into the bytes of a record file and back, and lists its fields as text. One
 * function, layout, describes the save as a tree of named fields whose leaves point into a Save,
 * and writing, reading and listing all walk that tree. Writing emits the tree as tagged nodes,
 * compresses them and adds a header and a checksum. Reading checks these from the outside in,
 * gathers the leaves by path, and fills a fresh Save only where path and type agree with the tree.
 */
#include "testing/src/road/saves.hpp"

#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

namespace testing::road::saves {
namespace {

// The tree's tags: the leaves' types, then a struct (its fields up to an
// end tag 0) and a list (a count, then its elements, which carry no name).
enum Tag : std::uint8_t {
  // These numbers are the bytes in the file, so changing one changes the format. Some, such as I64
  // and TEXT, are understood in reading though no leaf of the layout has them.
  END = 0, I8 = 1, I16 = 2, I32 = 3, I64 = 4, U8 = 5, U16 = 6, U32 = 7, U64 = 8, F32 = 9, BOOL = 10, TEXT = 11,
  BYTES = 12, STRUCT = 16, LIST = 17, NUMBERS = 18,
};

std::string_view tag_name(std::uint8_t tag) {
  switch (tag) {
    case I8: return "i8";
    case I16: return "i16";
    case I32: return "i32";
    case I64: return "i64";
    case U8: return "u8";
    case U16: return "u16";
    case U32: return "u32";
    case U64: return "u64";
    case F32: return "f32";
    case BOOL: return "bool";
    case TEXT: return "text";
    case BYTES: return "bytes";
    case STRUCT: return "struct";
    case LIST: return "list";
    case NUMBERS: return "numbers";
    default: return "unknown";
  }
}

// ---- the save's layout: its fields in the order written, each a leaf of
// one type, a struct of fields or a list of elements ----

struct Field {
  // The tree owns its names and children but not the values: it may be used only while the Save it
  // was laid over stays where it is.
  std::string name;  // empty for a list's element
  std::uint8_t tag = STRUCT;
  void* at = nullptr;  // a leaf's value
  std::vector<Field> kids;
};

// The tag is chosen from the member's C++ type at compile time, so a leaf cannot disagree with its
// member. The assertion depends on T, so it fires only when a type outside the list is used.
template <class T>
constexpr std::uint8_t tag_of() {
  if constexpr (std::is_same_v<T, std::int8_t>) return I8;
  else if constexpr (std::is_same_v<T, std::int16_t>) return I16;
  else if constexpr (std::is_same_v<T, std::int32_t>) return I32;
  else if constexpr (std::is_same_v<T, std::uint8_t>) return U8;
  else if constexpr (std::is_same_v<T, std::uint16_t>) return U16;
  else if constexpr (std::is_same_v<T, std::uint32_t>) return U32;
  else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) return BYTES;
  else static_assert(sizeof(T) == 0, "a leaf type the save does not hold");
}

template <class T>
Field leaf(std::string name, T& value) {
  return Field{std::move(name), tag_of<T>(), &value, {}};
}
Field group(std::string name, std::vector<Field> kids) { return Field{std::move(name), STRUCT, nullptr, std::move(kids)}; }
// Takes the address of each array element through the reference, in index order; the loop must not
// copy, or the leaves would point at dead values.
template <class T, std::size_t N, class Each>
Field list(std::string name, std::array<T, N>& values, Each&& each) {
  Field f{std::move(name), LIST, nullptr, {}};
  for (T& v : values) f.kids.push_back(each(v));
  return f;
}

// The order here is the order in the file, while reading goes by path, such as "corve.x" or
// "items[3].count". Renaming, adding or removing a leaf makes files written before it fail to
// read, since read demands an exact match.
Field layout(Save& s) {
  Stats& t = s.stats;
  return group("", {
      leaf("map", s.map), leaf("room", s.room), leaf("location", s.location), leaf("story_flags", s.story_flags),
      group("corve", {leaf("x", s.corve.x), leaf("z", s.corve.z), leaf("heading", s.corve.heading)}),
      leaf("health", s.health),
      list("items", s.items,
           [](Slot& slot) {
             return group("", {leaf("item", slot.item), leaf("count", slot.count), leaf("command", slot.command),
                               leaf("sort_key", slot.sort_key)});
           }),
      leaf("slots_used", s.slots_used), leaf("equipped_weapon", s.equipped_weapon),
      leaf("inventory_flags", s.inventory_flags), leaf("item_toggles", s.item_toggles),
      list("enemy_states", s.enemy_states, [](std::uint32_t& v) { return leaf("", v); }),
      leaf("paper_map", s.paper_map), leaf("paper_maps", s.paper_maps), leaf("health_saturation", s.health_saturation),
      leaf("walk_distance", s.walk_distance), leaf("run_distance", s.run_distance), leaf("play_time", s.play_time),
      leaf("play_time_laps", s.play_time_laps), leaf("difficulty", s.difficulty), leaf("renfold", s.renfold),
      leaf("special_items", s.special_items), leaf("unnamed", s.unnamed), leaf("next_place", s.next_place),
      leaf("used_spawn_points", s.used_spawn_points), leaf("spawn_word", s.spawn_word),
      group("stats", {leaf("saves_made", t.saves_made), leaf("continues", t.continues), leaf("fight_kills", t.fight_kills),
                      leaf("shot_kills", t.shot_kills), leaf("items_picked_up", t.items_picked_up),
                      leaf("games_cleared", t.games_cleared), leaf("endings_cleared", t.endings_cleared),
                      leaf("ending_reached", t.ending_reached), leaf("aim_time", t.aim_time), leaf("shots", t.shots),
                      leaf("close_shots", t.close_shots), leaf("middle_shots", t.middle_shots),
                      leaf("far_shots", t.far_shots), leaf("dark_shots", t.dark_shots),
                      leaf("middle_hits", t.middle_hits), leaf("far_hits", t.far_hits), leaf("dark_hits", t.dark_hits),
                      leaf("blows", t.blows), leaf("blow_hits", t.blow_hits), leaf("strong_attacks", t.strong_attacks)}),
  });
}

// Zero means that the tag alone does not tell the length; the reader uses it to tell plain numbers
// from everything else.
std::size_t width(std::uint8_t tag) {
  switch (tag) {
    case I8: case U8: case BOOL: return 1;
    case I16: case U16: return 2;
    case I32: case U32: case F32: return 4;
    case I64: case U64: return 8;
    default: return 0;
  }
}

// A leaf's value as the file holds it: little-endian, a byte list whole.
std::vector<std::uint8_t> value_bytes(const Field& f) {
  if (f.tag == BYTES) return *static_cast<const std::vector<std::uint8_t>*>(f.at);
  std::uint64_t v = 0;
  // Fills only the low bytes of a zeroed word, so the shifts below take the value out lowest byte
  // first.
  std::memcpy(&v, f.at, width(f.tag));  // the machine is little-endian, as the file is
  std::vector<std::uint8_t> out(width(f.tag));
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<std::uint8_t>(v >> (8 * k));
  return out;
}

// The caller must have matched the tag first: then the byte count equals the leaf's width and the
// copy at the end writes the whole value.
void put_value(const Field& f, const std::vector<std::uint8_t>& bytes) {
  if (f.tag == BYTES) {
    *static_cast<std::vector<std::uint8_t>*>(f.at) = bytes;
    return;
  }
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) v |= std::uint64_t{bytes[k]} << (8 * k);
  std::memcpy(f.at, &v, width(f.tag));
}

std::string value_text(std::uint8_t tag, const std::vector<std::uint8_t>& bytes) {
  if (tag == BYTES) {
    std::string out;
    for (std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
    return out;
  }
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) v |= std::uint64_t{bytes[k]} << (8 * k);
  const unsigned bits = static_cast<unsigned>(8 * bytes.size());
  const bool is_signed = tag == I8 || tag == I16 || tag == I32 || tag == I64;
  // Takes two to the power of the width from a value whose top bit is set: the I8 byte ff is 255,
  // less 256 is -1. A 64-bit value skips this, as a shift by 64 is undefined, and the cast alone
  // gives its sign.
  if (is_signed && bits < 64 && (v >> (bits - 1)) != 0) return std::to_string(static_cast<std::int64_t>(v - (std::uint64_t{1} << bits)));
  return is_signed ? std::to_string(static_cast<std::int64_t>(v)) : std::to_string(v);
}

// Each leaf of the layout with its path.
void each_leaf(const Field& f, const std::string& path, const std::function<void(const std::string&, const Field&)>& each) {
  if (f.tag == STRUCT) {
    // The root's path is empty, so its children get no leading dot. The reader below must form its
    // paths the same way, or no leaf would be found.
    for (const Field& k : f.kids) each_leaf(k, path.empty() ? k.name : path + "." + k.name, each);
  } else if (f.tag == LIST) {
    for (std::size_t i = 0; i < f.kids.size(); ++i) each_leaf(f.kids[i], fmt::format("{}[{}]", path, i), each);
  } else {
    each(path, f);
  }
}

// ---- the body ----

void uleb(std::vector<std::uint8_t>& out, std::uint64_t v) {
  // Seven bits a byte, lowest first, the top bit saying that more follow: 300 becomes AC 02.
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// Writes one tree to bytes. The name table lasts for the whole body, so a name used in many list
// elements is spelled out once; an object is good for one body.
struct Writing {
  std::vector<std::uint8_t> out;
  std::map<std::string, std::size_t> names;

  // A new name is written as 0, its length and its text, and takes the next number; a known one is
  // written as its number plus one, which keeps 0 free. The root's empty name takes number 0, so
  // "map" gets 1 and would be repeated as 2.
  void name(const std::string& n) {
    if (auto it = names.find(n); it != names.end()) {
      uleb(out, it->second + 1);
      return;
    }
    uleb(out, 0);
    uleb(out, n.size());
    out.insert(out.end(), n.begin(), n.end());
    // The size is taken before the insertion, so numbers start at 0 and follow the order of first
    // use, which the reader counts again for itself.
    names.emplace(n, names.size());
  }

  // A list's elements carry a tag but no name, since their place in the list tells them apart.
  void node(const Field& f, bool element) {
    out.push_back(f.tag);
    if (!element) name(f.name);
    if (f.tag == STRUCT) {
      for (const Field& k : f.kids) node(k, false);
      // A struct has no count, so this byte is the only sign of its end.
      out.push_back(END);
    } else if (f.tag == LIST) {
      uleb(out, f.kids.size());
      for (const Field& k : f.kids) node(k, true);
    } else {
      const std::vector<std::uint8_t> v = value_bytes(f);
      // Only a byte list needs its length; a number's follows from its tag.
      if (f.tag == BYTES) uleb(out, v.size());
      out.insert(out.end(), v.begin(), v.end());
    }
  }
};

// The raw bytes stay beside the tag they were stored with, so that a leaf of the wrong type can be
// reported rather than converted.
struct Stored {
  std::uint8_t tag = 0;
  std::vector<std::uint8_t> bytes;
};

// The body read into its leaves by path; the first fault ends the reading.
class Reading {
 public:
  // Only a view is kept, so the body must outlive this object.
  explicit Reading(std::span<const std::uint8_t> body) : body_(body) {}

  // Call it once, as it moves the leaves out. The fault is looked at before the leftover bytes,
  // because a fault stops the reading early and would otherwise show up as bytes past the root.
  engine::Result<std::map<std::string, Stored>> root() {
    if (body_.empty() || body_[0] != STRUCT) return engine::fail("the save's body does not begin with a struct");
    node(false, "", "");
    if (!error_.empty()) return engine::Error{error_};
    if (at_ != body_.size()) return engine::fail("the save's body goes on {} bytes past its root", body_.size() - at_);
    return std::move(leaves_);
  }

 private:
  // Keeps the first message only, since later failures are mostly consequences of it.
  bool need(std::size_t n) {
    if (at_ + n <= body_.size()) return true;
    if (error_.empty()) error_ = fmt::format("the save's body ends inside a field at byte {}", at_);
    return false;
  }
  // Takes at most ten bytes, for shifts of 0 to 63. A fault also returns 0, which is a valid
  // number, so callers have to look at the fault text or at need before relying on it.
  std::uint64_t uleb() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64 && need(1); shift += 7) {
      const std::uint8_t b = body_[at_++];
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return v;
    }
    if (error_.empty()) error_ = fmt::format("the save's body holds a number too long at byte {}", at_);
    return 0;
  }
  std::string name() {
    const std::uint64_t n = uleb();
    if (n == 0) {
      const std::uint64_t length = uleb();
      if (!need(length)) return {};
      std::string text(reinterpret_cast<const char*>(body_.data() + at_), length);
      at_ += length;
      // The position in this list is the number the writer gave the name, so every new name must
      // be added, the root's empty one too.
      names_.push_back(text);
      return text;
    }
    // A name can only be referred to after it has been spelled out.
    if (n - 1 >= names_.size()) {
      if (error_.empty()) error_ = fmt::format("the save's body names field number {} before it is given", n - 1);
      return {};
    }
    return names_[n - 1];
  }
  void node(bool element, const std::string& list_path, const std::string& parent) {
    // After a fault each call returns at once, which unwinds the recursion without reading on.
    if (!error_.empty() || !need(1)) return;
    const std::uint8_t tag = body_[at_++];
    std::string path = list_path;
    if (!element) {
      const std::string n = name();
      // Joins parent and name with a dot, and leaves the dot out where either is empty, as for the
      // children of the unnamed root.
      path = parent.empty() ? n : n.empty() ? parent : parent + "." + n;
    }
    if (!error_.empty()) return;
    if (tag == STRUCT) {
      while (error_.empty() && need(1) && body_[at_] != END) node(false, "", path);
      // Steps over the end tag, which the loop only looked at.
      if (error_.empty()) ++at_;
    } else if (tag == LIST) {
      const std::uint64_t count = uleb();
      // The count comes from the file, so the fault test matters: a count larger than the body
      // holds stops at the first missing element.
      for (std::uint64_t i = 0; i < count && error_.empty(); ++i) node(true, fmt::format("{}[{}]", path, i), path);
    } else if (tag == BYTES || tag == TEXT) {
      const std::uint64_t length = uleb();
      if (!need(length)) return;
      // A path met twice keeps the later value.
      leaves_[path] = {tag, {body_.begin() + static_cast<std::ptrdiff_t>(at_), body_.begin() + static_cast<std::ptrdiff_t>(at_ + length)}};
      at_ += length;
    } else if (width(tag) != 0) {
      if (!need(width(tag))) return;
      leaves_[path] = {tag, {body_.begin() + static_cast<std::ptrdiff_t>(at_), body_.begin() + static_cast<std::ptrdiff_t>(at_ + width(tag))}};
      at_ += width(tag);
    } else {
      // A list of numbers the save's layout never writes: read as one leaf.
      if (tag != NUMBERS) {
        // No earlier fault can be overwritten here, as the check after the name has already
        // returned on one.
        error_ = fmt::format("the save's {} has the tag {}, which no field has", path, tag);
        return;
      }
      if (!need(1)) return;
      const std::uint8_t of = body_[at_++];
      const std::uint64_t count = uleb();
      if (width(of) == 0 || !need(count * width(of))) {
        if (error_.empty()) error_ = fmt::format("the save's {} is a list of numbers of tag {}", path, of);
        return;
      }
      // Keeps the tag without the numbers. No leaf of the layout has this tag, so read refuses the
      // file, but can name the field in its message.
      leaves_[path] = {NUMBERS, {}};
      at_ += count * width(of);
    }
  }

  std::span<const std::uint8_t> body_;
  std::size_t at_ = 0;
  // Names in the order they were first given.
  std::vector<std::string> names_;
  std::map<std::string, Stored> leaves_;
  // Empty while all is well; each step tests it before going on.
  std::string error_;
};

constexpr std::string_view MAGIC = "NAMEDREC";
constexpr std::uint32_t VERSION = 2;
// The eight bytes of the magic and the four of the version.
constexpr std::size_t HEAD = 12;
// A save's body is a few kilobytes.
constexpr unsigned long long MOST_BODY = 1u << 20;

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

// The caller makes sure that four bytes are there.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace

void Save::set_flag(std::size_t n) {
  // The list grows just far enough: setting flag 5 in an empty list makes six entries, the first
  // five 0.
  if (story_flags.size() <= n) story_flags.resize(n + 1, 0);
  story_flags[n] = 1;
}

void Save::clear_flag(std::size_t n) {
  // A flag past the end has nothing to clear, and the list does not grow for it, so the saved
  // bytes stay the same.
  if (n < story_flags.size()) story_flags[n] = 0;
}

std::vector<std::size_t> Save::flags_set() const {
  std::vector<std::size_t> out;
  for (std::size_t n = 0; n < story_flags.size(); ++n)
    if (flag(n)) out.push_back(n);
  return out;
}

// The file is the magic, the version, one zstd frame and the CRC-32 of that frame, the numbers
// little-endian.
std::vector<std::uint8_t> bytes_of(const Save& save) {
  Save copy = save;  // the layout points into a value it may change
  Writing w;
  w.node(layout(copy), false);
  std::vector<std::uint8_t> file(MAGIC.begin(), MAGIC.end());
  put_u32(file, VERSION);
  // The bound is the most the frame can need, so the compression cannot fail for want of room; the
  // frame is cut to its real length after it.
  std::vector<std::uint8_t> frame(ZSTD_compressBound(w.out.size()));
  const std::size_t n = ZSTD_compress(frame.data(), frame.size(), w.out.data(), w.out.size(), 3);
  // An error code is not a length. A failure leaves an empty frame, which read turns down because
  // it states no body size.
  frame.resize(ZSTD_isError(n) ? 0 : n);
  file.insert(file.end(), frame.begin(), frame.end());
  // Covers the compressed frame alone, not the magic or the version, and read must check the same
  // range.
  put_u32(file, crc_of(frame));
  return file;
}

engine::Result<Save> read(std::span<const std::uint8_t> bytes) {
  // Asking for 16 bytes first keeps the version, the check and the frame's bounds below inside the
  // file.
  if (bytes.size() < HEAD + 4 || std::memcmp(bytes.data(), MAGIC.data(), MAGIC.size()) != 0)
    return engine::fail("the save is not a record file: {} bytes, not beginning with NAMEDREC and a version", bytes.size());
  if (const std::uint32_t version = u32_at(bytes, 8); version != VERSION)
    return engine::fail("the save is of version {}, not {}", version, VERSION);
  // Everything between the head and the last four bytes: a file of 100 bytes has a frame of 84.
  const auto frame = bytes.subspan(HEAD, bytes.size() - HEAD - 4);
  if (const std::uint32_t stored = u32_at(bytes, bytes.size() - 4), crc = crc_of(frame); stored != crc)
    return engine::fail("the save's check is {:08x}, its frame's CRC-32 {:08x}", stored, crc);
  // The stated size is held to the limit before anything is allocated, so a damaged header cannot
  // ask for a huge buffer.
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > MOST_BODY)
    return engine::fail("the save's frame does not state a body size up to {} bytes", MOST_BODY);
  std::vector<std::uint8_t> body(static_cast<std::size_t>(size));
  const std::size_t got = ZSTD_decompress(body.data(), body.size(), frame.data(), frame.size());
  if (ZSTD_isError(got) || got != body.size()) return engine::fail("the save's frame does not decompress to its stated size");
  // The reader is gone after this line, but its leaves were moved into the result, which owns
  // them.
  auto stored = Reading(body).root();
  if (!stored) return std::move(stored).take_error();

  Save save;
  std::set<std::string> taken;
  // Faults are gathered rather than returned one by one, so a single message names every field
  // that differs.
  std::vector<std::string> faults;
  each_leaf(layout(save), "", [&](const std::string& path, const Field& f) {
    const auto it = stored->find(path);
    if (it == stored->end()) {
      faults.push_back(fmt::format("holds no {} ({})", path, tag_name(f.tag)));
      return;
    }
    // Marked before the type is compared, so that a leaf of the wrong type is not reported again
    // below as unknown.
    taken.insert(path);
    if (it->second.tag != f.tag) {
      faults.push_back(fmt::format("holds {} as {}, not {}", path, tag_name(it->second.tag), tag_name(f.tag)));
      return;
    }
    put_value(f, it->second.bytes);
  });
  // Catches what the walk over the layout cannot see, such as a list element beyond the array's
  // size.
  for (const auto& [path, leaf] : *stored)
    if (!taken.count(path)) faults.push_back(fmt::format("holds {} ({}), which the layout does not", path, tag_name(leaf.tag)));
  // The partly filled save is dropped here; a caller gets either a whole save or an error.
  if (!faults.empty()) return engine::fail("the save {}", fmt::join(faults, "; "));
  return save;
}

std::map<std::string, std::string> fields(const Save& save) {
  // The layout needs a value it may point into for change, so the walk runs over a copy.
  Save copy = save;
  std::map<std::string, std::string> out;
  // The map sorts by path as text, so "items[10].item" comes before "items[2].item".
  each_leaf(layout(copy), "", [&](const std::string& path, const Field& f) { out[path] = value_text(f.tag, value_bytes(f)); });
  return out;
}

}  // namespace testing::road::saves
