/*
 * Opens a disc image and answers either a filled Disc or a refusal worded for the player. The path
 * is settled first: a cue sheet is followed to its image, which open_image hands to an Opener. Its
 * phases share the Opener's members and build on each other, from the volume through the proven
 * files and the file table to each row's place on the disc. The first refusal ends the run, so a
 * Disc comes out only when every phase has passed. The other functions answer for an opened Disc's
 * names and sources, and read the stamp.
 */
#include "convert/src/disc.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "convert/src/disc/cue.hpp"
#include "convert/src/disc/iso.hpp"
#include "engine/core/src/crc32.hpp"
#include "engine/core/src/files.hpp"

namespace convert {

std::string_view Row::folder_name() const { return folder < FOLDERS.size() ? FOLDERS[folder] : "?"; }

// A number past the list gives the empty text, which disc_name takes as a file without an
// extension and so writes no dot.
std::string_view Row::extension_name() const { return extension < EXTENSIONS.size() ? EXTENSIONS[extension] : ""; }

std::string Row::disc_name() const {
  const std::string_view ext = extension_name();
  if (ext.empty()) return fmt::format("{}/{}", folder_name(), name);
  return fmt::format("{}/{}.{}", folder_name(), name, ext);
}

// The number beside each name is the row's index in the file table, which also indexes the
// extents. Rows that share a name are each listed.
std::vector<std::pair<std::string, std::uint32_t>> Disc::files() const {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  out.reserve(rows_.size());
  for (std::uint32_t i = 0; i < rows_.size(); ++i) out.emplace_back(rows_[i].disc_name(), i);
  return out;
}

// Where rows share a name this answers the first of them, since place_rows keeps the first entry
// for a name.
std::optional<std::uint32_t> Disc::row_of(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  if (it == by_name_.end()) return std::nullopt;
  return it->second;
}

// Notes which row a record was made from. A name that is not in the table is passed over without
// an error. The list lies behind a pointer, which is how a const Disc can add to it, and the lock
// guards that list alone.
void Disc::source(std::string_view record, std::string_view disc_name) const {
  auto row = row_of(disc_name);
  if (!row) return;
  std::lock_guard lock(sources_->lock);
  sources_->list.emplace_back(std::string(record), *row);
}

// The copy is made while the lock is held, so the caller's list does not change when more sources
// are noted.
std::vector<std::pair<std::string, std::uint32_t>> Disc::sources() const {
  std::lock_guard lock(sources_->lock);
  return sources_->list;
}

void Disc::forget_sources() const {
  std::lock_guard lock(sources_->lock);
  sources_->list.clear();
}

}  // namespace convert

namespace convert::disc {
namespace {

using Kind = Refusal::Kind;

struct KindWords {
  std::string_view name;
  std::string_view title;
  std::string_view sentence;
};

// Looked up by the kind's number, so the entries must stand in the order of Refusal::Kind; a new
// kind needs its entry at the same place.
constexpr std::array<KindWords, 6> KINDS = {{
    {"NotAnImage", "This isn't a disc image the Vantorel can read",
     "Choose the disc image of your Quellmoor game: its .cue file, or the .bin beside it (a copy of the whole disc)."},
    {"Unopened", "The Vantorel could not open the .bin beside this .cue",
     "It isn't there under the name the .cue gives, or the computer didn't let the Vantorel read it. Choose the .bin file "
     "itself."},
    {"Compressed", "This disc image is compressed",
     "The Vantorel reads the .cue and .bin of a disc. Turn this image back into a .bin and .cue, then choose the .cue."},
    {"NotQuellmoor", "This disc image isn't Quellmoor", "It holds another disc. Choose the image of your Quellmoor disc."},
    {"OtherRelease", "This isn't the release of Quellmoor the Vantorel reads",
     "For now the Vantorel is built from the US disc of Quellmoor, version 1.1, and does not know this image."},
    {"Damaged", "This copy of Quellmoor is damaged or incomplete",
     "It is the right disc, but some of its files don't read as they should. Make a fresh copy of your disc and choose "
     "it."},
}};

using Words = Refusal::Words;

// The cases' own title and sentence, by case (none for OfKind).
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> CASES = {{
    {"", ""},
    {"There is no disc image there",
     "No file is at the path chosen: it may have been moved or renamed. Choose the disc image of your Quellmoor game: "
     "its .cue file, or the .bin beside it."},
    {"This is a folder, not a disc image",
     "Choose the disc image inside it: its .cue file, or the .bin beside it."},
    {"This disc image looks incomplete",
     "It ends before the disc it holds does, as a copy cut short does. Copy your disc again, then choose the new "
     "image."},
}};

// A refusal's detail is kept as written: it often begins with the player's
// own path, whose case is part of its name.
Refusal refuse(Kind kind, std::string detail, Words words = Words::OfKind) {
  return Refusal{kind, std::move(detail), words};
}

// The program's own words as a sentence of a detail: a capital first.
std::string sentence(std::string_view text) {
  std::string out(text);
  // Only an ASCII small letter is changed, so text that begins with a digit, a capital or a
  // multibyte character stays as it is.
  if (!out.empty() && out.front() >= 'a' && out.front() <= 'z') out.front() = static_cast<char>(out.front() - 'a' + 'A');
  return out;
}

// Folds ASCII letters only, independent of the locale; the bytes of other characters are left
// alone, so names that differ in the case of an accented letter do not match.
std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The file a cue sheet names in its folder. Sheets made on systems whose
// names ignore case may name it in another case: when no file has the name
// as written, the one file whose name matches it in any case is taken.
std::filesystem::path beside(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path exact = folder / name;
  std::error_code ec;
  // The link itself is looked at, not its target: a broken link with the exact name still counts
  // as that file, and opening it then fails under the name the sheet gives. An error other than
  // "not found" also keeps the exact name.
  if (std::filesystem::symlink_status(exact, ec).type() != std::filesystem::file_type::not_found) return exact;
  // A bare "game.cue" has an empty parent path, which cannot be listed, so the current folder
  // stands in for the listing alone; the answer is still built on the folder as given.
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  std::optional<std::filesystem::path> found;
  std::filesystem::directory_iterator it(where, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (lower(it->path().filename().string()) != lower(name)) continue;
    // Two files match when case is ignored, so neither is picked; the exact name is returned and
    // opening it fails, naming what the sheet asked for.
    if (found) return exact;
    found = folder / it->path().filename();
  }
  return found ? *found : exact;
}

// Whether the bytes begin as common compressed or archive formats do.
bool compressed(std::span<const std::uint8_t> head) {
  static const std::vector<std::vector<std::uint8_t>> marks = {
      {0x1F, 0x8B},                          // deflate stream with a header
      {0x50, 0x4B, 0x03, 0x04},              // archive of deflated members
      {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00},  // LZMA2 container
      {0x42, 0x5A, 0x68},                    // block-sorting compressor
      {0x28, 0xB5, 0x2F, 0xFD},              // zstd frame
      {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C},  // LZMA archive
  };
  for (const auto& mark : marks) {
    // The length is compared first, so a head shorter than a mark is not read past its end.
    if (head.size() >= mark.size() && std::equal(mark.begin(), mark.end(), head.begin())) return true;
  }
  return false;
}

// Reads a field of width bits starting at a bit offset, the lowest bit of the first byte being bit
// 0. For the bytes 34 12 (hex), bit 4 and width 8 give 23 hex: the high half of the first byte,
// then the low half of the second. The caller must have checked that the field lies inside the
// row, as fits does.
std::uint64_t bits_of(std::span<const std::uint8_t> row, std::uint32_t bit, std::uint32_t width) {
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < width; ++i) {
    const std::uint32_t b = bit + i;
    value |= std::uint64_t{(row[b / 8] >> (b % 8)) & 1u} << i;
  }
  return value;
}

bool fits(const facts::Field& field, std::uint64_t row_bits, std::uint32_t most_width) {
  // The start is compared before it is subtracted, so the difference cannot wrap. In a row of 96
  // bits a field of 8 bits at bit 90 fails, as only 6 are left.
  return field.width >= 1 && field.width <= most_width && field.bit <= row_bits && field.width <= row_bits - field.bit;
}

// Neither a dot nor a slash is accepted, so a row's name can form neither ".." nor a path.
bool name_byte(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string_view name_of(Kind kind) { return KINDS[static_cast<std::size_t>(kind)].name; }
std::string_view title_of(Kind kind) { return KINDS[static_cast<std::size_t>(kind)].title; }
std::string_view sentence_of(Kind kind) { return KINDS[static_cast<std::size_t>(kind)].sentence; }

std::string_view Refusal::title() const {
  // A case with words of its own replaces the kind's title, while the kind itself stays as it was
  // for code that looks at it.
  return words == Words::OfKind ? title_of(kind) : CASES[static_cast<std::size_t>(words)].first;
}

std::string_view Refusal::sentence() const {
  return words == Words::OfKind ? sentence_of(kind) : CASES[static_cast<std::size_t>(words)].second;
}

std::string Refusal::text() const { return fmt::format("{} {}", sentence(), detail); }

std::uint32_t crc32(std::span<const std::uint8_t> bytes) { return engine::crc32::of(bytes); }

// Compares a file's size and CRC-32 with those of the proof of that name. A proof that is absent
// or lacks either value is an error, so an unknown file does not pass. If a name stands twice
// among the proofs, the last one counts.
engine::Status check_program(const facts::Release& release, std::string_view name, std::span<const std::uint8_t> bytes) {
  const facts::Proof* proof = nullptr;
  for (const facts::Proof& p : release.proofs) {
    if (p.name == name) proof = &p;
  }
  if (!proof) return engine::Error{facts::missing(fmt::format("the size and CRC-32 of {}", name))};
  if (!proof->size) return engine::Error{facts::missing(fmt::format("the byte size of {}", name))};
  if (!proof->crc32) return engine::Error{facts::missing(fmt::format("the CRC-32 of {}", name))};
  const std::uint32_t crc = crc32(bytes);
  if (bytes.size() != *proof->size || crc != *proof->crc32) {
    return engine::fail("{} is {} bytes with hash {:08x}, not the US version 1.1's {} bytes with hash {:08x}", name,
                        bytes.size(), crc, *proof->size, *proof->crc32);
  }
  return {};
}

engine::Status check_program(const Disc& disc, std::string_view name, std::span<const std::uint8_t> bytes) {
  return check_program(disc.release(), name, bytes);
}

// Gives the two values of the stamp's first "disc=" line: "disc=a1  b2" answers a1 and b2. Spaces
// and tabs in any number part the values. A first disc line with another count of values is an
// error, and no later one is tried.
engine::Result<std::pair<std::string, std::string>> records_of(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / STAMP;
  auto text = engine::files::read_text(path, engine::files::LINES_BOUND);
  if (!text) return std::move(text).take_error();
  for (std::string_view line : stamp_lines(*text)) {
    // On a line shorter than five characters substr gives what there is, which then simply fails
    // to match.
    if (line.substr(0, 5) != "disc=") continue;
    line.remove_prefix(5);
    std::vector<std::string> values;
    std::size_t i = 0;
    while (i < line.size()) {
      if (line[i] == ' ' || line[i] == '\t') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      values.emplace_back(line.substr(i, j - i));
      i = j;
    }
    if (values.size() != 2) return engine::fail("{}: its disc line does not hold two values", path.string());
    return std::pair{values[0], values[1]};
  }
  return engine::fail("{}: no disc line", path.string());
}

// Splits the text into lines trimmed at both ends, so a stamp with CRLF line ends reads the same.
// The lines are views into the caller's text, which must outlive them. Empty lines are kept, but a
// final newline adds none: "a\r\n\n b\n" gives "a", "" and "b".
std::vector<std::string_view> stamp_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  auto blank = [](char c) { return c == '\r' || c == ' ' || c == '\t'; };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may have no newline; npos + 1 would wrap to 0, nothing would be removed and
    // the loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace convert::disc

namespace convert {

// Fills a Disc from an image, or says why the image is refused. Each phase
// answers a refusal or nothing.
struct Opener {
  using Kind = disc::Refusal::Kind;
  using Words = disc::Refusal::Words;
  using Refused = std::optional<disc::Refusal>;
  disc::Image image;
  std::string name;
  // Held by reference, so the caller's facts must outlive the Opener; run copies them for the
  // Disc.
  const facts::Release& release;
  // Set by read_volume; the later phases look files up through it, and its sector count ends the
  // last row where no listed size is known.
  disc::iso::Volume volume{};
  // The root folder's entries, listed once by read_volume and used both to find the main program
  // and to find the table's folders.
  std::vector<disc::iso::Entry> root{};
  disc::iso::Entry main{};
  std::map<std::string, std::vector<std::uint8_t>> proven{};  // the proven files' bytes by name
  // Filled piece by piece by the phases and incomplete until run returns it.
  Disc disc{};

  Opener(disc::Image i, std::string n, const facts::Release& r) : image(std::move(i)), name(std::move(n)), release(r) {}

  disc::Opened run() {
    // The order matters: prove needs the volume and the root, read_table may take its bytes from
    // the files prove has kept, and place_rows needs the finished rows.
    for (Refused (Opener::*phase)() : {&Opener::read_volume, &Opener::prove, &Opener::read_table, &Opener::place_rows}) {
      if (Refused refused = (this->*phase)()) return std::move(*refused);
    }
    // The Disc gets its own copy of the facts, so it does not depend on the reference given to the
    // Opener.
    disc.release_ = std::make_shared<const facts::Release>(release);
    // Moved only now, because each phase still reads from the image.
    disc.image_ = std::move(image);
    return std::move(disc);
  }

  static disc::Refusal refuse(Kind kind, std::string detail, Words words = Words::OfKind) {
    return disc::refuse(kind, std::move(detail), words);
  }
  static std::string sentence(std::string_view text) { return disc::sentence(text); }

  // Raw sectors holding an ISO 9660 volume.
  Refused read_volume() {
    // An ISO 9660 volume is described from sector 16 on, so sectors 0 to 16 must be there before
    // that one can be read.
    if (image.sectors() < 17) {
      return refuse(Kind::NotAnImage, fmt::format("{} is {} bytes, too few for a disc image.", name, image.bytes()));
    }
    std::vector<std::uint8_t> sector(disc::SECTOR);
    if (auto read = image.raw(16, 1, sector); !read) return refuse(Kind::Unopened, read.error() + ".");
    if (!disc::synced(sector)) {
      std::array<std::uint8_t, 6> mark{};
      // Without a raw sector's sync the image may hold bare data sectors: the descriptor would
      // then start at byte 16 * 2048 = 32768 with the byte 1 and "CD001". This only picks the
      // clearer message; both ways refuse. The literal is in two parts because the hex escape
      // would otherwise take in the C, the D and the digits after it.
      if (image.read_at(16 * disc::DATA, mark) && std::memcmp(mark.data(), "\x01" "CD001", 6) == 0) {
        return refuse(Kind::NotAnImage, fmt::format("{} holds 2048-byte sectors, not the raw 2352-byte sectors of a .bin.", name));
      }
      return refuse(Kind::NotAnImage, fmt::format("{} is not made of raw 2352-byte sectors.", name));
    }
    auto read = disc::iso::volume(image);
    if (!read) return refuse(Kind::NotAnImage, fmt::format("{}: {}.", name, read.error()));
    volume = std::move(*read);
    // Fewer sectors than its volume says it has: a copy cut short, whatever
    // disc it holds (told before the facts, which may refuse every disc).
    if (volume.sectors > image.sectors()) {
      // The track starts on a sector of the file: its part sector is the file's.
      const std::uint64_t part = image.bytes() % disc::SECTOR;
      // An image of 2352100 bytes is told as 1000 whole sectors and 100 bytes of one more.
      const std::string more = part == 0 ? std::string() : fmt::format(" and {} bytes of one more", part);
      return refuse(Kind::Damaged,
                    fmt::format("{} holds {} whole sectors{}, its volume {}.", name, image.sectors(), more, volume.sectors),
                    Words::CutShort);
    }
    // Listed only after the length check, so an image cut short is told as such instead of failing
    // here on a folder it no longer holds.
    auto listed = disc::iso::list(image, volume.root, "");
    if (!listed) return refuse(Kind::Damaged, fmt::format("{}: {}.", name, listed.error()));
    root = std::move(*listed);
    return std::nullopt;
  }

  // The game's disc, of the release, whole: its main program and the files
  // the facts prove it by.
  Refused prove() {
    if (!release.main_program) return refuse(Kind::OtherRelease, sentence(facts::missing("the main program's name") + "."));
    const std::string& main_name = *release.main_program;
    const disc::iso::Entry* found_main = nullptr;
    for (const auto& e : root) {
      // A folder with the main program's name does not count as the program.
      if (e.name == main_name && !e.folder) found_main = &e;
    }
    // Looked up before the main program is judged, as it tells two refusals apart: with this file
    // but no main program the disc is another release of the game; with neither it is another
    // disc. An error of the lookup itself means damage, while a missing file is an empty answer.
    auto body = disc::iso::find(image, volume, "1ST/BODYPROG.BIN");
    if (!body) return refuse(Kind::Damaged, fmt::format("{}: {}.", name, body.error()));
    if (!found_main) {
      if (*body) return refuse(Kind::OtherRelease, fmt::format("{} has no {}.", name, main_name));
      return refuse(Kind::NotQuellmoor,
                    fmt::format("{} (volume {:?}) holds no {} and no 1ST/BODYPROG.BIN.", name, volume.id, main_name));
    }
    main = *found_main;

    for (const facts::Proof& proof : release.proofs) {
      std::optional<disc::iso::Entry> entry;
      // The main program was already found in the root, so only the other proofs are looked up by
      // their path.
      if (proof.name == main_name) {
        entry = main;
      } else {
        auto found = disc::iso::find(image, volume, proof.name);
        if (!found) return refuse(Kind::Damaged, fmt::format("{}: {}.", name, found.error()));
        entry = *found;
      }
      if (!entry || entry->folder) return refuse(Kind::Damaged, sentence(fmt::format("the disc has no {}.", proof.name)));
      auto bytes = image.data(entry->sector, entry->size);
      if (!bytes) return refuse(Kind::Damaged, fmt::format("{}: {}.", proof.name, bytes.error()));
      // Both values must be known before the check below, since choosing the kind of its refusal
      // reads the size.
      if (!proof.size) return refuse(Kind::OtherRelease, sentence(facts::missing(fmt::format("the byte size of {}", proof.name)) + "."));
      if (!proof.crc32) return refuse(Kind::OtherRelease, sentence(facts::missing(fmt::format("the CRC-32 of {}", proof.name)) + "."));
      if (auto checked = disc::check_program(release, proof.name, *bytes); !checked) {
        // Another size is another build; the same size with another hash is a damaged copy.
        return refuse(bytes->size() == *proof.size ? Kind::Damaged : Kind::OtherRelease, checked.error() + ".");
      }
      // Kept so that bytes_of need not read the file from the image again.
      proven[proof.name] = std::move(*bytes);
    }
    // The sector count is rounded up: 2049 bytes need (2049 + 2047) / 2048 = 2 sectors. The sum is
    // made in 64 bits because a size near the 32-bit limit would wrap.
    disc.main_ = Extent{main.sector, main.size, static_cast<std::uint32_t>((std::uint64_t{main.size} + disc::DATA - 1) / disc::DATA)};
    // The main program need not be among the proofs; bytes_of then reads it from the disc, and its
    // CRC-32 is recorded either way.
    auto bytes = bytes_of(main_name);
    if (!bytes) return refuse(Kind::Damaged, bytes.error() + ".");
    disc.main_crc32_ = disc::crc32(*bytes);
    return std::nullopt;
  }

  // A file's bytes: a proven one's as read, another's from the disc.
  engine::Result<std::vector<std::uint8_t>> bytes_of(const std::string& path) {
    // Answers a copy, so the kept bytes stay in place for a further call.
    if (auto it = proven.find(path); it != proven.end()) return it->second;
    auto found = disc::iso::find(image, volume, path);
    if (!found) return engine::fail("{}: {}", name, found.error());
    // The lookup can succeed and still find nothing, so the empty answer is tested apart from the
    // error.
    if (!*found || (*found)->folder) return engine::fail("the disc has no {}", path);
    auto read = image.data((*found)->sector, (*found)->size);
    if (!read) return engine::fail("{}: {}", path, read.error());
    return read;
  }

  // The rows of the file table.
  Refused read_table() {
    using disc::bits_of;
    const facts::FileTable& table = release.file_table;
    // These four tests must come before the values are read below; a fact the release lacks
    // refuses the disc instead of being guessed.
    if (!table.file) return refuse(Kind::OtherRelease, sentence(facts::missing("the file that holds the file table") + "."));
    if (!table.offset) return refuse(Kind::OtherRelease, sentence(facts::missing("the file table's offset") + "."));
    if (!table.rows) return refuse(Kind::OtherRelease, sentence(facts::missing("the file table's number of rows") + "."));
    if (!table.layout) return refuse(Kind::OtherRelease, sentence(facts::missing("the layout of the file table's rows") + "."));
    const facts::RowLayout& layout = *table.layout;
    const std::uint64_t row_bits = std::uint64_t{layout.bytes} * 8;
    // Checks the layout once so that the row loop can read bits without further tests. The widest
    // allowed fields, 32, 16, 8 and 8 bits, are those of the Row members they are cast to, so no
    // bits are lost. The name must fit as a whole: in a row of 96 bits, 8 characters of 6 bits
    // from bit 40 take 48 of the 56 left.
    if (layout.bytes == 0 || !disc::fits(layout.sector, row_bits, 32) || !disc::fits(layout.size, row_bits, 16) ||
        !disc::fits(layout.folder, row_bits, 8) || !disc::fits(layout.extension, row_bits, 8) || layout.name_char_bits == 0 ||
        layout.name_char_bits > 8 || layout.name_chars == 0 || layout.name_bit > row_bits ||
        std::uint64_t{layout.name_chars} * layout.name_char_bits > row_bits - layout.name_bit) {
      return refuse(Kind::OtherRelease, sentence(facts::missing("a file-table row layout that fits its rows") + "."));
    }
    auto holder = bytes_of(*table.file);
    if (!holder) return refuse(Kind::Damaged, holder.error() + ".");
    const std::uint64_t table_bytes = std::uint64_t{*table.rows} * layout.bytes;
    // The offset is compared first and then subtracted, so neither step can wrap for a large
    // offset. After this each row's span lies inside the file.
    if (*table.offset > holder->size() || table_bytes > holder->size() - *table.offset) {
      return refuse(Kind::Damaged, fmt::format("{} is {} bytes, too few for a file table of {} rows at byte {}.", *table.file,
                                               holder->size(), *table.rows, *table.offset));
    }
    // Reserved only once the table is known to fit, which keeps the row count within the file's
    // size.
    disc.rows_.reserve(*table.rows);
    for (std::uint32_t i = 0; i < *table.rows; ++i) {
      const auto bytes = std::span(*holder).subspan(*table.offset + std::uint64_t{i} * layout.bytes, layout.bytes);
      Row row;
      row.sector = static_cast<std::uint32_t>(bits_of(bytes, layout.sector.bit, layout.sector.width));
      row.size = static_cast<std::uint16_t>(bits_of(bytes, layout.size.bit, layout.size.width));
      row.folder = static_cast<std::uint8_t>(bits_of(bytes, layout.folder.bit, layout.folder.width));
      row.extension = static_cast<std::uint8_t>(bits_of(bytes, layout.extension.bit, layout.extension.width));
      for (std::uint32_t c = 0; c < layout.name_chars; ++c) {
        const auto value = bits_of(bytes, layout.name_bit + c * layout.name_char_bits, layout.name_char_bits);
        // A zero code ends a name shorter than its field; the codes after it are not looked at.
        if (value == 0) break;
        // The stored code counts from the layout's base: with a base of 32, code 33 becomes 65,
        // the letter A.
        row.name.push_back(static_cast<char>(static_cast<std::uint8_t>(value + layout.name_char_base)));
      }
      // A name that could leave its folder, or hold anything but a file's name, is refused.
      if (row.name.empty() || !std::all_of(row.name.begin(), row.name.end(), [](char c) { return disc::name_byte(static_cast<std::uint8_t>(c)); })) {
        return refuse(Kind::Damaged, sentence(fmt::format("row {} of the file table is named {:?}, not a file's name.", i, row.name)));
      }
      // Rows are added in table order and none is skipped, so a row's index here is its number in
      // the table.
      disc.rows_.push_back(std::move(row));
    }
    return std::nullopt;
  }

  // Where each row's bytes lie. A file of the XA folder runs to the next
  // row's start; the last row, to the end of its file where the file system
  // lists it at the row's sector, else to the volume's end. Another file has
  // the size the file system gives it at the row's sector, or else runs to
  // the next row's start like those. Every row lies inside the image.
  Refused place_rows() {
    // Each folder's files by name and sector, with their sizes.
    std::map<std::uint8_t, std::map<std::pair<std::string, std::uint32_t>, std::uint32_t>> folders;
    for (const Row& row : disc.rows_) {
      // Each folder is listed once, at the first row that uses it. A folder number past the known
      // names gets no listing, and its rows fall back to the next row's start.
      if (row.folder >= FOLDERS.size() || folders.count(row.folder)) continue;
      // The entry is made even if the root has no such folder; it then stays empty and its rows
      // find no size.
      auto& listed = folders[row.folder];
      const std::string folder(FOLDERS[row.folder]);
      for (const auto& e : root) {
        if (e.name != folder || !e.folder) continue;
        auto entries = disc::iso::list(image, e, folder);
        if (!entries) return refuse(Kind::Damaged, fmt::format("{}: {}.", name, entries.error()));
        for (const auto& f : *entries) {
          if (!f.folder) listed.emplace(std::pair{f.name, f.sector}, f.size);
        }
      }
    }
    // One extent for each row, under the same index.
    disc.extents_.resize(disc.rows_.size());
    for (std::uint32_t i = 0; i < disc.rows_.size(); ++i) {
      const Row& row = disc.rows_[i];
      const std::string disc_name = row.disc_name();
      Extent& extent = disc.extents_[i];
      extent.sector = row.sector;
      std::optional<std::uint32_t> size;
      if (auto it = folders.find(row.folder); it != folders.end()) {
        const std::string file = row.extension_name().empty() ? row.name : fmt::format("{}.{}", row.name, row.extension_name());
        // Two rows may share a name; the file system lists the one at its sector.
        if (auto found = it->second.find(std::pair{file, row.sector}); found != it->second.end()) size = found->second;
      }
      const bool last = i + 1 == disc.rows_.size();
      // A listed size is used as it stands, except in the XA folder, where it serves the last row
      // alone because that row has no next one to end it.
      if (size && (row.folder != XA_FOLDER || last)) {
        extent.bytes = *size;
        extent.sectors = static_cast<std::uint32_t>((std::uint64_t{*size} + disc::DATA - 1) / disc::DATA);
      } else {
        const std::uint32_t end = last ? volume.sectors : disc.rows_[i + 1].sector;
        // The table must rise here, or the unsigned subtraction below would wrap. An equal start
        // is accepted and gives an empty extent.
        if (end < row.sector) {
          return refuse(Kind::Damaged, fmt::format("{}: the next row starts at sector {}, before its own {}.", disc_name, end, row.sector));
        }
        extent.sectors = end - row.sector;
        // The true length is unknown here, so whole sectors are counted: from sector 100 to 103
        // that is 3 sectors and 6144 bytes.
        extent.bytes = std::uint64_t{extent.sectors} * disc::DATA;
      }
      // The start is tested first so that the subtraction cannot wrap. An empty extent exactly at
      // the image's end still passes.
      if (row.sector > image.sectors() || extent.sectors > image.sectors() - row.sector) {
        return refuse(Kind::Damaged, fmt::format("{}: sectors {} to {} lie past the image's {}.", disc_name, row.sector,
                                                 std::uint64_t{row.sector} + extent.sectors, image.sectors()));
      }
      // A name already present keeps its first row; a later row of the same name is reached by its
      // number.
      disc.by_name_.try_emplace(disc_name, i);
    }
    return std::nullopt;
  }
};

}  // namespace convert

namespace convert::disc {

// The name serves the refusal texts alone. The Opener lives only for this call, so the facts it
// refers to are needed no longer than that.
Opened open_image(Image image, std::string_view name, const facts::Release& release) {
  return Opener{std::move(image), std::string(name), release}.run();
}

Opened open(const std::filesystem::path& path) { return open(path, facts::supported()); }

Opened open(const std::filesystem::path& path, const facts::Release& release) {
  auto head_of = [](const Image& image) {
    std::array<std::uint8_t, 8> head{};
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(image.bytes(), head.size()));
    // A failed read gives an empty head, which matches no compressed format, so the failure is
    // left to the reads that follow.
    if (!image.read_at(0, std::span(head).first(n))) return std::vector<std::uint8_t>{};
    return std::vector<std::uint8_t>(head.begin(), head.begin() + n);
  };

  // The path the player chose: no file there, or a folder, is told as such
  // (the words for an image the .cue names are the Unopened kind's own).
  std::error_code error;
  // The error is taken in a code, not thrown. A path that cannot be examined for another reason
  // goes on and is refused when it is opened.
  const std::filesystem::file_status chosen = std::filesystem::status(path, error);
  if (chosen.type() == std::filesystem::file_type::not_found) {
    return refuse(Kind::Unopened, fmt::format("{}: {}.", path.string(), std::strerror(ENOENT)), Words::NoFile);
  }
  if (std::filesystem::is_directory(chosen)) {
    return refuse(Kind::NotAnImage, fmt::format("{} is a folder.", path.string()), Words::Folder);
  }

  // A path without the ".cue" extension is taken as the image itself, starting at its first
  // sector.
  std::filesystem::path bin = path;
  std::uint32_t first = 0;
  if (lower(path.extension().string()) == ".cue") {
    auto sheet_image = Image::open(path);
    if (!sheet_image) return refuse(Kind::Unopened, sheet_image.error() + ".");
    // Tested before the size, so that a large compressed file named ".cue" is told as compressed
    // and not as too long.
    if (compressed(head_of(*sheet_image))) return refuse(Kind::Compressed, fmt::format("{} holds compressed data.", path.string()));
    // Bounds the sheet before a buffer of its size is made.
    if (sheet_image->bytes() > cue::MOST_BYTES) {
      return refuse(Kind::NotAnImage, fmt::format("{} is {} bytes, too many for a cue sheet.", path.string(), sheet_image->bytes()));
    }
    std::string text(static_cast<std::size_t>(sheet_image->bytes()), '\0');
    if (auto read = sheet_image->read_at(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())); !read) {
      return refuse(Kind::Unopened, read.error() + ".");
    }
    auto sheet = cue::parse(text);
    if (!sheet) return refuse(Kind::NotAnImage, fmt::format("{}: {}.", path.string(), sheet.error()));
    // The sheet may name only a file in its own folder. Both kinds of slash are refused on every
    // system, as a sheet may have been written on another one.
    if (sheet->file == "." || sheet->file == ".." || sheet->file.find('/') != std::string::npos ||
        sheet->file.find('\\') != std::string::npos) {
      return refuse(Kind::NotAnImage, fmt::format("{}: its FILE {:?} is not a file beside it.", path.string(), sheet->file));
    }
    // The phases read raw 2352-byte sectors, so a first track of another mode is refused here with
    // its mode named.
    if (sheet->mode != "MODE2/2352") {
      return refuse(Kind::NotAnImage, fmt::format("{}: its first track is {}, not MODE2/2352.", path.string(), sheet->mode));
    }
    bin = beside(path.parent_path(), sheet->file);
    // Where the sheet's first track begins in the image, passed on when the image is opened below.
    first = sheet->first_sector;
  }
  auto image = Image::open(bin, first);
  if (!image) return refuse(Kind::Unopened, image.error() + ".");
  // The image is tested apart from the sheet, since a plain sheet can stand beside a compressed
  // image.
  if (compressed(head_of(*image))) return refuse(Kind::Compressed, fmt::format("{} holds compressed data.", bin.string()));
  return open_image(std::move(*image), bin.string(), release);
}

}  // namespace convert::disc
