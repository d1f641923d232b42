#include "testing/src/road/disc.hpp"

#include <cctype>

#include <fmt/format.h>

#include "convert/src/facts.hpp"
#include "convert/src/font.hpp"
#include "convert/src/maps.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/map_bytes.hpp"
#include "convert/tests/paper_map_bytes.hpp"
#include "convert/tests/sound_maker.hpp"
#include "convert/tests/tables_disc.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/road/letters.hpp"
#include "testing/src/road/walks.hpp"

namespace testing::road {
namespace {

namespace fs = std::filesystem;
namespace maker = convert::maker;
namespace bytes = convert::bytes;
namespace tests = convert::tests;

// The file table's entry of a made row, as the file table step writes it.
game::data::FileEntry entry_of(const maker::DiscFile& f) {
  const std::string extension =
      f.extension < convert::EXTENSIONS.size() ? std::string(convert::EXTENSIONS[f.extension]) : "";
  return {f.folder < convert::FOLDERS.size() ? std::string(convert::FOLDERS[f.folder]) : "?", f.name, extension,
          extension == "TIM" ? "picture" : "file", f.size_field};
}

// The body program: the map kinds, the glyph widths, the voice lines and
// the paper maps, each where its step reads it; everything else zero.
std::vector<std::uint8_t> body_program(const Content& c) {
  bytes::BodyProgram program;
  for (std::size_t k = 0; k < c.kinds.size(); ++k) {
    const Kind& kind = c.kinds[k];
    const std::size_t e = convert::maps::KINDS_AT + 16 * k;
    program.b.u16(e, static_cast<std::uint16_t>(kind.chunk_models));
    program.b.put(e + 2, {0, 0, 0, 0});
    for (std::size_t i = 0; i < kind.tag.size() && i < 4; ++i) program.b.u8(e + 2 + i, static_cast<std::uint8_t>(kind.tag[i]));
    program.b.u8(e + 6, kind.flags);
  }
  std::vector<std::uint8_t> body = tests::paper_maps::Program(program.b.b).bytes;
  // Every glyph of the road's letters is nine units wide; the results page
  // sets its figures right-aligned by ten a digit.
  for (std::size_t i = 0; i < convert::font::GLYPHS; ++i) body[convert::font::WIDTHS_AT + i] = letters::TEXT_ADVANCE;
  std::vector<tests::VoiceLine> lines;
  for (const Line& l : c.lines)
    lines.push_back({.slot = l.slot, .sector = l.sector, .channel = l.channel, .length = l.length, .file = l.file});
  tests::lay_lines(body, lines);
  return body;
}

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

Content content() {
  Content c;
  // The release's places, their names, kinds and which parts each holds,
  // from the converter's own facts of the release: the release's data, which
  // a second copy would only restate. Where each part lies in a place's file
  // is the generator's own (`lay`), not the converter's offsets.
  for (const auto& release : convert::facts::supported().place_facts) c.places.push_back(parts_of(release));
  tables(c);
  casts(c);
  sounds(c);
  screens(c);
  rooms(c);
  map0(c);
  map1(c);
  map2(c);
  map3(c);
  map4(c);
  map5(c);
  map6(c);
  map7(c);
  walks::lay(c);
  return c;
}

Disc make(const fs::path& folder, const Options& options) {
  Content c = content();
  if (options.lines) c.lines = *options.lines;

  // The place files at 1995 + their map number.
  std::vector<convert::maps::facts::PlaceFacts> place_facts;
  for (std::size_t m = 0; m < c.places.size(); ++m) {
    const std::string file = "VIN/" + upper(c.places[m].name) + ".BIN";
    LaidPlace laid = lay(c.places[m], file);
    c.at(1995 + static_cast<std::uint32_t>(m), file_of(file, std::move(laid.bytes)));
    place_facts.push_back(std::move(laid.facts));
  }

  // Every numbered row not given is an empty picture row, named by its number.
  std::vector<maker::DiscFile> rows;
  for (std::uint32_t n = 1; n < NUMBERED_ROWS; ++n) {
    auto given = c.numbered.find(n);
    rows.push_back(given != c.numbered.end() ? std::move(given->second)
                                             : maker::DiscFile{.folder = 8, .name = fmt::format("F{:04}", n), .extension = 0});
  }
  for (auto& f : c.more) rows.push_back(std::move(f));
  if (options.fill) {
    for (std::uint32_t n = 1; n <= rows.size(); ++n) options.fill(n, rows[n - 1]);
  }

  Disc out;
  game::data::GameData& d = c.d;
  d.files = {game::data::FileEntry{"1ST", "BODYPROG", "BIN", "file", 0}};
  for (const maker::DiscFile& f : rows) d.files.push_back(entry_of(f));
  std::uint32_t voice = 0;
  for (std::uint32_t n = 1; n <= rows.size(); ++n) {
    if (maker::path_of(rows[n - 1]) == "XA/VOICE") voice = n;
  }
  // The demo's two files, with the facts that read them.
  std::vector<convert::facts::Table> demo_facts;
  {
    game::records::demos::DemoStart start;
    start.length = 2;
    start.random_seed = 0x1234;
    game::records::demos::DemoPlay play;
    play.frames = {{true, 1u << 14, 0, 0, 0, 0, 0, 11, 2, 7}, {true, 0, 0, 0, 0, 0, 0, 11, 2, 8}};
    const convert::tables_disc::DemoFiles demo = convert::tables_disc::lay_demo(start, play, demo_facts);
    for (const auto& [row, made] : {std::pair{d.tables.demos[0].start, &demo.start}, std::pair{d.tables.demos[0].play, &demo.play}}) {
      rows[row - 1].bytes = *made;
    }
  }

  const convert::tables_disc::Laid laid = convert::tables_disc::lay(d, TABLES_AT);
  const maker::MainProgram tables = convert::tables_disc::holding(laid);
  const maker::MainProgram main{tables.size, [tables, voice](std::vector<std::uint8_t>& bytes,
                                                             const std::vector<std::uint32_t>& sectors) {
                                  tables.fill(bytes, sectors);
                                  tests::lay_streams(bytes, sectors[voice]);
                                }};
  out.made = maker::make_release(folder, std::move(rows), body_program(c), "QUELLMOOR", main);
  convert::tables_disc::tell(out.made, laid);
  out.made.release.tables.insert(out.made.release.tables.end(), demo_facts.begin(), demo_facts.end());
  out.made.release.place_facts = std::move(place_facts);
  out.d = std::move(d);
  auto opened = convert::disc::open(out.made.cue, out.made.release);
  if (auto* refusal = std::get_if<convert::disc::Refusal>(&opened)) {
    out.refusal = refusal->text();
  } else {
    out.disc.emplace(std::move(std::get<convert::Disc>(opened)));
  }
  return out;
}

}  // namespace testing::road
