/*
 * Finds a shader's ready-made SPIR-V and its facts in a packed file, or writes them out for such a
 * file to be built from. program_key turns module hash, stage, entry and compiler settings into a
 * 128-bit key, and File::take looks that key up, unpacks the bytes and splits them into facts text
 * and words. mode() decides once per process, from QM_PROGRAMS and the path in NAMED, whether
 * programs are read, dumped or neither, so NAMED has to be set before its first call. Facts::of
 * derives the facts from SPIR-V, while Facts::write and Facts::read carry them as five lines of
 * text.
 */
#include "engine/gpu/src/gpu_backend/programs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <spirv-tools/libspirv.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/sip_hash.hpp"
#include "engine/core/src/utf8.hpp"

namespace gpu_backend::programs {

// Consulted once, when mode() first runs; a path set after that is stored but no longer changes
// the mode.
Named NAMED;
ProgramCounts PROGRAM_COUNTS;
thread_local bool DRY = false;
thread_local std::uint64_t OLD_WAY = 0;

namespace {

constexpr std::uint64_t BASIS_LOW = 0x62B821756295C58Dull;
constexpr std::uint64_t BASIS_HIGH = 0x6C62272E07BB0142ull;
// Every key starts here: the program's own value, not the published basis.
// Changing it leaves every carried program unreachable until dumped again.
constexpr std::uint64_t KEY_START_LOW = 0x5350524F47524D53ull;
constexpr std::uint64_t KEY_START_HIGH = 0x514D564B45595331ull;

// Listed character by character, so there is no closing null and the comparison in File::open
// covers exactly eight bytes.
constexpr char MAGIC[8] = {'Q', 'M', 'P', 'R', 'O', 'G', 'S', '2'};

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | std::uint64_t(le32(p + 4)) << 32; }

// Reads exactly `size` bytes at `offset` without moving the file's position.
bool read_at(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
    // A signal may interrupt the read before it moves any bytes, which is no failure. A short read
    // just goes round again, and a result of 0 means the file ended before `size` bytes came.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

// Cuts at runs of white space.
std::vector<std::string_view> pieces(std::string_view text) {
  // The views point into `text`, so they last only as long as its storage. Bytes that do not
  // decode are stepped over one at a time and count as part of a piece, never as space.
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    auto c = engine::utf8::at(text, i);
    std::size_t next = c ? c->next : i + 1;
    bool space = c && engine::utf8::is_space(c->value);
    if (space && start != std::string_view::npos) {
      out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i = next;
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::string_view trimmed(std::string_view text) {
  auto all = pieces(text);
  if (all.empty()) return {};
  // Runs from the start of the first piece to the end of the last, so white space inside stays: "
  // a  b " gives "a  b".
  const char* first = all.front().data();
  const char* end = all.back().data() + all.back().size();
  return {first, static_cast<std::size_t>(end - first)};
}

// Digits only, one optional leading "+", within range.
template <typename T>
std::optional<T> number(std::string_view text) {
  // Only one sign is removed, so "+5" gives 5 while "++5" and "-5" fail the digit test. from_chars
  // reports overflow, so "4294967296" is refused for a 32-bit T rather than wrapped.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}


}  // namespace

// ---- Keys -------------------------------------------------------------------

std::string hex(Key key) {
  // The high half comes first, the reverse of key_bytes: key 1 prints as 31 zeros and a 1, but its
  // first byte is 01. dump_into names its files with this text.
  return fmt::format("{:016x}{:016x}", static_cast<std::uint64_t>(key >> 64), static_cast<std::uint64_t>(key));
}

std::array<std::uint8_t, 16> key_bytes(Key key) {
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(key >> (8 * i));
  return out;
}

// Undoes key_bytes. It starts from the last byte because each step shifts the earlier ones up,
// which leaves bytes[0] lowest.
Key key_from(std::span<const std::uint8_t, 16> bytes) {
  Key key = 0;
  for (int i = 15; i >= 0; --i) key = key << 8 | bytes[i];
  return key;
}

// The low half is the first member, so the order of the two arguments matters here and in from.
Fnv Fnv::basis() { return Fnv{BASIS_LOW, BASIS_HIGH}; }
Fnv Fnv::from(Key state) { return Fnv{static_cast<std::uint64_t>(state), static_cast<std::uint64_t>(state >> 64)}; }

// Feeds the character's UTF-8 bytes, so hashing character by character matches hashing the encoded
// text. U+00E9 takes the second branch and gives C3 A9. Surrogates and values above U+10FFFF are
// not checked for.
void Fnv::character(char32_t c) {
  auto v = static_cast<std::uint32_t>(c);
  if (v < 0x80) {
    byte(static_cast<std::uint8_t>(v));
  } else if (v < 0x800) {
    byte(static_cast<std::uint8_t>(0xC0 | v >> 6));
    byte(static_cast<std::uint8_t>(0x80 | (v & 0x3F)));
  } else if (v < 0x10000) {
    byte(static_cast<std::uint8_t>(0xE0 | v >> 12));
    byte(static_cast<std::uint8_t>(0x80 | (v >> 6 & 0x3F)));
    byte(static_cast<std::uint8_t>(0x80 | (v & 0x3F)));
  } else {
    byte(static_cast<std::uint8_t>(0xF0 | v >> 18));
    byte(static_cast<std::uint8_t>(0x80 | (v >> 12 & 0x3F)));
    byte(static_cast<std::uint8_t>(0x80 | (v >> 6 & 0x3F)));
    byte(static_cast<std::uint8_t>(0x80 | (v & 0x3F)));
  }
}

void Fnv::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Fnv::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

Key module_hash(std::string_view source) {
  Fnv f = Fnv::basis();
  f.text(source);
  return f.key();
}

// Both the fields and their order make up the key: moving, adding or dropping one changes the
// keys, and a file packed under the old ones no longer matches.
Key program_key(Key module, shaders::Stage stage, std::string_view entry) {
  Fnv f = Fnv::from((static_cast<Key>(KEY_START_HIGH) << 64) | KEY_START_LOW);
  f.u64(static_cast<std::uint64_t>(module));
  f.u64(static_cast<std::uint64_t>(module >> 64));
  f.byte(static_cast<std::uint8_t>(stage));
  // The zero byte after each text marks where it ends. Without it the constant names "ab", "c" and
  // "a", "bc" would feed the same bytes.
  f.text(entry);
  f.byte(0);
  f.byte(1);
  // The constants' ids are compiled in: the whole table, in id order.
  auto names = shaders::constant_names();
  f.u64(names.size());
  for (std::string_view name : names) {
    f.text(name);
    f.byte(0);
  }
  const shaders::Settings& s = shaders::settings();
  f.u32(s.vulkan);
  f.byte(s.spirv_major);
  f.byte(s.spirv_minor);
  f.text(s.compiler);
  f.byte(0);
  f.byte(s.optimisation);
  return f.key();
}

// ---- Facts ------------------------------------------------------------------

std::optional<Facts> Facts::read(std::string_view text) {
  // The five lines must come in this order. Reading stops after the fifth, so later text is
  // ignored, and the last line may lack its line feed.
  static constexpr std::string_view KEYS[5] = {"name", "wg", "mem", "sized", "mask"};
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; lines.size() < 5;) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    std::string_view line = text.substr(at, end - at);
    // A carriage return before the line feed belongs to the line break.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  if (lines.size() < 5) return std::nullopt;
  std::string_view values[5];
  for (int i = 0; i < 5; ++i) {
    if (!lines[i].starts_with(KEYS[i])) return std::nullopt;
    // Trimming keeps inner spaces, so a name may hold several words. The values of mem and sized
    // may be empty, which gives empty lists; name, wg and mask may not.
    values[i] = trimmed(lines[i].substr(KEYS[i].size()));
  }
  Facts facts;
  facts.name = std::string(values[0]);
  if (facts.name.empty()) return std::nullopt;
  auto wg = pieces(values[1]);
  if (wg.size() != 3) return std::nullopt;
  for (int i = 0; i < 3; ++i) {
    auto v = number<std::uint32_t>(wg[i]);
    if (!v) return std::nullopt;
    facts.wg[i] = *v;
  }
  for (std::string_view piece : pieces(values[2])) {
    auto v = number<std::uint32_t>(piece);
    if (!v) return std::nullopt;
    facts.mem.push_back(*v);
  }
  for (std::string_view piece : pieces(values[3])) {
    std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto group = number<std::uint32_t>(piece.substr(0, colon));
    auto binding = number<std::uint32_t>(piece.substr(colon + 1));
    if (!group || !binding) return std::nullopt;
    facts.sized.emplace_back(*group, *binding);
  }
  auto mask = number<std::uint64_t>(values[4]);
  if (!mask) return std::nullopt;
  facts.mask = *mask;
  return facts;
}

std::string Facts::write() const {
  std::string mem_text, sized_text;
  for (std::size_t i = 0; i < mem.size(); ++i) mem_text += fmt::format("{}{}", i ? " " : "", mem[i]);
  for (std::size_t i = 0; i < sized.size(); ++i)
    sized_text += fmt::format("{}{}:{}", i ? " " : "", sized[i].first, sized[i].second);
  // Must stay in step with Facts::read, which expects these keys in this order. A full example is
  // "name main", "wg 8 8 1", "mem 256", "sized 0:1 0:3", "mask 3", one to a line. Empty lists
  // leave just the key and a space, which read accepts.
  return fmt::format("name {}\nwg {} {} {}\nmem {}\nsized {}\nmask {}\n", name, wg[0], wg[1], wg[2], mem_text,
                     sized_text, mask);
}

// Walks the module once to collect declarations, then resolves them, since execution modes name
// constants that are declared further on. A module shorter than its five-word header gives default
// facts. The mask is not derived here and keeps its default.
Facts Facts::of(std::span<const std::uint32_t> spirv) {
  Facts facts;
  if (spirv.size() < 5) return facts;
  struct Type {
    std::uint32_t op = 0;
    std::vector<std::uint32_t> w;  // operands after the result id
  };
  std::unordered_map<std::uint32_t, Type> types;
  std::unordered_map<std::uint32_t, std::uint32_t> values;           // constant id -> first value word
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> parts;  // composite id -> constituents
  std::unordered_map<std::uint32_t, std::uint32_t> sets, bindings;
  std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> variables;  // id -> (type, class)
  std::vector<std::uint32_t> interface;
  std::optional<std::uint32_t> size_builtin;
  std::vector<std::uint32_t> size_ids;
  bool entry_seen = false;
  for (std::size_t at = 5; at < spirv.size();) {
    const std::uint32_t count = spirv[at] >> 16, op = spirv[at] & 0xFFFF;
    // The high half of an instruction's first word is its length in words. A length of 0 would
    // never advance, and one past the end would read outside the span, so the walk stops there and
    // keeps what it has.
    if (count == 0 || at + count > spirv.size()) break;
    const std::uint32_t* w = &spirv[at];
    // Only the first entry point is described, so a module with several yields the name and
    // interface of that one alone.
    if (op == 15 && count >= 3 && !entry_seen) {  // OpEntryPoint
      entry_seen = true;
      std::size_t i = 3;
      std::string name;
      // The name is packed four characters to a word, lowest byte first, and ends with a null:
      // "main" fills 0x6E69616D and needs a further zero word. The loop leaves i on the word
      // holding the null, so the interface ids begin one word later.
      for (; i < count; ++i) {
        std::uint32_t word = w[i];
        bool end = false;
        for (int b = 0; b < 4; ++b) {
          char c = static_cast<char>(word >> (8 * b));
          if (c == 0) {
            end = true;
            break;
          }
          name += c;
        }
        if (end) break;
      }
      facts.name = name;
      for (++i; i < count; ++i) interface.push_back(w[i]);
    } else if (op == 16 && count >= 6 && w[2] == 17) {  // OpExecutionMode LocalSize
      facts.wg = {w[3], w[4], w[5]};
    } else if (op == 331 && count >= 6 && w[2] == 38) {  // OpExecutionModeId LocalSizeId
      size_ids = {w[3], w[4], w[5]};
    } else if (op == 71 && count >= 4) {  // OpDecorate
      if (w[2] == 34) sets[w[1]] = w[3];
      if (w[2] == 33) bindings[w[1]] = w[3];
      if (w[2] == 11 && w[3] == 25) size_builtin = w[1];  // BuiltIn WorkgroupSize
    } else if (op >= 20 && op <= 32 && count >= 2) {  // the type declarations
      types[w[1]] = Type{op, std::vector<std::uint32_t>(w + 2, w + count)};
    } else if ((op == 43 || op == 50) && count >= 4) {  // OpConstant, OpSpecConstant
      // Only the first value word is kept, so a 64-bit constant is cut to its low half. A
      // specialization constant counts with its default value.
      values[w[2]] = w[3];
    } else if ((op == 44 || op == 51) && count >= 3) {  // the composites
      parts[w[2]] = std::vector<std::uint32_t>(w + 3, w + count);
    } else if (op == 59 && count >= 4) {  // OpVariable
      variables[w[2]] = {w[1], w[3]};
    }
    at += count;
  }
  // An id with no recorded constant counts as 0.
  auto value = [&](std::uint32_t id) { return values.count(id) ? values[id] : 0u; };
  // The later source wins: literal LocalSize, then LocalSizeId, then a constant decorated
  // WorkgroupSize, which SPIR-V gives precedence over the execution modes.
  if (size_ids.size() == 3) facts.wg = {value(size_ids[0]), value(size_ids[1]), value(size_ids[2])};
  if (size_builtin && parts.count(*size_builtin) && parts[*size_builtin].size() == 3) {
    auto& p = parts[*size_builtin];
    facts.wg = {value(p[0]), value(p[1]), value(p[2])};
  }
  // Byte sizes of types, bounded in depth against cycles in a damaged module.
  std::function<std::uint64_t(std::uint32_t, int)> size_of = [&](std::uint32_t id, int depth) -> std::uint64_t {
    auto t = types.find(id);
    // Unknown types and nesting deeper than 16 count as 0 bytes, so a type that contains itself
    // still ends.
    if (t == types.end() || depth > 16) return 0;
    const auto& w = t->second.w;
    // Sizes are plain sums without padding or stride. An array of 64 four-component vectors of
    // 32-bit floats gives 32 / 8 = 4, times 4 = 16, times 64 = 1024. An array's length is the id
    // of a constant, hence value(), while a vector's or matrix's count is a literal. A bool counts
    // as 4 bytes.
    switch (t->second.op) {
      case 20: return 4;
      case 21:
      case 22: return w.empty() ? 0 : w[0] / 8;
      case 23:
      case 24: return w.size() < 2 ? 0 : size_of(w[0], depth + 1) * w[1];
      case 28: return w.size() < 2 ? 0 : size_of(w[0], depth + 1) * value(w[1]);
      case 30: {
        std::uint64_t sum = 0;
        for (std::uint32_t member : w) sum += size_of(member, depth + 1);
        return sum;
      }
      default: return 0;
    }
  };
  // Works from the entry point's interface list, which names variables of these storage classes
  // only from SPIR-V 1.4 on; before that it holds just inputs and outputs, and mem and sized stay
  // empty.
  for (std::uint32_t id : interface) {
    auto v = variables.find(id);
    if (v == variables.end()) continue;
    auto pointer = types.find(v->second.first);
    if (pointer == types.end() || pointer->second.op != 32 || pointer->second.w.size() < 2) continue;
    const std::uint32_t pointee = pointer->second.w[1];
    const std::uint32_t storage = v->second.second;
    if (storage == 4) {  // Workgroup
      // One entry per workgroup variable, in interface order and not sorted. The sum is 64-bit and
      // capped, so a huge type gives the largest 32-bit value instead of wrapping to a small one.
      facts.mem.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(size_of(pointee, 0), UINT32_MAX)));
    } else if (storage == 2 || storage == 12) {  // Uniform, StorageBuffer
      auto t = types.find(pointee);
      // A buffer has run-time size if it is itself a runtime array or a struct whose last member
      // is one; SPIR-V allows a runtime array nowhere else in a struct.
      bool runtime = t != types.end() && t->second.op == 29;
      if (t != types.end() && t->second.op == 30 && !t->second.w.empty()) {
        auto last = types.find(t->second.w.back());
        runtime = last != types.end() && last->second.op == 29;
      }
      if (runtime && sets.count(id) && bindings.count(id)) facts.sized.emplace_back(sets[id], bindings[id]);
    }
  }
  // Sorting by group, then binding makes the list independent of the order in which the interface
  // names the buffers.
  std::sort(facts.sized.begin(), facts.sized.end());
  return facts;
}

// The result is the complaint, so nullopt means the words passed. The empty word list that
// File::take can return is caught by the length test before the validator runs.
std::optional<std::string> invalid(std::span<const std::uint32_t> words) {
  if (words.size() < 5 || words[0] != 0x07230203u) return std::string("not SPIR-V");
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  std::string first;
  tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
    if (first.empty() && message) first = message;
  });
  if (tools.Validate(words.data(), words.size())) return std::nullopt;
  return first.empty() ? std::string("not valid") : first;
}

// ---- The programs file ------------------------------------------------------

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      entries_(std::move(other.entries_)),
      dictionary_(std::exchange(other.dictionary_, nullptr)) {}

// Swapping hands the old descriptor and dictionary to `other`, whose destructor releases them. The
// move constructor instead leaves -1 and null behind, so no handle is released twice.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    std::swap(fd_, other.fd_);
    std::swap(size_, other.size_);
    std::swap(entries_, other.entries_);
    std::swap(dictionary_, other.dictionary_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
  if (dictionary_) ZSTD_freeDDict(dictionary_);
}

// The layout is 8 magic bytes, entry count n, dictionary length d, the dictionary, then n index
// entries of 40 bytes. With n = 2 and d = 100 the index runs from byte 116 to 196, and a shorter
// file is refused. Entry offsets count from the start of the file and are checked only in unpack.
std::optional<File> File::open(const std::filesystem::path& path) {
  // Opened as every file from outside is: a pipe or a device is refused, not waited on.
  auto opened = engine::files::open_regular(path, MOST_PACK);
  if (!opened) return std::nullopt;
  File file;
  file.size_ = opened->size;
  // From here the File owns the descriptor, so each early return below closes it through the
  // destructor.
  file.fd_ = opened->release();
  std::uint8_t head[16];
  if (file.size_ < 16 || !read_at(file.fd_, head, 16, 0)) return std::nullopt;
  if (std::memcmp(head, MAGIC, 8) != 0) return std::nullopt;
  const std::uint64_t n = le32(head + 8), d = le32(head + 12);
  // Both lengths fit in the file before anything is reserved (64-bit sums cannot overflow here).
  if (16 + d + 40 * n > file.size_) return std::nullopt;
  std::vector<std::uint8_t> dictionary(d);
  if (d > 0 && !read_at(file.fd_, dictionary.data(), d, 16)) return std::nullopt;
  std::vector<std::uint8_t> index(40 * n);
  if (n > 0 && !read_at(file.fd_, index.data(), index.size(), 16 + d)) return std::nullopt;
  file.entries_.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* e = &index[40 * i];
    Entry entry;
    entry.key = key_from(std::span<const std::uint8_t, 16>(e, 16));
    entry.offset = le64(e + 16);
    entry.compressed = le32(e + 24);
    entry.facts = le32(e + 28);
    entry.whole = le32(e + 32);
    // find searches by halves and needs ascending keys, so a file out of order is refused whole.
    // Equal neighbours pass.
    if (!file.entries_.empty() && entry.key < file.entries_.back().key) return std::nullopt;
    file.entries_.push_back(entry);
  }
  if (d > 0) {
    // ZSTD_createDDict makes its own copy of the bytes, so the local vector may go when this
    // function returns.
    file.dictionary_ = ZSTD_createDDict(dictionary.data(), dictionary.size());
    if (!file.dictionary_) return std::nullopt;
  }
  return file;
}

const Entry* File::find(Key key) const {
  if (entries_.empty()) return nullptr;
  // Narrows to the first entry whose key is not below the one sought, so among duplicates the
  // first is returned. For 20 in 10, 20, 30: mid 1 sets high to 1, mid 0 sets low to 1, and the
  // loop ends on 20. A key above them all ends on the last entry and fails the comparison. The
  // empty case is handled first because size() - 1 would wrap.
  std::size_t low = 0, high = entries_.size() - 1;
  while (low < high) {
    std::size_t mid = low + (high - low) / 2;
    if (entries_[mid].key < key)
      low = mid + 1;
    else
      high = mid;
  }
  return entries_[low].key == key ? &entries_[low] : nullptr;
}

// Tests a claimed size before memory is reserved for it. A zstd block yields at most 128 KiB and
// takes at least 4 bytes, so one packed byte can stand for at most 32768: 10 packed bytes may
// claim up to 327680. A size stated in the frame must agree too; an unreadable header matches
// neither accepted answer.
bool may_unpack_to(std::span<const std::uint8_t> packed, std::uint64_t whole) {
  constexpr std::uint64_t MOST_PER_BYTE = (128u << 10) / 4;
  if (whole > MOST_UNPACKED || whole > packed.size() * MOST_PER_BYTE) return false;
  if (whole == 0) return true;
  const unsigned long long said = ZSTD_getFrameContentSize(packed.data(), packed.size());
  return said == ZSTD_CONTENTSIZE_UNKNOWN || said == whole;
}

std::optional<std::vector<std::uint8_t>> File::unpack(const Entry& entry) const {
  if (entry.whole > MOST_UNPACKED) return std::nullopt;
  // The offset is tested first so that the subtraction cannot wrap; adding offset and length
  // instead could overflow.
  if (entry.offset > size_ || entry.compressed > size_ - entry.offset) return std::nullopt;
  std::vector<std::uint8_t> packed(entry.compressed);
  if (!read_at(fd_, packed.data(), packed.size(), entry.offset)) return std::nullopt;
  if (!may_unpack_to(packed, entry.whole)) return std::nullopt;
  std::vector<std::uint8_t> out(entry.whole);
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (!context) return std::nullopt;
  std::size_t got = dictionary_
                        ? ZSTD_decompress_usingDDict(context, out.data(), out.size(), packed.data(), packed.size(),
                                                     dictionary_)
                        : ZSTD_decompressDCtx(context, out.data(), out.size(), packed.data(), packed.size());
  ZSTD_freeDCtx(context);
  // Output shorter than promised is refused as well, since take splits the buffer using
  // entry.whole.
  if (ZSTD_isError(got) || got != entry.whole) return std::nullopt;
  return out;
}

std::optional<Program> File::take(Key key) const {
  const Entry* entry = find(key);
  // With facts no larger than whole, the subtraction below cannot wrap and the text view stays
  // inside the buffer.
  if (!entry || entry->facts > entry->whole) return std::nullopt;
  auto bytes = unpack(*entry);
  if (!bytes) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), entry->facts);
  if (!engine::utf8::valid(text)) return std::nullopt;
  auto facts = Facts::read(text);
  if (!facts) return std::nullopt;
  Program program{std::move(*facts), {}};
  // Words that are not whole are kept out: the validator then calls them not SPIR-V.
  const std::size_t library = entry->whole - entry->facts;
  // The facts text comes first and the words fill the rest: whole 1200 and facts 80 leave 1120
  // bytes, or 280 words. They are copied because the text can end at an address not aligned for
  // 32-bit words.
  if (library % 4 == 0) {
    program.words.resize(library / 4);
    std::memcpy(program.words.data(), bytes->data() + entry->facts, library);
  }
  return program;
}

// ---- The mode ---------------------------------------------------------------

bool Named::set(std::filesystem::path path) {
  // The first path stays: later calls change nothing and return false.
  std::lock_guard lock(mutex_);
  if (path_) return false;
  path_ = std::move(path);
  return true;
}

std::optional<std::filesystem::path> Named::get() const {
  std::lock_guard lock(mutex_);
  return path_;
}

namespace {

// A file that cannot be used is logged and turns the mode off instead of stopping the program.
Mode opened(const std::filesystem::path& path) {
  auto file = File::open(path);
  if (!file) {
    engine::log::line("programs", "{}: not a programs file, every program made as before", path.string());
    return Off{};
  }
  engine::log::line("programs", "{}: {} programs' first stage carried", path.string(), file->entries().size());
  return Read{std::move(*file)};
}

}  // namespace

// QM_PROGRAMS goes before the named path. A value that is unset, not valid UTF-8 or not one of the
// three forms falls through to the named path, and without one the mode is off.
Mode mode_for(const std::optional<std::string>& given, const std::optional<std::filesystem::path>& named) {
  const std::string value = given && engine::utf8::valid(*given) ? *given : std::string();
  if (value == "off") return Off{};
  if (value.starts_with("dump:")) {
    Dump dump;
    dump.folder = value.substr(5);
    std::error_code error;
    if (!dump.folder.empty()) std::filesystem::create_directories(dump.folder, error);
    // Dumping can still serve carried programs through file_of. If this file does not open, the
    // dump goes on without it and nothing is logged.
    if (named) dump.file = File::open(*named);
    return dump;
  }
  if (value.starts_with("read:")) return opened(value.substr(5));
  if (!named) return Off{};
  struct stat st {};
  // A named file that does not exist turns the mode off without a log line, while one that exists
  // but cannot be used is reported by opened().
  if (::stat(named->c_str(), &st) != 0) return Off{};
  return opened(*named);
}

const Mode& mode() {
  // Initialised once, even when several threads arrive together; later changes to the environment
  // have no effect.
  static const Mode the = mode_for(environment("QM_PROGRAMS"), NAMED.get());
  return the;
}

// The pointer leads into `mode` itself, so it must not outlive it. Null means there is no file to
// look in.
const File* file_of(const Mode& mode) {
  if (auto* read = std::get_if<Read>(&mode)) return &read->file;
  if (auto* dump = std::get_if<Dump>(&mode)) return dump->file ? &*dump->file : nullptr;
  return nullptr;
}

bool refused_for(const std::optional<std::string>& value) { return value && *value == "refuse"; }

bool second_refused() {
  static const bool refused = refused_for(environment("QM_PROGRAMS_SECOND"));
  return refused;
}

// ---- The dump ---------------------------------------------------------------

std::uint64_t text_hash(std::string_view text) {
  std::string bytes(text);
  // The closing byte 0xFF cannot occur in valid UTF-8. dump_into compares the hash in memory only
  // and writes it to no file.
  bytes += '\xFF';
  return engine::sip_hash::hash_1_3(std::as_bytes(std::span(bytes)));
}

void dump_into(const Dump& mode, Key key, std::string_view text, const Facts& facts,
               std::span<const std::uint32_t> spirv) {
  const std::uint64_t hash = text_hash(text);
  // Held through the writes, so two threads with the same key cannot both take the first-time
  // branch or mix their files.
  std::lock_guard lock(mode.seen->lock);
  auto& texts = mode.seen->texts;
  const std::string name = hex(key);
  auto found = texts.find(key);
  if (found == texts.end()) {
    // Recorded before writing, so a write that fails is not tried again when the same text
    // returns.
    texts.emplace(key, hash);
    // A failed write is no failure of the stage: the dump is best effort.
    (void)engine::files::write_replacing(mode.folder / (name + ".glsl"), text);
    (void)engine::files::write_replacing(mode.folder / (name + ".info"), facts.write());
    auto bytes = std::as_bytes(spirv);
    (void)engine::files::write_replacing(
        mode.folder / (name + ".spv"),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return;
  }
  if (found->second == hash) return;
  // Keeping the newest hash silences repeats of the clashing text but not a switch back: texts A,
  // B, B, A under one key log a clash at the first B and at the last A. The .glsl file keeps A
  // throughout, and .clash holds the text of the latest clash.
  found->second = hash;
  engine::log::line("programs", "KEY CLASH {}: two texts under one key", name);
  (void)engine::files::write_replacing(mode.folder / (name + ".clash"), text);
}

// Does nothing unless the process-wide mode is Dump, so callers need not check the mode first.
void dump(Key key, std::string_view text, const Facts& facts, std::span<const std::uint32_t> spirv) {
  if (auto* d = std::get_if<Dump>(&mode())) dump_into(*d, key, text, facts, spirv);
}

}  // namespace gpu_backend::programs
