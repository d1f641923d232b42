/*
 * Decodes TIM files into RGBA pictures and writes them as records. A file is taken apart into one
 * or two blocks, each giving the offset of whatever follows it, and the depth in its flags selects
 * how the texel words become colours: through a palette, through a table of all colour words, or
 * byte by byte. The conversion step works through its file list in batches. Within a batch the
 * files are decoded in parallel, their sources noted in order on the calling thread, and the
 * records written in parallel before the next batch begins.
 */
#include "convert/src/pictures.hpp"

#include <bit>
#include <cstring>

#include "convert/src/extract.hpp"
#include "convert/src/spread.hpp"
#include "convert/src/step_records.hpp"

namespace convert::pictures {

using engine::fail;
using engine::named::field;

void Picture::visit(engine::named::Visitor& v) {
  field(v, "width", width);
  field(v, "height", height);
  field(v, "texels", texels);
}

namespace {

// Checks no bounds: the caller must know that the last byte read lies inside the file.
std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The colour rule as one 32-bit texel in memory order R, G, B, A, without
// branches so that the direct-colour loop vectorises.
inline std::uint32_t packed(std::uint16_t word) {
  const std::uint32_t w = word;
  // Repeats the top three bits below the five, so that the full range is reached: 31 gives 248 | 7
  // = 255 and 16 gives 128 | 4 = 132.
  auto widen = [](std::uint32_t v) { return (v << 3) | (v >> 2); };
  // Bit 15 takes 127 off: 255 without it, 128 with it.
  const std::uint32_t alpha = 255u - (w >> 15) * 127u;
  // R is the lowest byte, so copying the value with memcpy puts R first only on a little-endian
  // machine, which the static_assert in from_tim demands for the whole file.
  const std::uint32_t texel = widen(w & 31) | widen((w >> 5) & 31) << 8 | widen((w >> 10) & 31) << 16 | alpha << 24;
  const std::uint32_t keep = 0u - static_cast<std::uint32_t>(w != 0);  // all ones, or none for the word 0
  // Without the mask the word 0 would come out as opaque black.
  return texel & keep;
}

// Every colour word's texel, made once: the direct-colour loop is then one
// look-up a texel.
const std::uint32_t* every_word() {
  // C++ runs this initialiser once even when several decoding threads arrive together; afterwards
  // the table is only read, so they share it without a lock. It takes 256 KiB, and any 16-bit word
  // is a valid index.
  static const std::vector<std::uint32_t> table = [] {
    std::vector<std::uint32_t> t(65536);
    for (std::uint32_t w = 0; w < 65536; ++w) t[w] = packed(static_cast<std::uint16_t>(w));
    return t;
  }();
  return table.data();
}

Picture sized(std::uint32_t width, std::uint32_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  // Multiplied as size_t, because an indexed picture can be 4 x 65535 texels wide and its byte
  // count would overflow 32 bits.
  picture.texels.resize(std::size_t{width} * height * 4);
  return picture;
}

// Indexed texels through one palette already turned into texels: `bits` 4 or
// 8, the lowest bits of a word the leftmost texel.
template <int bits>
void index_into(Picture& picture, std::span<const std::uint16_t> words, std::uint32_t words_wide,
                const std::uint32_t* colours) {
  // For 4 bits this is 4 texels a word and the mask 15, for 8 bits 2 texels and the mask 255. The
  // palette must hold mask + 1 entries, as the look-up is not checked.
  constexpr int per_word = 16 / bits;
  constexpr std::uint16_t mask = (1u << bits) - 1;
  // The output pointer runs on from row to row without being reset, so the picture must be exactly
  // words_wide x per_word texels wide, and the words must fill all of its rows.
  std::uint8_t* out = picture.texels.data();
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const std::uint16_t* row = words.data() + std::size_t{y} * words_wide;
    for (std::uint32_t w = 0; w < words_wide; ++w) {
      std::uint16_t word = row[w];
      for (int k = 0; k < per_word; ++k) {
        // The word 0x4321 gives the colours 1, 2, 3, 4 from left to right.
        std::memcpy(out, &colours[word & mask], 4);
        out += 4;
        word = static_cast<std::uint16_t>(word >> bits);
      }
    }
  }
}

}  // namespace

// The same rule as packed, as separate bytes. The two must be changed together, or single colours
// and decoded pictures would differ.
std::array<std::uint8_t, 4> rgba(std::uint16_t word) {
  if (word == 0) return {0, 0, 0, 0};
  auto widen = [](unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
  return {widen(word & 31), widen((word >> 5) & 31), widen((word >> 10) & 31),
          static_cast<std::uint8_t>((word & 0x8000) ? 128 : 255)};
}

// A block is a head of 12 bytes followed by its words. The head holds the length, itself included,
// at 0, the width in words at 8 and the height at 10; the bytes 4 to 7 are not looked at.
engine::Result<Block> block(std::span<const std::uint8_t> file, std::size_t offset) {
  // The offset is compared first so that the subtraction cannot wrap when it lies past the end.
  if (offset > file.size() || file.size() - offset < 12) {
    return fail("a picture's block at byte {} runs past the file", offset);
  }
  const std::uint32_t length = u32_at(file, offset);
  const std::uint32_t width = u16_at(file, offset + 8);
  const std::uint32_t height = u16_at(file, offset + 10);
  // Computed in 64 bits, as 65535 x 65535 words would overflow 32. A block of 16 x 1 words must
  // say 44 bytes. Passing this test also means the length is at least 12, so taking the head off
  // below cannot wrap.
  if (std::uint64_t{length} != std::uint64_t{width} * height * 2 + 12) {
    return fail("a picture's block of {}x{} words says it is {} bytes", width, height, length);
  }
  // The first test covered only the head; this one covers the words, so the copy loop needs no
  // checks of its own.
  if (file.size() - offset < length) return fail("a picture's block at byte {} runs past the file", offset);
  Block out;
  out.width = width;
  out.height = height;
  out.words.resize((length - 12) / 2);
  const std::uint8_t* from = file.data() + offset + 12;
  for (std::size_t i = 0; i < out.words.size(); ++i) {
    out.words[i] = static_cast<std::uint16_t>(from[2 * i] | (from[2 * i + 1] << 8));
  }
  out.next = offset + length;
  return out;
}

engine::Result<std::vector<Picture>> from_tim(std::span<const std::uint8_t> file) {
  if (file.size() < 4 || u32_at(file, 0) != 0x10) return fail("not a TIM picture");
  // A file too short for its flags reads as flags that no picture has.
  const std::uint32_t flags = file.size() < 8 ? 0xffffffffu : u32_at(file, 4);
  // Bits 0 to 2 are the depth and bit 3 announces a colour table; any higher bit is refused here.
  // Depths 4 to 7 get past this test and end at the last failure of the function.
  if (flags > 15) return fail("a TIM picture's flags are {:#x}", flags);
  const std::uint32_t depth = flags & 7;
  const bool has_table = (flags & 8) != 0;

  Block table;
  std::size_t at = 8;
  if (has_table) {
    auto read = block(file, at);
    if (!read) return std::move(read).take_error();
    table = std::move(*read);
    at = table.next;
  }
  auto texels = block(file, at);
  if (!texels) return std::move(texels).take_error();
  const Block& body = *texels;

  std::vector<Picture> pictures;
  if ((depth == 0 || depth == 1) && has_table) {
    const std::size_t n = depth == 0 ? 16 : 256;
    // Ensures at least one whole palette, so every index a texel can hold has a colour and the
    // result is never an empty list.
    if (table.words.size() < n) return fail("a colour table of {} colours for {}-colour pixels", table.words.size(), n);
    // The table is taken as a plain run of words whatever its shape: 16 x 2 and 32 x 1 words both
    // make two palettes of 16. Words left over after the last whole palette are dropped.
    const std::size_t palettes = table.words.size() / n;
    const std::uint32_t width = body.width * (depth == 0 ? 4 : 2);
    pictures.reserve(palettes);
    std::vector<std::uint32_t> colours(n);
    for (std::size_t k = 0; k < palettes; ++k) {
      // The palette is turned into texels once, so that each pixel afterwards costs only a look-up
      // and a copy.
      for (std::size_t i = 0; i < n; ++i) colours[i] = packed(table.words[k * n + i]);
      Picture picture = sized(width, body.height);
      if (depth == 0) {
        index_into<4>(picture, body.words, body.width, colours.data());
      } else {
        index_into<8>(picture, body.words, body.width, colours.data());
      }
      pictures.push_back(std::move(picture));
    }
    return pictures;
  }
  if (depth == 2 && !has_table) {
    Picture picture = sized(body.width, body.height);
    const std::uint32_t* every = every_word();
    std::uint8_t* out = picture.texels.data();
    for (std::size_t i = 0; i < body.words.size(); ++i) std::memcpy(out + 4 * i, &every[body.words[i]], 4);
    pictures.push_back(std::move(picture));
    return pictures;
  }
  if (depth == 3 && !has_table) {
    // Rows of 2 x width bytes, three bytes a texel; the bytes of a row past
    // the last whole texel are dropped. A block of width 0 (or 1) gives a
    // picture of width 0, as the indexed depths do.
    const std::uint32_t row_bytes = body.width * 2;
    // A width of 5 words is 10 bytes: 3 texels, with one byte dropped.
    const std::uint32_t width = row_bytes / 3;
    Picture picture = sized(width, body.height);
    std::uint8_t* out = picture.texels.data();
    // The words in memory are the file's bytes in order on a little-endian
    // machine.
    static_assert(std::endian::native == std::endian::little);
    for (std::uint32_t y = 0; y < body.height; ++y) {
      // Each row starts again from its own first word, which is what skips the dropped bytes;
      // running on would shift every following row.
      const auto* row = reinterpret_cast<const std::uint8_t*>(body.words.data() + std::size_t{y} * body.width);
      for (std::uint32_t x = 0; x < width; ++x) {
        out[0] = row[3 * x];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x + 2];
        // Three-byte colours have no transparent value: black stays opaque here, unlike the word 0
        // at the other depths.
        out[3] = 255;
        out += 4;
      }
    }
    pictures.push_back(std::move(picture));
    return pictures;
  }
  // Reached by an indexed depth without a table, by depth 2 or 3 with one, and by any depth above
  // 3.
  return fail("a TIM picture of depth {} with{} a colour table", depth, has_table ? "" : "out");
}

engine::Result<Words> tim_words(std::span<const std::uint8_t> file) {
  if (file.size() < 8) return fail("not a TIM picture");
  std::size_t at = 8;
  // The table flag lies in the lowest byte of the little-endian flags, so one byte is enough to
  // test it.
  if (file[4] & 8) {
    auto table = block(file, at);
    if (!table) return std::move(table).take_error();
    // The table is read only to learn where the texel block begins, but a malformed table still
    // fails the call.
    at = table->next;
  }
  auto body = block(file, at);
  if (!body) return std::move(body).take_error();
  return Words{body->width, std::move(body->words)};
}

engine::Result<Colours> tim_colours(std::span<const std::uint8_t> file) {
  if (file.size() < 8) return fail("not a TIM picture");
  if (!(file[4] & 8)) return fail("a TIM picture without a colour table");
  // Only the magic and the flags come before the table, so it always begins at byte 8. The texel
  // block is not read.
  auto table = block(file, 8);
  if (!table) return std::move(table).take_error();
  return Colours{std::move(table->words), table->width, table->height};
}

Picture through_palette(std::uint32_t width, std::span<const std::uint16_t> words,
                        const std::array<std::uint16_t, 16>& palette) {
  // Keeps the division by the width below from dividing by zero.
  if (width == 0) return Picture{};
  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = packed(palette[i]);
  // Words that do not fill a last row are left out: 7 words at width 2 give a picture of 8 x 3
  // texels.
  Picture picture = sized(width * 4, static_cast<std::uint32_t>(words.size() / width));
  index_into<4>(picture, words, width, colours);
  return picture;
}

std::string record_name(std::string_view disc_name, std::uint32_t number) {
  // Without a '.' find gives npos, and substr then takes the whole name.
  std::string name(disc_name.substr(0, disc_name.find('.')));
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  // The first palette is number 0 and keeps the bare name, so the second one ends in ".1".
  if (number > 0) return fmt::format("{}.{}", name, number);
  return name;
}

// The order here is the order of conversion, and so decides which failure is reported first and
// how the sources are noted. Names must differ before their first '.', as record_name drops the
// rest and two alike would share a record. The views point at string literals, so they can be
// passed on without copying.
const std::array<std::vector<std::string_view>, 8> SETS = {{
    {"1ST/2ZANKO_E.TIM", "1ST/FONT16.TIM", "1ST/TORVAN.TIM", "1ST/TORVAN2.TIM", "TIM/OPTION.TIM",
     "TIM/OPTION2.TIM", "TIM/OP_BRT_E.TIM", "TIM/TITLE_E.TIM"},
    {"TIM/SAVELOAD.TIM"},
    {"ITEM/HEROPIC2.TIM", "TIM/LION.TIM", "TIM/KIKORI.TIM", "TIM/KAKASHI.TIM", "TIM/LAST_A.TIM", "TIM/LAST_B.TIM",
     "TIM/LAST_C.TIM", "TIM/LAST_D.TIM", "TIM/LAST_E.TIM", "TIM/K_BREVIN.TIM", "TIM/MOTEL.TIM", "TIM/ANTIQUE.TIM",
     "TIM/KEY_OF_2.TIM", "TIM/TOSCHOOL.TIM", "TIM/STKENNEL.TIM", "TIM/RECEIPT.TIM"},
    {"TIM/MP_0TOWN.TIM", "TIM/MP_BSTLN.TIM", "TIM/MP_DRN1F.TIM", "TIM/MP_DRN2F.TIM", "TIM/MP_DRNBK.TIM",
     "TIM/MP_HSP1F.TIM", "TIM/MP_HSP2F.TIM", "TIM/MP_HSP3F.TIM", "TIM/MP_HSPBF.TIM", "TIM/MP_RSORT.TIM",
     "TIM/MP_SCL1F.TIM", "TIM/MP_SCL2F.TIM", "TIM/MP_SCLBF.TIM", "TIM/MP_SCLRF.TIM", "TIM/MR_0TOWN.TIM",
     "TIM/MR_BSTLN.TIM", "TIM/MR_DRN.TIM", "TIM/MR_HSP.TIM", "TIM/MR_SCL.TIM"},
    {"TIM/TIPS_E01.TIM", "TIM/TIPS_E02.TIM", "TIM/TIPS_E03.TIM", "TIM/TIPS_E04.TIM", "TIM/TIPS_E05.TIM",
     "TIM/TIPS_E06.TIM", "TIM/TIPS_E07.TIM", "TIM/TIPS_E08.TIM", "TIM/TIPS_E09.TIM", "TIM/TIPS_E10.TIM",
     "TIM/TIPS_E11.TIM", "TIM/TIPS_E12.TIM", "TIM/TIPS_E13.TIM", "TIM/TIPS_E14.TIM", "TIM/TIPS_E15.TIM"},
    {},
    {"TIM/FONT24.TIM"},
    {
    "TIM/SKETCHBK.TIM", "TIM/INKENNEL.TIM", "TIM/KEYMAP.TIM", "TIM/DOOR_ABC.TIM", "TIM/DOOR_ABX.TIM",
    "TIM/DOOR_AXC.TIM", "TIM/DOOR_AXX.TIM", "TIM/DOOR_XBC.TIM", "TIM/DOOR_XBX.TIM", "TIM/DOOR_XXC.TIM",
    "TIM/DOOR_XXX.TIM", "TIM/DRAINKEY.TIM", "TIM/DORPANEL.TIM", "TIM/BICITEM.TIM", "TIM/MOTELKEY.TIM",
    "TIM/DIARYMTL.TIM", "TIM/NEWSP2.TIM", "TIM/DIARYINR.TIM", "TIM/PICT_INR.TIM", "TIM/MEMO_INR.TIM",
    "TIM/3X3HINT1.TIM", "TIM/3X3HINT2.TIM", "TIM/3X3PICT1.TIM", "TIM/3X3PICT2.TIM", "TIM/3X3DOR.TIM",
    "TIM/HS_PANEL.TIM", "TIM/ABUSEDSK.TIM", "TIM/ALERTDOR.TIM", "TIM/BIRDCAGE.TIM", "TIM/CAGEEMPT.TIM",
    "TIM/CLOCKKEY.TIM", "TIM/ELCWIRE1.TIM", "TIM/BRINNE.TIM", "TIM/CHAINRF1.TIM", "TIM/CHAINRF2.TIM",
    "TIM/ELCWIRE0.TIM", "TIM/ELCWIRE2.TIM", "TIM/JELYBEAN.TIM", "TIM/LASTDOOR.TIM", "TIM/TEYLVTR.TIM",
    "TIM/TEYDIARY.TIM", "TIM/LITHGRPH.TIM", "TIM/LITHGR_3.TIM", "TIM/NEWSP3.TIM", "TIM/PLANTBK.TIM",
    "TIM/WATERTAP.TIM", "TIM/HS_0.TIM", "TIM/HS_1.TIM", "TIM/HS_10.TIM", "TIM/HS_3.TIM", "TIM/HS_6.TIM",
    "TIM/HS_7.TIM", "TIM/HS_9.TIM", "TIM/UFO1.TIM", "TIM/UFO2.TIM", "TIM/UFO3.TIM", "TIM/UFO4.TIM",
    "TIM/UFO5.TIM", "TIM/UFO6.TIM", "TIM/UFO7.TIM", "TIM/COLORS.TIM", "TIM/PLATECLR.TIM", "TIM/LITHGR_2.TIM",
    "TIM/TEYLVTR2.TIM", "TIM/IVIES.TIM", "TIM/ELEVATOR.TIM", "TIM/ELEVAT_2.TIM", "TIM/ELEVAT_3.TIM",
    "TIM/ELEVAT_4.TIM", "TIM/SHATVIAL.TIM", "TIM/NEWSP1.TIM", "TIM/CLOCK.TIM", "TIM/CLOCK12.TIM",
    "TIM/CLOCK5.TIM", "TIM/GOLD1.TIM", "TIM/GOLD2.TIM", "TIM/SILVER1.TIM", "TIM/SILVER2.TIM", "TIM/PAPER1.TIM",
    "TIM/PAPER2.TIM", "TIM/PAPER3.TIM", "TIM/RECEPPIC.TIM", "TIM/USCBOOK.TIM", "TIM/RSCBOOK.TIM",
    "TIM/HAND.TIM", "TIM/SCORE.TIM", "TIM/PIANO1.TIM", "TIM/PIANO2.TIM", "TIM/LOCKER0.TIM", "TIM/RECEPDR1.TIM",
    "TIM/RECEPDR2.TIM", "TIM/LVTRYMSG.TIM", "TIM/HOLEKEY0.TIM", "TIM/HOLEKEY1.TIM", "TIM/BALLHOLE.TIM",
    "TIM/BALLHOL1.TIM", "TIM/LMONSTER.TIM", "TIM/LIBRBOOK.TIM", "TIM/LOCKER1.TIM", "TIM/PLCSMEMO.TIM",
    "TIM/PLCSBORD.TIM", "TIM/CLOCKATQ.TIM",
    },
}};

namespace {

// Reads and decodes one disc picture; decoding failures name the file.
engine::Result<std::vector<Picture>> decoded(const Disc& disc, std::string_view name) {
  auto bytes = extract::file(disc, name);
  if (!bytes) return std::move(bytes).take_error();
  auto pictures = from_tim(*bytes);
  if (!pictures) return fail("{}: {}", name, pictures.error());
  return pictures;
}

// One file of the step and what it decoded to.
struct File {
  std::string_view name;
  bool first_only = false;  // only its first palette is kept
  // Filled by the one job that decodes this file and emptied once its batch is written.
  std::vector<Picture> pictures{};
};

}  // namespace

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  return convert(disc, folder, spread::machine());
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder, unsigned threads) {
  std::vector<File> files;
  for (const auto& set : SETS) {
    for (std::string_view name : set) files.push_back({name});
  }
  for (std::string_view name : FIRST_PALETTE_ONLY) files.push_back({name, true});
  // Writing is most of the time (each record is synced), so files go in
  // batches: decoded side by side, then written side by side. A batch ends
  // at BATCH_BYTES of files, which bounds the decoded pictures held at once.
  constexpr std::uint64_t BATCH_BYTES = 8u << 20;
  std::vector<engine::Status> statuses;
  for (std::size_t from = 0, to = 0; from < files.size(); from = to) {
    std::uint64_t bytes = 0;
    // The first condition lets a batch take at least one file, however large, so the outer loop
    // always moves on. The size is tested before a file is added, so a batch can pass the limit by
    // its last file: of three files of 5 MiB the first two go together.
    for (to = from; to < files.size() && (to == from || bytes < BATCH_BYTES); ++to) {
      // A name without a row on the disc counts as no bytes and is left to the decoding pass.
      if (auto row = disc.row_of(files[to].name)) bytes += disc.extent(*row).bytes;
    }
    const std::span<File> some = std::span(files).subspan(from, to - from);
    // Each job touches only its own element of the batch, so no lock is needed. The result is used
    // as the number of files ahead of the first failure, or the batch's size when there was none.
    const std::size_t bad = spread::each(
        some.size(), threads,
        [&](std::size_t i) -> engine::Status {
          auto pictures = decoded(disc, some[i].name);
          if (!pictures) return std::move(pictures).take_error();
          // A file that decodes gives at least one picture.
          if (some[i].first_only) pictures->resize(1);
          some[i].pictures = std::move(*pictures);
          return {};
        },
        statuses);
    // Taken out now because the writing pass is handed the same vector of statuses.
    engine::Status decoding = bad < some.size() ? std::move(statuses[bad]) : engine::Status{};
    // The files before a failing one are written, their sources noted in order.
    struct Record {
      std::string path;
      // Points into the batch's files, whose picture lists must not change until writing is done.
      Picture* picture;
    };
    std::vector<Record> records;
    for (std::size_t i = 0; i < bad; ++i) {
      for (std::uint32_t k = 0; k < some[i].pictures.size(); ++k) {
        records.push_back({"pictures/" + record_name(some[i].name, k), &some[i].pictures[k]});
        // Noted in this plain loop and not in the writing jobs, so the order does not depend on
        // how the threads run.
        disc.source(records.back().path, some[i].name);
      }
    }
    const std::size_t unwritten = spread::each(
        records.size(), threads,
        [&](std::size_t i) -> engine::Status {
          auto written = convert::write_record(folder, records[i].path, *records[i].picture);
          if (!written) return fail("{}: {}", records[i].path, written.error());
          return {};
        },
        statuses);
    // A failed write is answered before a decoding failure, because the records belong to files
    // ahead of the one that did not decode.
    if (unwritten < records.size()) return std::move(statuses[unwritten]);
    if (!decoding) return decoding;
    // Frees the pixels before the next batch is decoded; otherwise the pictures of all batches
    // would stay in memory until the end.
    for (File& f : some) f.pictures = {};
  }
  return {};
}

}  // namespace convert::pictures
