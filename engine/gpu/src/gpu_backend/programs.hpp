#pragma once
// Carried programs: SPIR-V made ahead of time and shipped in the programs
// file, found by a 128-bit program key so a stage skips its GLSL compile.
// Settles once per process where carried programs come from (the mode) and
// where compiled ones go (the dump), and keeps the process's counts of how
// stages were made.

#include <vulkan/vulkan.h>

#include <atomic>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/gpu/src/gpu_backend/shaders.hpp"

struct ZSTD_DDict_s;

namespace gpu_backend::programs {

// A program key: an unsigned 128-bit number.
using Key = unsigned __int128;

// The key as 32 lower-case hexadecimal digits, leading zeros kept.
std::string hex(Key key);

// The 16 bytes of a key, little-endian (low 8 bytes first), and back.
std::array<std::uint8_t, 16> key_bytes(Key key);
Key key_from(std::span<const std::uint8_t, 16> bytes);

// FNV-1a over 128 bits, fed byte by byte; also an output for formatted text,
// so a text is hashed while it is produced without being held whole.
struct alignas(16) Fnv {
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  // The published offset basis.
  static Fnv basis();
  static Fnv from(Key state);

  void byte(std::uint8_t b) {
    // The prime is 2^88 + 315: the product splits into x * 315 and x << 88.
    const std::uint64_t x = low ^ b;
    const unsigned __int128 wide = static_cast<unsigned __int128>(x) * 315u;
    low = static_cast<std::uint64_t>(wide);
    high = high * 315u + static_cast<std::uint64_t>(wide >> 64) + (x << 24);
  }
  void bytes(std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) byte(b);
  }
  void text(std::string_view s) {
    for (char c : s) byte(static_cast<std::uint8_t>(c));
  }
  // One character as its UTF-8 encoding.
  void character(char32_t c);
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  Key key() const { return (static_cast<Key>(high) << 64) | low; }

  // An output iterator: fmt::format_to(fnv.out(), ...) hashes as it writes.
  struct Out {
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;
    Fnv* fnv;
    Out& operator=(char c) {
      fnv->byte(static_cast<std::uint8_t>(c));
      return *this;
    }
    Out& operator*() { return *this; }
    Out& operator++() { return *this; }
    Out operator++(int) { return *this; }
  };
  Out out() { return Out{this}; }
};

// The module hash: FNV-1a-128 from the published basis over the module's
// whole GLSL text.
Key module_hash(std::string_view source);

// The program key of one stage: the module hash, the stage kind, the entry's
// name, and everything else its compile depends on (the constant-id table,
// the target, the SPIR-V and compiler versions, the options). Constants are
// not in it: they are applied when a pipeline is made, so one program serves
// every variant.
Key program_key(Key module, shaders::Stage stage, std::string_view entry);

// What a stage needs besides its SPIR-V, stored as a five-line text.
struct Facts {
  std::string name;                                         // the SPIR-V entry point
  std::array<std::uint32_t, 3> wg{};                        // workgroup size
  std::vector<std::uint32_t> mem;                           // workgroup variables' byte sizes
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sized;  // (group, binding) of run-time arrays
  std::uint64_t mask = 0;                                   // no buffer slots here: always 0

  static std::optional<Facts> read(std::string_view text);
  std::string write() const;
  // The facts of a compiled stage, read from its SPIR-V.
  static Facts of(std::span<const std::uint32_t> spirv);
  bool operator==(const Facts&) const = default;
};

// Whether SPIR-V words are valid for Vulkan 1.3: nothing when they are, else
// the validator's first message.
std::optional<std::string> invalid(std::span<const std::uint32_t> words);

// One entry of a programs file's index.
struct Entry {
  Key key = 0;
  std::uint64_t offset = 0;
  std::uint32_t compressed = 0;
  std::uint32_t facts = 0;  // F
  std::uint32_t whole = 0;  // W
};

// No unpacking reserves more than this.
inline constexpr std::uint32_t MOST_UNPACKED = 256u << 20;
// The largest programs file opened or checked; none this program makes comes near.
inline constexpr std::uint64_t MOST_PACK = std::uint64_t{1} << 30;

// Whether a packed blob can unpack to `whole` bytes: at most MOST_UNPACKED,
// the size its frame gives (when it gives one), and no more than its bytes
// can hold (a block unpacks to at most 128 KiB and takes at least 4 bytes),
// so a damaged index never makes a reader reserve what the blob cannot fill.
bool may_unpack_to(std::span<const std::uint8_t> packed, std::uint64_t whole);

// An unpacked program: its facts and its SPIR-V.
struct Program {
  Facts facts;
  std::vector<std::uint32_t> words;
};

// An open programs file: its index and dictionary in memory, its blobs read
// on demand with positioned reads, so threads share it without a lock.
class File {
 public:
  static std::optional<File> open(const std::filesystem::path& path);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  const std::vector<Entry>& entries() const { return entries_; }
  // The entry of a key, found by bisection; nothing for a miss.
  const Entry* find(Key key) const;
  // The entry's blob unpacked: exactly W bytes, the facts first; nothing
  // when it cannot be read, unpacked or measured.
  std::optional<std::vector<std::uint8_t>> unpack(const Entry& entry) const;
  // The program of a key: nothing for a miss or a record that does not read
  // back whole (facts that are not UTF-8 or do not read, words that are not
  // whole).
  std::optional<Program> take(Key key) const;

 private:
  File() = default;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::vector<Entry> entries_;
  ZSTD_DDict_s* dictionary_ = nullptr;
};

// The carried-programs mode, read once per process.
struct Off {};
struct Read {
  File file;
};
struct Dump {
  std::filesystem::path folder;
  std::optional<File> file;
  // Key -> the hash of the text last dumped under it.
  struct Seen {
    std::mutex lock;
    std::map<Key, std::uint64_t> texts;
  };
  std::unique_ptr<Seen> seen = std::make_unique<Seen>();
};
using Mode = std::variant<Off, Read, Dump>;

// The process's mode, read from QM_PROGRAMS and NAMED on first need.
const Mode& mode();
// The mode for a value of QM_PROGRAMS (none: unset) and the application's
// programs file, printing as the first read does.
Mode mode_for(const std::optional<std::string>& value, const std::optional<std::filesystem::path>& named);
// The open programs file a mode holds, if any.
const File* file_of(const Mode& mode);

// The application's programs file, set once at start.
class Named {
 public:
  // False, keeping the first path, when set already.
  bool set(std::filesystem::path path);
  std::optional<std::filesystem::path> get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> path_;
};
extern Named NAMED;

// In dump mode writes the stage out under its key: "<key>.glsl" (the text
// compiled), "<key>.info" (its facts) and "<key>.spv" (its words); a second,
// different text under one key is a clash, marked by "<key>.clash". Does
// nothing in other modes, never fails.
void dump(Key key, std::string_view text, const Facts& facts, std::span<const std::uint32_t> spirv);
// The same for a given dump mode (tests).
void dump_into(const Dump& mode, Key key, std::string_view text, const Facts& facts,
               std::span<const std::uint32_t> spirv);

// SipHash-1-3 with both keys zero over the bytes and one 0xFF.
std::uint64_t text_hash(std::string_view text);

// Whether QM_PROGRAMS_SECOND asks every pipeline of carried programs to be
// refused (read once).
bool second_refused();
bool refused_for(const std::optional<std::string>& value);

// The placeholder programs a dry pipeline gets: a few-line text whose three
// entries (stand_v, stand_f, stand_c) make one render pipeline (one bgra8unorm
// colour target) and one compute pipeline. Made once per device.
inline constexpr std::string_view STAND_IN_TEXT = R"(#version 450
#ifdef VERTEX
void stand_v() { gl_Position = vec4(0.0); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 colour;
void stand_f() { colour = vec4(0.0); }
#endif
#ifdef COMPUTE
layout(local_size_x = 1) in;
void stand_c() {}
#endif
)";
struct StandIn {
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkPipeline render = VK_NULL_HANDLE;
  VkPipeline compute = VK_NULL_HANDLE;
};

// How stages were made in this process.
struct ProgramCounts {
  std::atomic<std::uint64_t> from_file{0};   // taken from the programs file
  std::atomic<std::uint64_t> not_held{0};    // looked up, not held (or not whole)
  std::atomic<std::uint64_t> not_loaded{0};  // held, but refused
};
extern ProgramCounts PROGRAM_COUNTS;

// Set by a thread around pipelines it makes only to key and dump their
// stages: nothing is made on the card, the pipeline gets the stand-in's.
extern thread_local bool DRY;
// The calling thread's count of stages looked up and then made from text.
extern thread_local std::uint64_t OLD_WAY;

}  // namespace gpu_backend::programs
