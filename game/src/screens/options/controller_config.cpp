/*
 * Prepares the pictures of the controller page, moves its selection and changes which pad part
 * serves which action. A compressed list becomes Pictures, whose pieces and part sets run in
 * parallel, and build_atlas packs these into one image with a placement for each; icon_strip
 * separately cuts and recolours small symbols from the button icons. Part sets use one bit per
 * index in PARTS, whereas the controls hold button masks, and parts_of converts from the latter to
 * the former. The selection code works on Controller alone, and give changes the controls
 * completely or not at all.
 */
#include "game/src/screens/options/controller_config.hpp"

#include <algorithm>

#include <zstd.h>

#include "game/src/screens/options.hpp"
#include "game/src/screens/options/brightness_rows.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::options::controller_config {

namespace {

constexpr std::size_t LIST_MOST = std::size_t{1} << 20;  // the decompressed list's limit
constexpr std::uint32_t SHOWN = 11;                    // action rows on the page
constexpr std::uint32_t ACTION_COUNT = ACTIONS.size();

// A little-endian reader over the decompressed list; any read past the end
// marks it short.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  bool short_read = false;
  // Compares with what is left instead of adding n to at, which could overflow; this relies on at
  // never passing the end, so callers advance it only after a successful check. The mark is
  // sticky: after one short read every later check fails and the readers return 0.
  bool has(std::size_t n) {
    if (bytes.size() - at < n) short_read = true;
    return !short_read;
  }
  std::uint32_t u8() { return has(1) ? bytes[at++] : 0; }
  std::uint32_t u16() {
    if (!has(2)) return 0;
    const std::uint32_t v = bytes[at] | std::uint32_t{bytes[at + 1]} << 8;
    at += 2;
    return v;
  }
};

// Actions that may not be left without a button; give refuses a change that would empty one of
// them.
bool required(std::uint32_t action) { return action == 0 || action == 1 || action == 3 || action == 4 || action == 11; }

// The texels (column, row) of the create and options buttons' symbols.
constexpr std::array<std::pair<int, int>, 8> CREATE_SYMBOL = {{{3, 0}, {4, 1}, {5, 2}, {6, 2}, {7, 1}, {8, 0}, {5, 0}, {6, 0}}};
// Three bars, each four texels wide, on rows 0, 2 and 4.
constexpr std::array<std::pair<int, int>, 12> OPTIONS_SYMBOL = {
    {{4, 0}, {5, 0}, {6, 0}, {7, 0}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 4}}};
// The touch pad's pattern, rows 1 … 8 of its cell.
constexpr std::array<std::string_view, 8> PAD_PATTERN = {".##########.", "#hfffffffff#", "#hfffffffff#",
                                                         "#hfffffffff#", "#hfffffffff#", ".#Hhhhhhhh#.",
                                                         "..########..", "..dddddddd.."};

std::uint8_t pad_grey(char c) {
  switch (c) {
    case '#': return 41;
    case 'H': return 173;
    case 'd': return 16;
    case 'f': return 74;
    default: return 132;  // 'h'
  }
}

}  // namespace

// Bit k of the result stands for PARTS[k], whatever bit its button has in the mask. part_set
// numbers its bits the same way, so the two results can be compared.
std::uint16_t parts_of(std::uint32_t mask) {
  std::uint16_t set = 0;
  for (std::size_t k = 0; k < PART_COUNT; ++k) {
    if (mask & PARTS[k].button) set = static_cast<std::uint16_t>(set | 1u << k);
  }
  return set;
}

// The order follows PARTS and is the order in which step offers the parts.
std::vector<std::uint32_t> givable() {
  std::vector<std::uint32_t> list;
  for (std::uint32_t k = 0; k < PART_COUNT; ++k) {
    if (k != LSTICK) list.push_back(k);
  }
  return list;
}

// Without a pick in progress there are just two columns, so either direction flips to the other
// one.
bool step(Controller& page, int direction) {
  if (!page.picking) {
    page.actions_column = !page.actions_column;
    return true;
  }
  const auto list = givable();
  const auto found = std::find(list.begin(), list.end(), page.offered);
  // An offered part missing from the list counts as index 0, so a step of +1 then offers the
  // second entry.
  const auto i = found == list.end() ? 0 : static_cast<int>(found - list.begin());
  const int n = static_cast<int>(list.size());
  // C++ keeps the sign of a negative remainder, so n is added before the second one: from index 0
  // with direction −1 in a list of 12, −1 + 12 gives 11, the last entry.
  page.offered = list[static_cast<std::size_t>(((i + direction) % n + n) % n)];
  return true;
}

void move_action(Controller& page, int move) {
  const auto n = static_cast<std::int64_t>(ACTION_COUNT);
  page.action_row = static_cast<std::uint32_t>(((std::int64_t{page.action_row} + move) % n + n) % n);
  // The window follows the row by the least scroll that keeps it among the SHOWN rows, so
  // first_shown ends between action_row − 10 and action_row. Moving from row 10 to 11 with
  // first_shown 0 makes it 1; wrapping round to row 0 brings it back to 0.
  const std::uint32_t least = page.action_row >= SHOWN - 1 ? page.action_row - (SHOWN - 1) : 0;
  page.first_shown = std::max(std::min(page.first_shown, page.action_row), least);
}

// Splits at "+" and looks each word up by its exact name, so spaces are not trimmed and one
// unknown word fails the whole name. Naming a part twice sets the same bit once.
engine::Result<std::uint16_t> part_set(std::string_view name) {
  std::uint16_t set = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = name.find('+', start);
    const std::string_view word = name.substr(start, plus == std::string_view::npos ? name.npos : plus - start);
    const auto found = std::find_if(PARTS.begin(), PARTS.end(), [&](const PadPart& p) { return p.name == word; });
    if (found == PARTS.end()) return engine::fail("\"{}\" names no part of the pad", word);
    set = static_cast<std::uint16_t>(set | 1u << (found - PARTS.begin()));
    if (plus == std::string_view::npos) return set;
    start = plus + 1;
  }
}

engine::Result<Pictures> make_pictures(std::span<const std::uint8_t> frame) {
  std::vector<std::uint8_t> bytes(LIST_MOST);
  // The buffer's size is the limit: a frame that unpacks to more than LIST_MOST bytes makes zstd
  // report an error instead of growing it.
  const std::size_t size = ZSTD_decompress(bytes.data(), bytes.size(), frame.data(), frame.size());
  if (ZSTD_isError(size)) return engine::fail("the list does not decompress: {}", ZSTD_getErrorName(size));
  bytes.resize(size);
  // The size must exceed 4 because the piece count follows the four-byte mark.
  if (size <= 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "CCP2")) return engine::fail("not a picture list");
  Reader r{bytes, 4};
  const std::uint32_t n = r.u8();
  if (n == 0) return engine::fail("a list without pieces");
  Pictures out;
  for (std::uint32_t i = 0; i < n; ++i) {
    Piece p;
    const std::uint32_t length = r.u8();
    // Breaking out leaves short_read set, and the check after the loop turns that into the error.
    // A header cut off midway also ends up here or at the texel check, so its zeros never become a
    // piece.
    if (!r.has(length)) break;
    p.name.assign(reinterpret_cast<const char*>(bytes.data() + r.at), length);
    r.at += length;
    // The cast restores the sign of an offset: 0xFFF0 becomes −16.
    p.x = static_cast<std::int16_t>(r.u16());
    p.y = static_cast<std::int16_t>(r.u16());
    p.width = static_cast<std::uint16_t>(r.u16());
    p.height = static_cast<std::uint16_t>(r.u16());
    const std::size_t texels = std::size_t{4} * p.width * p.height;
    if (!r.has(texels)) break;
    p.texels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(r.at + texels));
    r.at += texels;
    if (i == 0) {
      // The base goes into its own field and not among the pieces, so pieces[i] and sets[i] keep
      // the same index.
      if (p.name != "base") return engine::fail("the first piece is \"{}\", not \"base\"", p.name);
      out.base = std::move(p);
      continue;
    }
    auto set = part_set(p.name);
    if (!set) return std::move(set).take_error();
    out.sets.push_back(*set);
    out.pieces.push_back(std::move(p));
  }
  if (r.short_read) return engine::fail("a piece runs past the list's end");
  return out;
}

// The base sits at the top left and the pieces stand side by side in one row beneath it. A 200 ×
// 100 base with pieces of 30 × 20 and 40 × 25 gives a 200 × 125 atlas, the second piece at (30,
// 100). Texels not covered stay zero.
Atlas build_atlas(const Pictures& pictures) {
  const Piece& base = pictures.base;
  std::uint32_t row_width = 0, row_height = 0;
  for (const Piece& p : pictures.pieces) {
    row_width += p.width;
    row_height = std::max<std::uint32_t>(row_height, p.height);
  }
  Atlas a;
  a.width = std::max<std::uint32_t>(base.width, row_width);
  a.height = base.height + row_height;
  a.texels.assign(std::size_t{4} * a.width * a.height, 0);
  const auto place = [&](const Piece& p, std::uint32_t ax, std::uint32_t ay, std::uint16_t parts) {
    for (std::uint32_t y = 0; y < p.height; ++y) {
      const auto from = p.texels.begin() + static_cast<std::ptrdiff_t>(std::size_t{4} * y * p.width);
      // Copied row by row, since a row of the atlas is usually longer than a row of the piece.
      std::copy(from, from + 4 * p.width,
                a.texels.begin() + static_cast<std::ptrdiff_t>(4 * ((std::size_t{ay} + y) * a.width + ax)));
    }
    a.placements.push_back({static_cast<std::int32_t>(ax), static_cast<std::int32_t>(ay), p.width, p.height, p.x, p.y,
                            parts});
  };
  // The base must be placed first: it becomes placement 0 with an empty part set, and piece i
  // becomes placement i + 1.
  place(base, 0, 0, 0);
  std::uint32_t x = 0;
  for (std::size_t i = 0; i < pictures.pieces.size(); ++i) {
    place(pictures.pieces[i], x, base.height, pictures.sets[i]);
    x += pictures.pieces[i].width;
  }
  return a;
}

std::vector<std::uint8_t> icon_strip(const engine::assets::Picture& icons) {
  std::vector<std::uint8_t> strip(std::size_t{4} * STRIP_WIDTH * STRIP_HEIGHT, 0);
  const auto texel = [&](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
    const std::uint64_t at = (std::uint64_t{y} * icons.width + x) * 4;
    // Anything outside the icons picture reads as transparent, so a small picture leaves empty
    // cells rather than failing.
    if (x >= icons.width || y >= icons.height || at + 4 > icons.texels.size()) return {0, 0, 0, 0};
    return {icons.texels[at], icons.texels[at + 1], icons.texels[at + 2], icons.texels[at + 3]};
  };
  const auto put = [&](std::uint32_t cell, std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> c) {
    std::copy(c.begin(), c.end(), strip.begin() + static_cast<std::ptrdiff_t>(4 * (y * STRIP_WIDTH + cell * CELL_WIDTH + x)));
  };
  // The icons picture's row of each part's cell (none for create, pad, options).
  constexpr std::array<int, PART_COUNT> ROW = {4, 5, 6, 7, -1, -1, 9, 10, -1, 0, 1, 2, 3};
  for (std::uint32_t k = 0; k < PART_COUNT; ++k) {
    const bool create = k == 4, options = k == 8;
    if (ROW[k] < 0 && !create && !options) continue;
    // Create and options have no cell of their own and borrow the one at row 64, the same as part
    // 0's (16 × 4). Part 5 is skipped above and drawn from PAD_PATTERN at the end.
    const std::uint32_t top = create || options ? 64 : 16 * static_cast<std::uint32_t>(ROW[k]);
    for (std::uint32_t y = 0; y < STRIP_HEIGHT; ++y) {
      for (std::uint32_t x = 0; x < CELL_WIDTH; ++x) {
        auto c = texel(116 + x, top + y);
        // Transparent texels are left alone, so the borrowed button keeps its outline.
        if ((create || options) && c[3] != 0) {
          const auto on = [&](const auto& symbol) {
            return std::find(symbol.begin(), symbol.end(), std::pair{static_cast<int>(x), static_cast<int>(y)}) !=
                   symbol.end();
          };
          const bool symbol = create ? on(CREATE_SYMBOL) : on(OPTIONS_SYMBOL);
          const bool grey = c[0] == c[1] && c[1] == c[2];
          if (symbol) {
            c = {173, 173, 173, c[3]};
          } else if (!grey) {
            // Removes the borrowed cell's colour: a texel of (200, 40, 40) turns to 74 on row 3
            // and to 200 on row 6. Texels that were grey already pass unchanged.
            const std::uint8_t g = y <= 4 ? 74 : c[0];
            c = {g, g, g, c[3]};
          }
        }
        put(k, x, y, c);
      }
    }
  }
  for (std::uint32_t y = 0; y < PAD_PATTERN.size(); ++y) {
    for (std::uint32_t x = 0; x < CELL_WIDTH; ++x) {
      const char c = PAD_PATTERN[y][x];
      if (c == '.') continue;
      const std::uint8_t g = pad_grey(c);
      // The pattern starts one row down in the cell; its "." texels keep the zeros the strip was
      // filled with.
      put(5, x, y + 1, {g, g, g, 128});
    }
  }
  return strip;
}

// Toggles a part on an action. An answer names the required action that would have lost its last
// button, and the controls are then unchanged; nullopt means done, or an index out of range with
// nothing changed.
std::optional<std::uint32_t> give(std::array<std::uint32_t, 14>& controls, std::uint32_t action, std::uint32_t part) {
  if (action >= controls.size() || part >= PART_COUNT) return std::nullopt;
  const std::uint32_t b = PARTS[part].button;
  // All changes go to a copy, so a refusal halfway cannot leave a button taken from one action but
  // not given to the other.
  auto next = controls;
  std::uint32_t& m = next[action];
  if (m & b) {
    m &= ~b;
    if (m == 0 && required(action)) return action;
  } else {
    // Actions 0 and 1 exclude each other only, and those from 3 up exclude one another. Action 2
    // is in neither group and may share its buttons with any action.
    if (action <= 1) {
      std::uint32_t& other = next[1 - action];
      if (other & b) {
        if ((other & ~b) == 0) return 1 - action;
        other &= ~b;
      }
    } else if (action >= 3) {
      for (std::uint32_t j = 3; j < next.size(); ++j) {
        if ((next[j] & b) == 0) continue;
        // If action 4 holds nothing but this button, giving it to action 5 is refused with 4; the
        // other way round, action 5 is not required and is simply left empty.
        if ((next[j] & ~b) == 0 && required(j)) return j;
        next[j] &= ~b;
        // Stopping at the first holder relies on a button having at most one holder among these
        // actions, which this branch keeps up.
        break;
      }
    }
    m |= b;
  }
  controls = next;
  return std::nullopt;
}

// Takes x and y from the canvas's top left and subtracts 160 and 120 for the centred drawing
// calls. The answer is the text's right end, again from the left edge: x = 20, indent = 18 and a
// text 50 wide give 88. The colour, layer and position set in world.text stay in force afterwards.
std::int32_t row(world::World& world, engine::draw2d::Canvas& canvas, Links& links, std::int32_t x, std::int32_t y,
                 std::int32_t indent, std::string_view text, bool highlighted) {
  const auto p = [](std::int32_t px, std::int32_t py) { return Point{static_cast<float>(px), static_cast<float>(py)}; };
  draw_bullet(links, p(x - 159, y - 119), p(x - 159, y - 107), p(x - 147, y - 119), p(x - 147, y - 107), false,
              !highlighted);
  draw_bullet(links, p(x - 160, y - 120), p(x - 160, y - 106), p(x - 146, y - 120), p(x - 146, y - 106), true,
              !highlighted);
  auto& t = world.text;
  t.colour = 7;
  t.x = t.line_start = x + indent - 160;
  t.y = y - 120;
  t.layer = 6;
  text::draw_glyphs(world, canvas, text, 99);
  const std::int32_t end = x + indent + static_cast<std::int32_t>(brightness_rows::width(t.widths, text));
  if (highlighted) draw_highlight(links, x - 160, y - 105, end - 160, y - 105);
  return end;
}

}  // namespace game::screens::options::controller_config
