/*
 * Turns the texts of a carried-item design into checked values: a triangle list, an item name, and
 * placement sections with their keys. The parsers share one path: lines_of cuts the text, words or
 * key and value are split from each line, and number or index_of turns the pieces into values. The
 * mesh and placement parsers stop at the first fault and answer one error text in place of the
 * list, so a caller never gets a half-read one. No state survives a call, but order within a text
 * matters: faces look back at vertices already read, and a key belongs to the last section header
 * above it.
 */
#include "game/src/chars/on_corve/design.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/src/setting_values.hpp"

namespace game::chars::on_corve::design {

using engine::setting_values::trim;

namespace {

constexpr std::string_view BLANKS = " \t\r\n\v\f";


// The file's lines: cut at line feeds, a carriage return before one dropped,
// no extra empty line after a final line feed.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The lines are views into the text, so the text must outlive them. Blank lines are kept, which
  // keeps parse_obj's line numbers true to the file.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool fed = end != std::string_view::npos;
    if (!fed) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (fed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    // Without a line feed, end is the text's size, so start passes it and the loop ends.
    start = end + 1;
  }
  return out;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    i = line.find_first_not_of(BLANKS, i);
    if (i == std::string_view::npos) break;
    std::size_t end = line.find_first_of(BLANKS, i);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

// A decimal index of 1 or more with an optional "+"; larger than any list
// saturates (it then names no vertex).
std::optional<std::uint64_t> index_of(std::string_view t) {
  // One plus only. A minus fails the digit check below, so indices counted back from the end of a
  // list are refused.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    // Up to the limit, v * 10 + 9 still fits in 64 bits; past it v sticks at the maximum however
    // many digits follow, instead of wrapping round to a small index that exists.
    v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Indices count from 1 and the caller subtracts 1, so a 0 would wrap.
  if (v == 0) return std::nullopt;
  return v;
}

// Scaled to unit length when its squared length is above 0. Worked in
// double so that a file's largest floats never square into infinities.
std::array<float, 3> unit(std::array<double, 3> v) {
  const double l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Written as a negation so that a NaN also leaves here. A zero vector comes back as zero rather
  // than divided by zero; (3, 0, 4) goes on and becomes (0.6, 0, 0.8).
  if (!(l2 > 0)) return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  const double l = std::sqrt(l2);
  return {static_cast<float>(v[0] / l), static_cast<float>(v[1] / l), static_cast<float>(v[2] / l)};
}

// A name's position is its bone index, so the order is fixed: "chest" is 1, "hips" 11, "right
// foot" 17. Names must be lowercase, because bone_of lowercases what it compares.
constexpr std::string_view BONE_NAMES[BONES] = {
    "root",       "chest",         "head",         "left shoulder", "left upper arm", "left forearm",
    "left hand",  "right shoulder", "right upper arm", "right forearm", "right hand",  "hips",
    "left thigh", "left shin",     "left foot",    "right thigh",   "right shin",     "right foot"};

}  // namespace

std::string lower(std::string_view t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  // Unsigned, so that bytes of 128 and up pass through as they are instead of counting as negative
  // and below 0x20.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::optional<float> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Only the decimal forms: no "inf", "nan" or hexadecimal.
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return std::nullopt;
  }
  return engine::setting_values::finite_f32(text);
}

Rgb parse_hex(std::string_view text) {
  const std::string_view t = trim(text);
  // The size check keeps every index below within the text.
  if (t.size() != 7 || t[0] != '#') return {};
  std::uint8_t bytes[3] = {};
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = t[static_cast<std::size_t>(1 + 2 * i + k)];
      int d = 0;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return {};
      }
      v = v * 16 + d;
    }
    bytes[i] = static_cast<std::uint8_t>(v);
  }
  // The present bit keeps black apart from no colour: "#000000" gives word 1, a refused text word
  // 0. "#ff8000" gives 255, 128, 0.
  return Rgb::of(bytes[0], bytes[1], bytes[2]);
}

template <std::size_t N>
Read<std::array<float, N>> numbers(std::string_view text, std::string_view key) {
  std::array<float, N> out{};
  std::size_t count = 0;
  std::size_t i = 0;
  bool good = true;
  while (i <= text.size()) {
    std::size_t end = text.find_first_of(" ,\t", i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(i, end - i);
    // Neighbouring separators leave empty pieces, which are skipped: "1, 2,,3" reads as three
    // numbers.
    if (!piece.empty()) {
      const auto n = number(piece);
      // The count is tested before the store, so a surplus number ends the read instead of writing
      // past the array.
      if (!n || count >= N) {
        good = false;
        break;
      }
      out[count++] = *n;
    }
    i = end + 1;
  }
  if (!good || count != N) return fmt::format("{}: {} is not {} numbers", key, quoted(text), N);
  return out;
}

// The template's body is visible only here, so each size used by other sources needs its own line.
template Read<std::array<float, 1>> numbers<1>(std::string_view, std::string_view);
template Read<std::array<float, 3>> numbers<3>(std::string_view, std::string_view);

// Lines with any other first word, comments and groups among them, are skipped. Text without faces
// gives an empty list, not an error.
Read<std::vector<MeshVertex>> parse_obj(std::string_view text) {
  std::vector<std::array<float, 3>> positions, normals;
  std::vector<std::array<float, 2>> places;
  std::vector<MeshVertex> out;
  const auto lines = lines_of(text);
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    const std::string_view line = lines[n - 1];
    const auto words = words_of(line);
    if (words.empty()) continue;
    const std::string_view head = words[0];
    const auto read = [&](std::size_t count, float* into) {
      // Too few words is a fault; extra ones, such as a fourth coordinate, are ignored.
      if (words.size() < count + 1) return false;
      for (std::size_t k = 0; k < count; ++k) {
        const auto v = number(words[k + 1]);
        if (!v) return false;
        into[k] = *v;
      }
      return true;
    };
    const auto bad_line = [&] { return fmt::format("line {}: {}", n, quoted(line)); };
    if (head == "v") {
      std::array<float, 3> p{};
      if (!read(3, p.data())) return bad_line();
      positions.push_back(p);
    } else if (head == "vt") {
      std::array<float, 2> t{};
      if (!read(2, t.data())) return bad_line();
      // Flips v to suit picture rows stored top first: 0.25 becomes 0.75.
      places.push_back({t[0], 1 - t[1]});
    } else if (head == "vn") {
      std::array<float, 3> p{};
      if (!read(3, p.data())) return bad_line();
      normals.push_back(p);
    } else if (head == "f") {
      struct Corner {
        std::array<float, 3> p;
        std::array<float, 2> t;
        std::optional<std::array<float, 3>> n;
      };
      std::vector<Corner> corners;
      for (std::size_t w = 1; w < words.size(); ++w) {
        const std::string_view word = words[w];
        std::optional<std::uint64_t> index[3];
        std::size_t start = 0;
        // Cuts a corner into vertex, picture place and normal. "5//2" leaves the middle one unset.
        // The third piece takes the rest of the word, so in "1/2/3/4" it is "3/4", which index_of
        // refuses.
        for (int piece = 0; piece < 3 && start <= word.size(); ++piece) {
          std::size_t end = piece < 2 ? word.find('/', start) : std::string_view::npos;
          if (end == std::string_view::npos) end = word.size();
          const std::string_view part = word.substr(start, end - start);
          if (!part.empty()) {
            index[piece] = index_of(part);
            if (!index[piece]) return fmt::format("line {}: {}", n, quoted(word));
          }
          if (end == word.size()) break;
          start = end + 1;
        }
        if (!index[0]) return fmt::format("line {}: a corner with no vertex", n);
        // Compared with the vertices read so far, so a face can't name a later one; a saturated
        // index also ends here.
        if (*index[0] > positions.size()) return fmt::format("line {}: no such vertex", n);
        Corner c{positions[*index[0] - 1], {0, 0}, std::nullopt};
        // Only the vertex is compulsory. A place or normal that is left out or beyond its list
        // falls back to (0, 0) or the face's own normal.
        if (index[1] && *index[1] <= places.size()) c.t = places[*index[1] - 1];
        if (index[2] && *index[2] <= normals.size()) c.n = normals[*index[2] - 1];
        corners.push_back(c);
      }
      if (corners.size() < 3) return fmt::format("line {}: a face of fewer than 3 corners", n);
      const auto& p0 = corners[0].p;
      const auto& p1 = corners[1].p;
      const auto& p2 = corners[2].p;
      // Widened before subtracting, since the difference of two large floats can overflow a float.
      const auto d = [](float x, float y) { return static_cast<double>(x) - static_cast<double>(y); };
      const std::array<double, 3> a{d(p1[0], p0[0]), d(p1[1], p0[1]), d(p1[2], p0[2])};
      const std::array<double, 3> b{d(p2[0], p0[0]), d(p2[1], p0[1]), d(p2[2], p0[2])};
      // The cross product of two edges from the first corner, whose direction follows the corner
      // order: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1).
      const auto face = unit({a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]});
      const auto vertex = [&](const Corner& c) {
        const auto& n = c.n ? *c.n : face;
        const auto nm = unit({n[0], n[1], n[2]});
        return MeshVertex{c.t[0], c.t[1], c.p[0], c.p[1], c.p[2], nm[0], nm[1], nm[2]};
      };
      // Fans out from the first corner: a quad becomes corners 0 1 2 and 0 2 3, six vertices in
      // all, keeping the list at three per triangle.
      for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        out.push_back(vertex(corners[0]));
        out.push_back(vertex(corners[k]));
        out.push_back(vertex(corners[k + 1]));
      }
    }
  }
  return out;
}

std::string parse_item(std::string_view text) {
  for (std::string_view line : lines_of(text)) {
    // Without a "#", find answers npos and substr keeps the whole line.
    line = trim(line.substr(0, line.find('#')));
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // The first item line wins: "Item = Radio # spare" gives "Radio".
    if (lower(trim(line.substr(0, eq))) == "item") return std::string(trim(line.substr(eq + 1)));
  }
  return "Item";
}

std::optional<std::uint16_t> bone_of(std::string_view value) {
  if (auto n = engine::setting_values::unsigned_16(value)) {
    if (*n < BONES) return *n;
    // A number out of range is refused here and not tried as a name.
    return std::nullopt;
  }
  const std::string name = lower(value);
  for (std::uint16_t b = 0; b < BONES; ++b) {
    if (name == BONE_NAMES[b]) return b;
  }
  return std::nullopt;
}

Read<std::vector<Placement>> parse_placements(std::string_view text) {
  std::vector<Placement> out;
  for (std::string_view line : lines_of(text)) {
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Starts from the defaults, so a section need only write the keys that differ. Sections of
      // the same name are both kept.
      Placement p;
      p.name = std::string(trim(line.substr(1, line.size() - 2)));
      out.push_back(std::move(p));
      continue;
    }
    // Also guarantees that out.back() below has a section to refer to.
    if (out.empty()) return fmt::format("{} before the first [Placement name]", quoted(line));
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return fmt::format("{}: not key = value", quoted(line));
    const std::string key = lower(trim(line.substr(0, eq)));
    const std::string_view value = trim(line.substr(eq + 1));
    Placement& p = out.back();
    // Answers the error, or nothing once the value is stored; a failed read leaves the field as it
    // was. A key written twice keeps its last value.
    const auto three = [&](std::array<float, 3>& into) -> std::optional<std::string> {
      auto r = numbers<3>(value, key);
      if (auto* e = std::get_if<std::string>(&r)) return *e;
      into = std::get<0>(r);
      return std::nullopt;
    };
    const auto one = [&](float& into) -> std::optional<std::string> {
      auto r = numbers<1>(value, key);
      if (auto* e = std::get_if<std::string>(&r)) return *e;
      into = std::get<0>(r)[0];
      return std::nullopt;
    };
    std::optional<std::string> error;
    if (key == "at") {
      error = three(p.at);
    } else if (key == "turn") {
      error = three(p.turn);
    } else if (key == "hold") {
      error = three(p.hold);
    } else if (key == "size") {
      error = one(p.size);
    } else if (key == "pocket") {
      // Read through a local because pocket is optional: it stays empty unless the key is present
      // and good.
      float v = 0;
      error = one(v);
      if (!error) p.pocket = v;
    } else if (key == "bone") {
      const auto b = bone_of(value);
      if (!b) return fmt::format("bone {}: none such", quoted(value));
      p.bone = *b;
    } else if (key == "holder") {
      const std::string h = lower(value);
      if (h == "case" || h == "leather case") {
        p.holder = false;
      } else if (h == "trousers" || h == "back pocket") {
        p.holder = true;
      } else {
        return fmt::format("holder {}: case or trousers", design::quoted(value));
      }
    } else if (key != "about") {
      // "about" is accepted with its value unread. Any other unknown key fails the whole text, so
      // a misspelt one is reported rather than silently left at its default.
      return fmt::format("{}: not a placement's key", design::quoted(key));
    }
    if (error) return *error;
  }
  return out;
}

}  // namespace game::chars::on_corve::design
