/*
 * Turns a folder of .info and .spv pairs into one indexed, compressed file, and reads such a file
 * back to prove it. Packing lists the folder, sorts the accepted stems by key, trains a dictionary
 * on a sample, compresses runs of programs on several threads, then writes head, dictionary, index
 * and blobs under a temporary name. The sorted order carries through to the end: result i of the
 * compression belongs to program i in the index. Once the file has been renamed into place, the
 * packer calls the checker on it, so the layout written and the layout read must change together.
 */
#include "engine/gpu/src/programs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zdict.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>
#include <variant>

#include "engine/core/src/files.hpp"
#include "engine/core/src/processors.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/core/src/utf8.hpp"

namespace gpu::programs {
namespace {

namespace fs = std::filesystem;
using gpu_backend::programs::Key;

// The first eight bytes of the file. The checker compares them before it reads a count or a size,
// so a change to the layout needs a change here too.
constexpr char MAGIC[8] = {'Q', 'M', 'P', 'R', 'O', 'G', 'S', '2'};
// Upper bound for the trained dictionary, 1,048,576 bytes; training may give fewer, and the buffer
// is then cut to what it gave.
constexpr std::size_t DICTIONARY_CAPACITY = 1 << 20;
constexpr int LEVEL = 19;

std::string system_text(int error) { return std::generic_category().message(error); }

// Names that are not UTF-8 are read with the replacement character.
std::string lossy(std::string_view bytes) {
  // Valid sequences are copied unchanged. A byte that starts none becomes U+FFFD (three bytes) and
  // the scan moves on by one byte, so it cannot stall. A name changed this way can still be
  // listed, but its stem is no longer hexadecimal and gives no key.
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    if (auto c = engine::utf8::at(bytes, i)) {
      out.append(bytes.substr(i, c->next - i));
      i = c->next;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// A whole regular file of the dump, no larger than `most`; the system's error
// text on failure (the packer names the folder). Opened without blocking, so
// that a pipe among the dumped files is refused rather than waited on.
engine::Result<std::vector<std::uint8_t>> read_file(const fs::path& path, std::uint64_t most) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return engine::Error{system_text(errno)};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // The error number is saved first because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return engine::Error{system_text(e)};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return engine::Error{"not a regular file"};
  }
  if (static_cast<std::uint64_t>(st.st_size) > most) {
    ::close(fd);
    return engine::Error{system_text(EFBIG)};
  }
  // The buffer takes the size seen by fstat, so bytes added to the file afterwards are not read.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    // A read cut short by a signal has delivered nothing and is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return engine::Error{system_text(e)};
    }
    // End of file before the expected size means the file shrank while being read; the resize
    // below then drops the unread tail.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

// Least significant byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02
// 01. le32 is the inverse.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A program accepted for packing. The stem is kept beside the key because several spellings give
// one key ("1f", "+1F", "01f"), and the stem is what names the files on disk.
struct Candidate {
  Key key;
  std::string stem;
};

// One compressed program with the two lengths its index entry needs: facts is where the text ends
// and the words begin in the unpacked bytes, whole is the unpacked total.
struct Packed {
  std::vector<std::uint8_t> blob;
  std::uint32_t facts = 0;
  std::uint32_t whole = 0;
};

// One program's bytes: its facts text, then its words.
engine::Result<std::vector<std::uint8_t>> program_bytes(const fs::path& folder, const std::string& stem,
                                                        std::uint32_t* facts_length) {
  auto facts = read_file(folder / (stem + ".info"), gpu_backend::programs::MOST_UNPACKED);
  if (!facts) return engine::fail("{}: {}", folder.string(), facts.error());
  auto words = read_file(folder / (stem + ".spv"), gpu_backend::programs::MOST_UNPACKED);
  if (!words) return engine::fail("{}: {}", folder.string(), words.error());
  // The reader holds no program past its bound, so none is packed.
  if (facts->size() + words->size() > gpu_backend::programs::MOST_UNPACKED)
    return engine::fail("{}: {}", folder.string(), system_text(EFBIG));
  // Training passes null here, since it needs the bytes but not the place where the text ends.
  if (facts_length) *facts_length = static_cast<std::uint32_t>(facts->size());
  std::vector<std::uint8_t> all = std::move(*facts);
  all.insert(all.end(), words->begin(), words->end());
  return all;
}

// Compresses one chunk of programs in order; stops at the first error.
std::variant<std::vector<Packed>, std::string> compress_chunk(const fs::path& folder,
                                                             std::span<const Candidate> chunk,
                                                             const std::vector<std::uint8_t>& dictionary) {
  std::vector<Packed> out;
  // One context serves the whole chunk. Level and dictionary are sticky in zstd, so they are set
  // once and hold for each later ZSTD_compress2 call, which writes a complete frame of its own.
  ZSTD_CCtx* context = ZSTD_createCCtx();
  if (!context) return std::string(ZSTD_getErrorString(ZSTD_error_memory_allocation));
  std::string error;
  std::size_t r = ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, LEVEL);
  if (!ZSTD_isError(r)) r = ZSTD_CCtx_loadDictionary(context, dictionary.data(), dictionary.size());
  if (ZSTD_isError(r)) error = ZSTD_getErrorName(r);
  // An empty error string means no failure so far, so a failed setup above skips the loop and
  // falls through to the point where the context is freed.
  for (std::size_t i = 0; error.empty() && i < chunk.size(); ++i) {
    Packed p;
    auto bytes = program_bytes(folder, chunk[i].stem, &p.facts);
    if (!bytes) {
      error = bytes.error();
      break;
    }
    p.whole = static_cast<std::uint32_t>(bytes->size());
    // The bound is zstd's worst case for this input, so the output has room even when the bytes do
    // not compress. The blob is cut to its real size afterwards.
    p.blob.resize(ZSTD_compressBound(bytes->size()));
    std::size_t size = ZSTD_compress2(context, p.blob.data(), p.blob.size(), bytes->data(), bytes->size());
    if (ZSTD_isError(size)) {
      error = ZSTD_getErrorName(size);
      break;
    }
    p.blob.resize(size);
    out.push_back(std::move(p));
  }
  ZSTD_freeCCtx(context);
  if (!error.empty()) return error;
  return out;
}

// Writes through a buffer of 8,192 bytes.
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) { buffer_.reserve(8192); }
  // Flushes whenever the buffer reaches 8,192 bytes, so up to 8,191 bytes can still be waiting
  // when this returns true. The caller has to flush once more before it syncs or closes the
  // descriptor, which this class does not own. On false, errno still tells why the write failed.
  bool put(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
      buffer_.push_back(b);
      if (buffer_.size() == 8192 && !flush()) return false;
    }
    return true;
  }
  bool flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      // A write may take fewer bytes than offered; the loop goes on from where it stopped.
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
  }

 private:
  int fd_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

// Reads the digits from the left, four bits at a time: "+1F" gives 1, then 1 * 16 + 15 = 31. A
// second "+", an empty stem or any other character gives no key.
std::optional<Key> read_stem(std::string_view stem) {
  if (stem.starts_with('+')) stem.remove_prefix(1);
  if (stem.empty()) return std::nullopt;
  Key key = 0;
  for (char c : stem) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Looks at the top four bits before the shift would push them out. Leading zeros leave them
    // clear, so a stem longer than 32 digits still passes when its value fits in 128 bits.
    if (key >> 124) return std::nullopt;  // one more digit would overflow
    key = key << 4 | digit;
  }
  return key;
}

// Divides n by the thread count, rounding up, with at most six threads and four when the hardware
// count is 0. For 20 programs on 8 hardware threads: 6 threads, 25 / 6 = 4 each, so five chunks of
// 4 and no sixth. The sizes add up to n, and n = 0 gives an empty list.
std::vector<std::size_t> chunks(std::size_t n, unsigned hardware) {
  const std::size_t threads = std::min<std::size_t>(hardware == 0 ? 4 : hardware, 6);
  // At least 1, or the loop below would never advance.
  const std::size_t each = std::max<std::size_t>((n + threads - 1) / threads, 1);
  std::vector<std::size_t> out;
  for (std::size_t at = 0; at < n; at += each) out.push_back(std::min(each, n - at));
  return out;
}

// Takes evenly spaced positions to limit the training input. Below 6,000 programs the step is 1
// and each one is a sample; for 7,000 the step is 2, giving 3,500 samples.
std::vector<std::size_t> sample_positions(std::size_t n) {
  const std::size_t k = std::max<std::size_t>(n / 3000, 1);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < n; i += k) out.push_back(i);
  return out;
}

// Only the extension changes, so the temporary file lies in the same folder as the target and the
// rename stays within one file system. "a.bin" gives "a.part", and "a.part" gives "a.part.part".
fs::path temporary_for(const fs::path& out) {
  fs::path part = out;
  part.replace_extension("part");
  // The old pack stays until the rename, even when its name ends in ".part".
  if (part == out) part += ".part";
  return part;
}

engine::Result<std::string> pack(const fs::path& folder, const fs::path& out) {
  // 1. The candidates, in the order the file system lists them.
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return engine::fail("{}: {}", folder.string(), error.message());
  std::vector<std::string> names;
  for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(error)) {
    if (error) return engine::fail("{}: {}", folder.string(), error.message());
    names.push_back(lossy(it->path().filename().native()));
  }
  // A failed increment turns the iterator into the end iterator, so the loop just stops; without
  // this test a listing cut short would pass for a complete one.
  if (error) return engine::fail("{}: {}", folder.string(), error.message());
  // The whole listing is gathered before any stem is judged, because a partner file may be listed
  // after its .info.
  const std::set<std::string> present(names.begin(), names.end());
  std::size_t texts = 0, clashes = 0;
  std::vector<Candidate> programs;
  for (const std::string& name : names) {
    if (name.size() >= 5 && name.ends_with(".glsl")) ++texts;
    if (name.size() < 5 || !name.ends_with(".info")) continue;
    const std::string stem = name.substr(0, name.size() - 5);
    // A .clash file beside the .info keeps the stem out even when its .spv is there; it is counted
    // for the report.
    if (present.count(stem + ".clash")) {
      ++clashes;
      continue;
    }
    if (!present.count(stem + ".spv")) continue;
    if (auto key = read_stem(stem)) programs.push_back({*key, stem});
  }

  // A pack of nothing would carry no program and still check: refused,
  // and whatever `out` holds stays.
  if (programs.empty()) {
    const std::string clashed = clashes == 0 ? std::string() : fmt::format(" ({} left out for a key clash)", clashes);
    return engine::fail("{}: no GPU programs to pack: none of its files is a <key>.info with its <key>.spv, as a run "
                        "with QM_PROGRAMS=dump:<folder> leaves them{}",
                        folder.string(), clashed);
  }

  // 2. By key, ties by stem.
  std::stable_sort(programs.begin(), programs.end(), [](const Candidate& a, const Candidate& b) {
    return a.key != b.key ? a.key < b.key : a.stem < b.stem;
  });
  const std::size_t n = programs.size();

  // 3-4. The dictionary, trained over samples of whole programs; none when
  // training fails.
  std::vector<std::uint8_t> samples;
  std::vector<std::size_t> sizes;
  for (std::size_t i : sample_positions(n)) {
    auto bytes = program_bytes(folder, programs[i].stem, nullptr);
    if (!bytes) return std::move(bytes).take_error();
    // ZDICT wants the samples back to back in one buffer, with their lengths in a second array in
    // the same order.
    samples.insert(samples.end(), bytes->begin(), bytes->end());
    sizes.push_back(bytes->size());
  }
  std::vector<std::uint8_t> dictionary;
  if (!sizes.empty()) {
    dictionary.resize(DICTIONARY_CAPACITY);
    std::size_t trained = ZDICT_trainFromBuffer(dictionary.data(), dictionary.size(), samples.data(), sizes.data(),
                                                static_cast<unsigned>(sizes.size()));
    // A size of 0 stands for no dictionary from here on: the head records 0 and the checker then
    // loads none.
    dictionary.resize(ZDICT_isError(trained) ? 0 : trained);
  }
  samples = {};

  // 5. Compressed on up to six threads, each a run of programs in order.
  std::vector<std::variant<std::vector<Packed>, std::string>> results;
  {
    const auto sizes_of = chunks(n, engine::processors::usable());
    // The slots exist before a thread starts, so the vector does not move while threads write to
    // it, and each thread writes just its own slot. They begin as errors, so a slot left unfilled
    // counts as a failure.
    results.resize(sizes_of.size(), std::string("a packing thread stopped"));
    std::vector<std::thread> threads;
    std::size_t at = 0;
    for (std::size_t c = 0; c < sizes_of.size(); ++c) {
      std::span<const Candidate> chunk(programs.data() + at, sizes_of[c]);
      at += sizes_of[c];
      // chunk and c are captured by value because the loop changes them while the thread runs; the
      // rest is captured by reference and outlives the join.
      threads.push_back(engine::threads::start("programs pack", [&, chunk, c] {
        // An exception leaving a thread's function would end the process, so it becomes an error
        // in the slot.
        try {
          results[c] = compress_chunk(folder, chunk, dictionary);
        } catch (...) {
          results[c] = std::string("a packing thread stopped");
        }
      }));
    }
    for (auto& t : threads) t.join();
  }
  std::vector<Packed> packed;
  packed.reserve(n);
  // Slots are joined in chunk order, which restores the sorted order, so packed[i] matches
  // programs[i].
  for (auto& r : results) {
    if (auto* failed = std::get_if<std::string>(&r)) return engine::Error{*failed};
    for (auto& p : std::get<std::vector<Packed>>(r)) packed.push_back(std::move(p));
  }

  // 6. The head and the index.
  std::vector<std::uint8_t> head(MAGIC, MAGIC + 8);
  put32(head, static_cast<std::uint32_t>(n));
  put32(head, static_cast<std::uint32_t>(dictionary.size()));
  // Blobs begin after the 16-byte head, the dictionary and 40 bytes per index entry. With a
  // dictionary of 1,000 bytes and 2 programs, the first is at 16 + 1000 + 80 = 1096.
  std::uint64_t offset = 16 + dictionary.size() + 40 * std::uint64_t{n};
  std::uint64_t unpacked = 0;
  std::vector<std::uint8_t> index;
  index.reserve(40 * n);
  for (std::size_t i = 0; i < n; ++i) {
    auto key = gpu_backend::programs::key_bytes(programs[i].key);
    index.insert(index.end(), key.begin(), key.end());
    put64(index, offset);
    put32(index, static_cast<std::uint32_t>(packed[i].blob.size()));
    put32(index, packed[i].facts);
    put32(index, packed[i].whole);
    // Brings the entry to its 40 bytes: 16 for the key, 8 for the offset and four fields of 4.
    put32(index, 0);
    offset += packed[i].blob.size();
    unpacked += packed[i].whole;
  }

  // 7-8. Written under the temporary name, synced, renamed over `out`.
  const fs::path part = temporary_for(out);
  // Truncation clears what an earlier run may have left under this name, and O_NOFOLLOW makes the
  // open fail if the name is a symbolic link.
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return engine::fail("{}: {}", out.string(), system_text(errno));
  Writer writer(fd);
  bool written = writer.put(head) && writer.put(dictionary) && writer.put(index);
  for (std::size_t i = 0; written && i < n; ++i) written = writer.put(packed[i].blob);
  if (!written) {
    int e = errno;
    ::close(fd);
    return engine::fail("{}: {}", out.string(), system_text(e));
  }
  if (!writer.flush()) {
    int e = errno;
    ::close(fd);
    return engine::Error{system_text(e)};
  }
  // The sync comes before the rename, so the final name is not given to data that has yet to reach
  // the disk.
  if (::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    return engine::fail("{}: {}", out.string(), system_text(e));
  }
  ::close(fd);
  if (::rename(part.c_str(), out.c_str()) != 0) return engine::fail("{}: {}", out.string(), system_text(errno));

  // 9. Proved, or removed.
  auto checked = check(out);
  if (!checked) {
    fs::remove(out, error);
    return checked;
  }
  // After the index loop, offset has moved past the last blob and so equals the size of the whole
  // file.
  return fmt::format("{}: {} programs of {} texts listed, {} bytes ({} unpacked, the dictionary {}); left out for a "
                     "key clash: {}\n{}",
                     out.string(), n, texts, offset, unpacked, dictionary.size(), clashes, *checked);
}

// Structural faults end the check at once, while programs that unpack but are not valid are
// counted, so that the message can give their number and the first one.
engine::Result<std::string> check(const fs::path& path) {
  // Read as every file from outside is: a pipe or a device named here is refused, not waited on.
  auto read = engine::files::read_whole(path, gpu_backend::programs::MOST_PACK);
  if (!read) return std::move(read).take_error();
  const std::vector<std::uint8_t>& file = *read;
  const auto whole = [&] { return engine::fail("{}: not a whole programs file", path.string()); };
  if (file.size() < 16 || std::memcmp(file.data(), MAGIC, 8) != 0) return whole();
  const std::uint64_t n = le32(&file[8]), d = le32(&file[12]);
  // The sum is done in 64 bits: n and d are below 2^32, so it cannot wrap.
  if (file.size() < 16 + d + 40 * n) return whole();

  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (!context) return engine::Error{ZSTD_getErrorString(ZSTD_error_memory_allocation)};
  // Frees the context on each of the returns below.
  struct Free {
    ZSTD_DCtx* c;
    ~Free() { ZSTD_freeDCtx(c); }
  } freed{context};
  if (d > 0) {
    std::size_t r = ZSTD_DCtx_loadDictionary(context, &file[16], d);
    if (ZSTD_isError(r)) return engine::Error{ZSTD_getErrorName(r)};
  }
  std::uint64_t bad = 0;
  std::optional<std::pair<Key, std::string>> first;
  std::vector<std::uint8_t> unpacked;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* e = &file[16 + d + 40 * i];
    const Key key = gpu_backend::programs::key_from(std::span<const std::uint8_t, 16>(e, 16));
    const std::uint64_t offset = le32(e + 16) | std::uint64_t(le32(e + 20)) << 32;
    const std::uint32_t compressed = le32(e + 24), facts = le32(e + 28), w = le32(e + 32);
    // Written as a subtraction after the offset is known to be in range, because offset +
    // compressed could wrap for a hostile or damaged offset.
    if (offset > file.size() || compressed > file.size() - offset) return whole();
    // The claimed size is bounded before the buffer is resized to it, so a damaged entry cannot
    // demand a huge allocation.
    if (w > gpu_backend::programs::MOST_UNPACKED)
      return engine::fail("{}: {}", gpu_backend::programs::hex(key), ZSTD_getErrorString(ZSTD_error_dstSize_tooSmall));
    if (!gpu_backend::programs::may_unpack_to(std::span(file).subspan(offset, compressed), w))
      return engine::fail("{}: {}", gpu_backend::programs::hex(key), ZSTD_getErrorString(ZSTD_error_srcSize_wrong));
    unpacked.resize(w);
    std::size_t got = ZSTD_decompressDCtx(context, unpacked.data(), unpacked.size(), &file[offset], compressed);
    if (ZSTD_isError(got)) return engine::fail("{}: {}", gpu_backend::programs::hex(key), ZSTD_getErrorName(got));
    std::optional<std::string> invalid;
    // What follows the facts text must be whole 32-bit words. With facts 100, an unpacked size of
    // 120 leaves 20 bytes, or 5 words, while 121 is refused.
    if (got < facts || (got - facts) % 4 != 0) {
      invalid = "not SPIR-V";
    } else {
      std::vector<std::uint32_t> words((got - facts) / 4);
      // An empty program has no buffer to copy into (memcpy wants one even for 0 bytes).
      if (!words.empty()) std::memcpy(words.data(), unpacked.data() + facts, words.size() * 4);
      invalid = gpu_backend::programs::invalid(words);
    }
    if (invalid) {
      ++bad;
      if (!first) first.emplace(key, *invalid);
    }
  }
  if (bad > 0) {
    return engine::fail(
        "{}: {} of its {} libraries not valid SPIR-V for Vulkan 1.3 (the first {}: {}): dump and pack them again",
        path.string(), bad, n, gpu_backend::programs::hex(first->first), first->second);
  }
  return fmt::format("{}: every one of its {} libraries valid SPIR-V for Vulkan 1.3", path.string(), n);
}

}  // namespace gpu::programs
