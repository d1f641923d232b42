/*
 * Converts the disc's sound banks one after another, from file bytes to a parsed Bank to a written
 * record. A bank is a header, 128 program entries, a 512-byte tone block for each program that has
 * tones, a table of sample lengths, and the samples back to back. read() locates the later parts
 * from the sizes of the earlier ones, and decodes the samples before the programs.
 */
#include "convert/src/banks.hpp"

#include <algorithm>
#include <cstring>

#include "convert/src/envelopes.hpp"
#include "convert/src/extract.hpp"
#include "convert/src/step_records.hpp"
#include "convert/src/xa.hpp"

namespace convert::banks {

using engine::fail;

namespace {

// The 128 program entries of 16 bytes end at 32 + 2048 = 2080, where the tone blocks begin.
constexpr std::size_t PROGRAMS_AT = 32;
constexpr std::size_t TONES_AT = 2080;
constexpr std::size_t BLOCK_BYTES = 512;
// Room for 256 two-byte lengths; entry 0 must be 0, which leaves 255 for samples.
constexpr std::size_t SIZES_BYTES = 512;
constexpr std::uint16_t MOST_SAMPLES = 255;


// Reads with every byte tested against the file's length first.
struct Reader {
  std::span<const std::uint8_t> file;

  engine::Status need(std::size_t at, std::size_t n) const {
    if (at + n > file.size()) return fail("the bank ends before byte {}", std::max(at, file.size()));
    return {};
  }
  engine::Result<std::uint8_t> u8(std::size_t at) const {
    if (auto ok = need(at, 1); !ok) return std::move(ok).take_error();
    return file[at];
  }
  engine::Result<std::uint16_t> u16(std::size_t at) const {
    if (auto ok = need(at, 2); !ok) return std::move(ok).take_error();
    return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
  }
  engine::Result<std::uint32_t> u32(std::size_t at) const {
    if (auto ok = need(at, 4); !ok) return std::move(ok).take_error();
    return static_cast<std::uint32_t>(file[at]) | static_cast<std::uint32_t>(file[at + 1]) << 8 |
           static_cast<std::uint32_t>(file[at + 2]) << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
  }
};

#define QM_TAKE(var, expr)                                       \
  auto var##_read = (expr);                                      \
  if (!var##_read) return std::move(var##_read).take_error();    \
  const auto var = *var##_read

engine::Result<Tone> read_tone(const Reader& r, std::size_t at, std::uint16_t samples) {
  QM_TAKE(first, r.u16(at + 16));
  QM_TAKE(second, r.u16(at + 18));
  QM_TAKE(sample, r.u16(at + 22));
  // These two tests cover the raw reads of b[0] to b[7], b[12] and b[13] below.
  if (auto ok = r.need(at, 8); !ok) return std::move(ok).take_error();
  if (auto ok = r.need(at + 12, 2); !ok) return std::move(ok).take_error();
  // Sample numbers count from 1, so one equal to the count is the last sample.
  if (sample > samples) return fail("a tone plays sample {} of {}", sample, samples);
  const std::uint8_t* b = r.file.data() + at;
  Tone tone{.priority = b[0], .mode = b[1], .volume = b[2], .pan = b[3], .centre = b[4], .fine = b[5],
            .lowest = b[6], .highest = b[7], .bend_down = b[12], .bend_up = b[13], .sample = sample, .envelope = {}, .sustain = {}};
  // The envelope and the direction are taken before the flag is overwritten; the same codes are
  // then worked out with sustain forced each way, giving the tone both variants.
  envelopes::EnvelopeCodes codes = envelopes::codes(first, second);
  tone.envelope = envelopes::envelope(codes);
  tone.sustain.goes_down = codes.sustain_decreasing;
  codes.sustain_decreasing = false;
  tone.sustain.rising = envelopes::envelope(codes).sustain;
  codes.sustain_decreasing = true;
  tone.sustain.falling = envelopes::envelope(codes).sustain;
  return tone;
}

}  // namespace

Sample decode_sample(std::span<const std::uint8_t> data) {
  Sample sample;
  sample.rate = 44100;
  const std::size_t blocks = data.size() / 16;
  std::vector<std::int16_t> values;
  values.reserve(blocks * 28);
  // The two previous outputs feed the next prediction and carry over from block to block, so
  // blocks must be decoded in order.
  int s1 = 0;
  int s2 = 0;
  std::uint32_t loop = 0;
  bool ended = false;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint8_t* block = data.data() + 16 * b;
    int shift = block[0] & 15;
    const int filter = block[0] >> 4;
    std::uint8_t keep = 15;
    // With a shift of 13 to 15 just the nibble's top bit counts: nibbles 8 to 15 give -32768 >> 8
    // = -128, lower ones 0.
    if (shift > 12) {
      shift = 8;
      keep = 8;
    }
    const int k0 = xa::FILTERS[filter][0];
    const int k1 = xa::FILTERS[filter][1];
    for (int i = 0; i < 28; ++i) {
      const unsigned nibble = (block[2 + i / 2] >> (4 * (i & 1))) & keep;
      // Placing the nibble in the top four bits gives it a sign: 15 becomes -4096, and a shift of
      // 4 makes that -256.
      const int d = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> shift;
      // Each product is shifted on its own (arithmetic shifts floor).
      const int out = std::clamp(d + ((s1 * k0) >> 6) + ((s2 * k1) >> 6), -32768, 32767);
      values.push_back(static_cast<std::int16_t>(out));
      s2 = s1;
      s1 = out;
    }
    const std::uint8_t flags = block[1];
    // A later flagged block replaces an earlier one; block 3 sets the loop at value 84.
    if (flags & 4) loop = static_cast<std::uint32_t>(28 * b);
    // The ending block has been decoded in full by now, and its own flags decide whether the
    // sample loops.
    if (flags & 1) {
      ended = true;
      sample.looped = (flags & 2) != 0;
      break;
    }
  }
  if (sample.looped) {
    sample.loop_start = loop;
  } else if (ended && values.size() >= 9) {
    // Two blocks that end without looping give 56 - 9 = 47 values; data that runs out without an
    // end flag keeps them all.
    values.resize(values.size() - 9);
  }
  sample.pcm.resize(values.size() * 2);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(values[i]);
    sample.pcm[2 * i] = static_cast<std::uint8_t>(v);
    sample.pcm[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return sample;
}

engine::Result<Bank> read(std::span<const std::uint8_t> file) {
  if (file.size() < 4 || std::memcmp(file.data(), "pBAV", 4) != 0) return fail("not a sound bank");
  const Reader r{file};
  QM_TAKE(size, r.u32(12));
  QM_TAKE(ps, r.u16(18));
  QM_TAKE(vs, r.u16(22));
  if (vs > MOST_SAMPLES) return fail("{} samples", vs);
  // With 3 tone blocks the lengths start at 2080 + 1536 = 3616 and the sample data at 4128.
  const std::size_t sizes_at = TONES_AT + BLOCK_BYTES * ps;
  QM_TAKE(first_size, r.u16(sizes_at));
  if (first_size != 0) return fail("the first sample length is not 0");

  Bank bank;
  bank.samples.reserve(vs);
  std::uint64_t offset = sizes_at + SIZES_BYTES;
  for (std::uint32_t i = 1; i <= vs; ++i) {
    QM_TAKE(units, r.u16(sizes_at + 2 * i));
    // Lengths are stored in units of 8 bytes: 6 means 48 bytes, or three ADPCM blocks.
    const std::uint64_t bytes = std::uint64_t{units} * 8;
    if (offset + bytes > file.size()) return fail("sample {} runs past the file", i);
    bank.samples.push_back(decode_sample(file.subspan(offset, bytes)));
    offset += bytes;
  }
  // The header's size must match the end of the last sample exactly; the file itself may be
  // longer.
  if (offset != size) return fail("the bank says it is {} bytes, its parts make {}", size, offset);

  // Counts the tone blocks used. They go to programs with tones in program order, so if just
  // programs 0 and 5 have tones, program 5 uses block 1.
  std::uint32_t k = 0;
  bank.programs.resize(128);
  for (std::size_t p = 0; p < 128; ++p) {
    const std::size_t at = PROGRAMS_AT + 16 * p;
    QM_TAKE(count, r.u8(at));
    Program& program = bank.programs[p];
    if (count > 0 && k < ps) {
      // A block holds 16 tones of 32 bytes; a 17th would lie outside this program's block.
      if (count > 16) return fail("program {} has {} tones", p, count);
      for (std::size_t j = 0; j < count; ++j) {
        auto tone = read_tone(r, TONES_AT + BLOCK_BYTES * k + 32 * j, vs);
        if (!tone) return std::move(tone).take_error();
        program.tones.push_back(std::move(*tone));
      }
      ++k;
    }
    if (auto ok = r.need(at, 8); !ok) return std::move(ok).take_error();
    program.volume = file[at + 1];
    program.priority = file[at + 2];
    program.mode = file[at + 3];
    program.pan = file[at + 4];
    program.attribute = static_cast<std::int16_t>(file[at + 6] | file[at + 7] << 8);
  }
  if (k != ps) return fail("{} programs have tones, the bank holds tones for {}", k, ps);
  while (!bank.programs.empty() && bank.programs.back().tones.empty()) bank.programs.pop_back();
  QM_TAKE(volume, r.u8(24));
  QM_TAKE(pan, r.u8(25));
  bank.volume = volume;
  bank.pan = pan;
  return bank;
}

#undef QM_TAKE

std::string record_name(std::string_view disc_name) {
  std::string name(disc_name.substr(0, disc_name.find('.')));
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  for (const auto& [name, row] : disc.files()) {
    // The length test keeps the subtraction from wrapping on names shorter than the extension.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".VAB") != 0) continue;
    auto bytes = extract::file(disc, name);
    if (!bytes) return std::move(bytes).take_error();
    auto bank = read(*bytes);
    if (!bank) return fail("{}: {}", name, bank.error());
    const std::string record = record_name(name);
    disc.source("banks/" + record, name);
    if (auto written = convert::write_record(folder, "banks/" + record, *bank); !written) {
      return fail("banks/{}: {}", record, written.error());
    }
  }
  return {};
}

}  // namespace convert::banks
