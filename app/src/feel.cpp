/*
 * Builds a feel from layered text and carries it, step by step, into the records the controllers
 * and the game read. Parsing is forgiving: bad values, unknown keys and unknown names are dropped,
 * and what was there before stays. Names turn into positions in the header's tables, so the order
 * of those tables decides which record a line changes. At run time a running state holds the feel
 * in force; replacing it raises a flag, and the next step spends that flag to rebuild the copied
 * tables. Apart from that, the tables change only when the feel becomes active or stops being so,
 * while the step's record is made afresh each time.
 */
#include "app/src/feel.hpp"

#include <algorithm>
#include <cctype>

#include "engine/core/src/controller_sound.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"

namespace quellmoor_vantorel::feel {
namespace {

// A plain decimal number (a leading "+" allowed) no larger than `most`.
std::optional<std::uint32_t> whole(std::string_view text, std::uint32_t most) {
  // One sign at most is dropped, so "++5" and a lone "+" are both refused.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps the running value small, so a very long row of digits is
    // refused before it could overflow 64 bits.
    if (value > most) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Two limits apply in turn. A number that fits 16 bits is pulled into low..top, but a larger or
// malformed one leaves the slot alone: with a top of 200, "300" stores 200 while "70000" changes
// nothing.
void u16(std::uint16_t& slot, std::string_view text, std::uint16_t low, std::uint16_t top) {
  if (auto v = whole(text, 65535)) slot = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(*v, low, top));
}
// The cut-off here is 255: for a range of 0 to 9, "12" stores 9 and "256" is ignored.
void u8(std::uint8_t& slot, std::string_view text, std::uint8_t low, std::uint8_t top) {
  if (auto v = whole(text, 255)) slot = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(*v, low, top));
}

// The position in the table is itself the stored code, so "gun" in PULLS gives 2. The match is
// exact, capitals included.
template <std::size_t N>
std::optional<std::uint8_t> word(std::string_view text, const std::array<std::string_view, N>& words) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == text) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// A word's position is the code kept in the record, so inserting or reordering words in these
// three tables changes what the codes mean.
constexpr std::array<std::string_view, 2> STYLES = {"classic", "haptic"};
// "off" has to stay first: shape 0 is what the later steps test for a sound without a touch.
constexpr std::array<std::string_view, 6> SHAPES = {"off", "tap", "double-tap", "rising", "falling", "buzz"};
constexpr std::array<std::string_view, 3> PULLS = {"off", "resist", "gun"};

// "none" is a valid answer with tag 0 and turns the colour off. An empty result means an unknown
// word, and the caller then keeps the earlier light.
std::optional<Light> light_of(std::string_view text) {
  if (text == "none") return Light{};
  if (text == "red") return Light{1, {255, 0, 0}};
  if (text == "blue") return Light{1, {0, 64, 255}};
  if (text == "white") return Light{1, {255, 255, 255}};
  if (text == "yellow") return Light{1, {255, 170, 0}};
  return std::nullopt;
}

// The items of a settings text: (key, value) of each comma-separated item
// with at least two words.
std::vector<std::pair<std::string_view, std::string_view>> items_of(std::string_view text) {
  // The pairs are views into the text, which must outlive them. Words after the second are
  // ignored: "left 40 now, right" yields just (left, 40).
  std::vector<std::pair<std::string_view, std::string_view>> items;
  while (true) {
    const auto comma = text.find(',');
    // Without a comma the position is npos and substr takes all that is left, so the last item
    // runs through the same code before the loop ends.
    std::string_view item = text.substr(0, comma);
    std::string_view words[2];
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < 2) {
      const auto begin = item.find_first_not_of(" \t\r\n\f\v", at);
      if (begin == std::string_view::npos) break;
      const auto end = item.find_first_of(" \t\r\n\f\v", begin);
      words[count++] = item.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
      if (end == std::string_view::npos) break;
      at = end;
    }
    if (count == 2) items.emplace_back(words[0], words[1]);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

// Items arrive one at a time and change the part in place, so when a key is repeated the later
// valid value wins.
void set_part(Part& p, std::string_view key, std::string_view value) {
  if (key == "style") {
    if (auto w = word(value, STYLES)) p.style = *w;
  } else if (key == "light") {
    if (auto l = light_of(value)) p.light = *l;
  } else if (key == "strength") {
    u16(p.strength, value, 0, 200);
  } else if (key == "left") {
    u16(p.left, value, 0, 100);
  } else if (key == "right") {
    u16(p.right, value, 0, 100);
  } else if (key == "sharp") {
    u16(p.sharp, value, 0, 100);
  } else if (key == "ring") {
    u16(p.ring, value, 10, 1000);
  } else if (key == "pulse") {
    u16(p.pulse, value, 0, 100);
  }
}

void set_trigger(Trigger& t, std::string_view key, std::string_view value) {
  if (key == "pull") {
    if (auto w = word(value, PULLS)) t.pull = *w;
  } else if (key == "length") {
    u16(t.length, value, 20, 1000);
  } else if (key == "start") {
    u8(t.start, value, 0, 9);
  } else if (key == "give") {
    u8(t.give, value, 1, 9);
  } else if (key == "force") {
    u8(t.force, value, 1, 8);
  } else if (key == "kick") {
    u8(t.kick, value, 0, 8);
  } else if (key == "buzz") {
    // Goes through number rather than u8 because buzz has no upper limit below 255, just a floor
    // of 1.
    number(t.buzz, value);
  }
}

// Speaker and feel are percentages that Steps::after divides by 100, so their top of 200 becomes a
// level of 2.0.
void set_sound(Sound& s, std::string_view key, std::string_view value) {
  if (key == "shape") {
    if (auto w = word(value, SHAPES)) s.shape = *w;
  } else if (key == "speaker") {
    u16(s.speaker, value, 0, 200);
  } else if (key == "feel") {
    u16(s.feel, value, 0, 200);
  } else if (key == "strength") {
    u16(s.strength, value, 0, 200);
  } else if (key == "tone") {
    u16(s.tone, value, 0, 100);
  } else if (key == "length") {
    u16(s.length, value, 20, 1500);
  } else if (key == "left") {
    u16(s.left, value, 0, 100);
  } else if (key == "right") {
    u16(s.right, value, 0, 100);
  }
}

// Gives the position in SOUNDS, which is also the index into Feel::sounds, and not the sound's
// number: "handgun" gives 2, not 1283.
std::optional<std::size_t> sound_index(std::string_view name) {
  for (std::size_t i = 0; i < SOUNDS.size(); ++i) {
    if (SOUNDS[i].name == name) return i;
  }
  return std::nullopt;
}

// Reads a feel text line by line; `named` notes the sounds its lines named.
// The built-in text splits every head at its first space.
void read_text(Feel& feel, std::string_view text, std::vector<bool>* named, bool any_first_word) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The line is consumed before any skip below, so a line that is passed over cannot stall the
    // loop. A last line without a newline empties the text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The remark is cut off before the colon is looked for, so "# left: 5" counts as a line
    // without a colon and is skipped.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view head = engine::setting_values::trim(line.substr(0, colon));
    const std::string_view settings = line.substr(colon + 1);
    // An empty kind stands for a part. "sound handgun: speaker 90" becomes kind sound and name
    // handgun, while "knife: left 50" keeps the whole head as the name.
    std::string_view kind, name = head;
    if (const auto space = head.find(' '); space != std::string_view::npos) {
      const std::string_view first = head.substr(0, space);
      if (any_first_word || first == "trigger" || first == "sound") {
        kind = first;
        name = engine::setting_values::trim(head.substr(space + 1));
      }
    }
    const bool known = Feel::set(feel, kind, name, settings);
    // The second lookup can be dereferenced because set returns true for a sound only after
    // finding the same name.
    if (known && kind == "sound" && named) (*named)[*sound_index(name)] = true;
  }
}

// The step sounds that follow another: (follower, followed).
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> STEP_PAIRS = {{
    {"step-1389", "step-floor-b"},
    {"step-1388", "step-floor-b"},
    {"step-1565", "step-floor-b"},
    {"step-1600", "step-floor-b"},
    {"step-1608", "step-floor-b"},
    {"step-1543", "step-metal"},
    {"step-1557", "step-metal"},
    {"step-1346", "step-metal"},
}};

// The tag shrinks to a yes or no here: any tag other than 1 means no light.
play::feel::Effect effect_of(const Part& p) {
  play::feel::Effect e;
  e.light = p.light.tag == 1;
  e.colour = p.light.rgb;
  e.strength = p.strength;
  e.left = p.left;
  e.right = p.right;
  e.sharp = p.sharp;
  e.ring = p.ring;
  e.pulse = p.pulse;
  e.style = p.style;
  return e;
}

}  // namespace

// Laid over base(), so whatever it leaves out keeps its base value: the arclance trigger stays off
// and the menu sounds keep their touches.
const std::string_view BUILT_IN =
    "handgun: style haptic, strength 120, left 100, right 100, sharp 4, ring 138, light yellow, pulse 100\n"
    "shotgun: style haptic, strength 153, left 24, right 100, sharp 5, ring 150, light yellow, pulse 77\n"
    "rifle: style haptic, strength 140, left 76, right 100, sharp 4, ring 480, light yellow, pulse 100\n"
    "arclance: style haptic, strength 114, left 100, right 100, sharp 0, ring 138, light yellow, pulse 100\n"
    "knife: style haptic, strength 109, left 100, right 100, sharp 44, ring 88, light none, pulse 60\n"
    "sound radio-static: speaker 97, feel 0\n"
    "sound handgun: speaker 100, feel 151\n"
    "sound shotgun: speaker 136, feel 100\n"
    "sound rifle: speaker 200, feel 140\n"
    "sound handgun-reload: speaker 90, feel 91, shape tap, strength 130, tone 61, length 50, left 47, right 100\n"
    "sound handgun-empty: speaker 81, feel 105, shape double-tap, strength 32, tone 64, length 30, left 0, right 100\n"
    "sound shotgun-empty: speaker 113, feel 98, shape tap, strength 100, tone 29, length 105, left 100, right 100\n"
    "sound knife-swing: speaker 60, feel 0, shape falling, strength 50, tone 45, length 108, left 100, right 100\n"
    "sound blade-hit: speaker 80, feel 120\n"
    "trigger handgun: pull resist, start 2, give 3, force 1, kick 2, buzz 55, length 120\n"
    "trigger shotgun: pull resist, start 2, give 5, force 2, kick 4, buzz 40, length 75\n"
    "trigger rifle: pull resist, start 2, give 5, force 4, kick 3, buzz 40, length 75\n";

// "0" stores 1 and "300" is ignored; no upper clamp is needed because whole already refuses
// anything over 255.
void number(std::uint8_t& slot, std::string_view text) {
  if (auto v = whole(text, 255)) slot = static_cast<std::uint8_t>(std::max<std::uint32_t>(*v, 1));
}

Feel Feel::base() {
  // The menu sounds have speaker and feel at 0 but a shape, so Steps::after still gives them a
  // level entry as well as a touch.
  Feel feel;
  (void)set(feel, "sound", "menu-move", "speaker 0, feel 0, shape tap, strength 40, tone 65, length 30, left 100, right 100");
  (void)set(feel, "sound", "menu-confirm",
            "speaker 0, feel 0, shape tap, strength 90, tone 55, length 60, left 100, right 100");
  (void)set(feel, "sound", "menu-cancel",
            "speaker 0, feel 0, shape falling, strength 60, tone 40, length 120, left 100, right 100");
  (void)set(feel, "sound", "game-start",
            "speaker 0, feel 0, shape rising, strength 100, tone 50, length 700, left 100, right 100");
  return feel;
}

// True means that the record was found, not that every item was accepted. Records are changed in
// place, so repeated calls stack and a later one can override a single key.
bool Feel::set(Feel& feel, std::string_view kind, std::string_view name, std::string_view text) {
  if (kind == "trigger") {
    const auto t = word(name, TRIGGERS);
    if (!t) return false;
    for (const auto& [key, value] : items_of(text)) set_trigger(feel.triggers[*t], key, value);
    return true;
  }
  if (kind == "sound") {
    const auto s = sound_index(name);
    if (!s) return false;
    for (const auto& [key, value] : items_of(text)) set_sound(feel.sounds[*s], key, value);
    return true;
  }
  // Keeps an unknown first word, which the built-in text's free splitting lets through as a kind,
  // from being looked up as a part.
  if (!kind.empty()) return false;
  const auto p = word(name, PARTS);
  if (!p) return false;
  for (const auto& [key, value] : items_of(text)) set_part(feel.parts[*p], key, value);
  return true;
}

std::optional<Feel> Feel::from_studio(const std::optional<std::string>& text, const engine::settings::Settings& settings) {
  // Tested before anything is read, so "off" in any mix of capitals wins over the feel file and
  // over every "feel." key.
  if (const auto value = settings.get("feel")) {
    std::string lower(*value);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "off") return std::nullopt;
  }
  // Layers go on from the lowest up: base, then the file or built-in text, then the settings. The
  // step sounds come last so that they copy finished records.
  Feel feel = base();
  std::vector<bool> named(SOUNDS.size(), false);
  if (text) {
    read_text(feel, *text, &named, false);
  } else {
    read_text(feel, BUILT_IN, nullptr, true);
  }
  for (const auto& [key, value] : settings.under("feel.")) {
    const std::string_view rest = std::string_view(key).substr(5);
    std::string_view kind, name = rest;
    for (const std::string_view k : {std::string_view("sound"), std::string_view("trigger")}) {
      // The dot is required: "sound.handgun" is a sound, but a bare "sound" stays a part name and
      // fails the lookup. The size test before it keeps the index in range.
      if (rest.size() > k.size() && rest.starts_with(k) && rest[k.size()] == '.') {
        kind = k;
        name = rest.substr(k.size() + 1);
      }
    }
    if (!set(feel, kind, name, value)) {
      engine::log::line("feel", "{}: no such part of the feel; skipped", name);
      continue;
    }
    if (kind == "sound") named[*sound_index(name)] = true;
  }
  for (const auto& [follower, followed] : STEP_PAIRS) {
    const std::size_t f = *sound_index(follower);
    // The whole record is copied, and only for a follower that was never named. A follower named
    // with a single key, such as speaker, keeps base values for the rest instead of taking them
    // from the followed sound.
    if (!named[f]) feel.sounds[f] = feel.sounds[*sound_index(followed)];
  }
  return feel;
}

std::vector<Touch> Feel::touches_with_sound() const {
  std::vector<Touch> touches;
  for (std::size_t i = 0; i < SOUNDS.size(); ++i) {
    const Sound& s = sounds[i];
    // Speaker and feel levels are not part of a touch; they travel in the level table that
    // Steps::after fills.
    if (s.shape == 0) continue;
    touches.push_back(Touch{SOUNDS[i].number, s.strength, s.tone, s.length, s.left, s.right, s.shape});
  }
  return touches;
}

// ---- the steps ----

std::optional<platform::controllers::feel::State> state_of(const Hand& hand) {
  // The first run's tag doubles as the mark for the whole record, so 255 there drops the second
  // run and the triggers too.
  if (hand.first.light.tag == 255) return std::nullopt;
  namespace c = platform::controllers::feel;
  // An empty slot still carries an index in the Hand; tag 2 is what makes it vanish here.
  const auto effect = [](std::uint8_t index, const Part& p) -> std::optional<c::Effect> {
    if (p.light.tag == 2) return std::nullopt;
    c::Effect e;
    e.id = index;
    e.light = p.light.tag == 1;
    e.red = p.light.rgb[0];
    e.green = p.light.rgb[1];
    e.blue = p.light.rgb[2];
    e.strength = p.strength;
    e.left = p.left;
    e.right = p.right;
    e.sharp = p.sharp;
    e.ring = p.ring;
    e.pulse = p.pulse;
    e.style = p.style;
    return e;
  };
  const auto trigger = [](const Trigger& t) -> std::optional<c::Trigger> {
    if (t.pull == 255) return std::nullopt;
    return c::Trigger{t.length, t.start, t.give, t.force, t.kick, t.buzz, t.pull};
  };
  c::State state;
  state.a = effect(hand.first_index, hand.first);
  state.b = effect(hand.second_index, hand.second);
  state.trigger = trigger(hand.trigger);
  // The kick belongs to the last counted shot, so it can differ from the trigger of the firearm
  // now in hand.
  state.vibration = trigger(hand.kick);
  state.counter = hand.shot_number;
  return state;
}

bool Steps::replace(std::optional<Feel> next) {
  // An equal feel leaves the shot count, the kick and the copied tables untouched.
  if (next == feel) return false;
  // Here next must hold a feel, since two empty values compare equal. Going from one feel to
  // another enters neither branch: the count runs on and the kick keeps the old feel's values
  // until the next shot.
  if (!feel) {
    state = Run::Fresh;
    kick = none_trigger();
    shot_number = 0;
  } else if (!next) {
    state = Run::None;
    kick = none_trigger();
    shot_number = 0;
  }
  feel = std::move(next);
  changed = true;
  return true;
}

void Steps::after(Steps& steps, const game::input::feel::Moment& moment, std::uint8_t small_on, std::uint8_t large,
                  Hand& hand, play::feel::State& copies, game::sound::FeelPairs& levels) {
  hand.small_on = small_on;
  hand.large = large;
  // Taken and reset before the early returns, so one replacement causes one refresh of the tables.
  const bool changed = std::exchange(steps.changed, false);
  const auto clear = [&copies, &levels] {
    levels.clear();
    copies.sound_feels.clear();
    copies.effects.reset();
  };
  if (steps.state == Run::None || !steps.feel) {
    // Marks the record so that state_of returns nothing. The tables are cleared just once, on the
    // step where the feel goes away.
    hand.first.light.tag = 255;
    if (steps.present || changed) {
      steps.present = false;
      clear();
    }
    return;
  }
  const Feel& feel = *steps.feel;
  const std::uint8_t part = moment.last_start;
  // A Fresh state only notes the current total, so shots from before the feel came on are not
  // counted. A jump from 7 to 10 counts as one shot. The limit of 4 works as an index because the
  // first four parts are the firearms in TRIGGERS order.
  if (steps.state == Run::Running && moment.starts != steps.last_shots && part < 4) {
    steps.shot_number += 1;
    steps.kick = feel.triggers[part];
  }
  steps.state = Run::Running;
  steps.last_shots = moment.starts;

  // Indexes past the table share the last part, "other", while the Hand keeps the index as it
  // came.
  const auto index_of = [](std::uint8_t index) { return std::min<std::uint8_t>(index, 24); };
  Hand next;
  next.small_on = small_on;
  next.large = large;
  next.first_index = moment.motor0.present ? moment.motor0.index : part;
  next.second_index = moment.motor1.present ? moment.motor1.index : part;
  if (moment.vibration_on) {
    if (moment.motor0.present) {
      next.first = feel.parts[index_of(moment.motor0.index)];
    } else {
      next.first.light.tag = 2;
    }
    if (moment.motor1.present) {
      next.second = feel.parts[index_of(moment.motor1.index)];
    } else {
      next.second.light.tag = 2;
    }
    // Without a firearm in hand, or with an index outside the trigger table, pull 255 makes
    // state_of leave the trigger out.
    next.trigger = moment.gun.present && moment.gun.index < 4 ? feel.triggers[moment.gun.index] : none_trigger();
    next.kick = steps.kick;
    next.shot_number = steps.shot_number;
  } else {
    // The count and the kick stay in steps and return with the next active moment; this record
    // itself goes out with shot number 0.
    next.first.light.tag = 255;
    next.second.light.tag = 2;
    next.trigger = none_trigger();
    next.kick = none_trigger();
  }
  hand = next;

  const bool live = hand.first.light.tag != 255;
  // Filling the tables is kept to the steps where the feel appears or has been replaced; on other
  // steps they stay as they are.
  if (live != steps.present || changed) {
    steps.present = live;
    if (!live) {
      clear();
      return;
    }
    levels.clear();
    for (std::size_t i = 0; i < SOUNDS.size(); ++i) {
      const Sound& s = feel.sounds[i];
      // A sound with a shape but no levels is still listed, with both levels at 0.
      if (s.speaker == 0 && s.feel == 0 && s.shape == 0) continue;
      // Percentages become factors: a feel of 151 is passed on as 1.51.
      levels.push_back({SOUNDS[i].number, {s.speaker / 100.0f, s.feel / 100.0f}});
    }
    copies.sound_feels.clear();
    for (const Touch& t : feel.touches_with_sound()) {
      copies.sound_feels.push_back(
          {t.sound, engine::controller_sound::touch_entry({t.strength, t.tone, t.length, t.left, t.right, t.shape}, t.sound)});
    }
    std::array<play::feel::Effect, play::feel::FEEL_INDEXES> effects{};
    // Positions match the part table, so FEEL_INDEXES must not exceed the 25 parts.
    for (std::size_t i = 0; i < effects.size(); ++i) effects[i] = effect_of(feel.parts[i]);
    copies.effects = effects;
  }
}

// Call once after each game step: the shot count comes from comparing totals between calls. The
// Hand is rebuilt each time, and what must last lives in steps.
void Steps::after_step(Steps& steps, play::Play& play, platform::controllers::rumble::PadWishes& wishes) {
  const auto& vibration = play.world.vibration;
  Hand hand;
  after(steps, game::input::feel::moment(play.world), vibration.motor0_on ? 1 : 0, vibration.motor1_level, hand,
        play.feel, play.world.sound.requests.feel_pairs);
  wishes.small_on = hand.small_on;
  wishes.large = hand.large;
  wishes.feel = state_of(hand);
}

}  // namespace quellmoor_vantorel::feel
