/*
 * Runs the inventory screen as a step machine on world.steps[0], moved on by one call of update
 * per step. Step 1 turns the ring and takes input; run_command then picks a numbered step (5 to 9
 * for weapons, reloads and healing, 11 to 16 for item use, refusals and look pictures), which goes
 * back to 1 or on to leaving. Those steps share Screen::scroll as their counter, and save.items,
 * world.held and the ring places must stay in agreement across them. Before an opening, prepare
 * writes the held weapon's counts into the save, and drawing comes last in update.
 */
#include "game/src/screens/inventory/flow.hpp"

#include <algorithm>
#include <cmath>

#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/corve/weapon.hpp"
#include "game/src/events.hpp"
#include "game/src/frame.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/items/held.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map.hpp"
#include "game/src/play/play_states.hpp"
#include "game/src/screens/inventory/draw.hpp"
#include "game/src/screens/logos.hpp"
#include "game/src/screens/paper_map.hpp"
#include "game/src/screens/results.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::inventory::flow {

namespace {

using world::World;

constexpr std::uint32_t BACKGROUND_FILE = 1485, OPTIONS_PICTURE = 1919;
constexpr std::int32_t FULL = corve::FULL_HEALTH;

// The look pictures by item.
constexpr std::pair<std::uint8_t, std::uint32_t> LOOKS[] = {
    {66, 1881}, {67, 1871}, {68, 1868}, {70, 1870}, {71, 1872}, {76, 1796}, {78, 1874}, {79, 1875},
    {80, 1876}, {81, 1877}, {82, 1878}, {83, 1981}, {84, 1947}, {112, 1894}, {113, 1933},
};

// Item 163 lies in the gun range but counts as a hand weapon, so both tests name it. Ammunition
// sits 32 above its gun: gun 162 takes 194. The reload and equip code relies on that distance.
bool hand_weapon(std::uint32_t item) { return (item >= 128 && item < 160) || item == 163; }
bool gun(std::uint32_t item) { return item >= 160 && item < 192 && item != 163; }
bool ammunition(std::uint32_t item) { return item >= 192 && item < 224; }

std::int32_t n_of(const World& w) { return w.save.slots_used; }

// The negative test comes before the cast, because -1 is the usual "no slot" here and would turn
// into a huge index.
bool inside(std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < game::saves::record::ITEM_SLOTS; }

// Gives a pointer for writing into the save, or null for an index outside the slots, so the result
// of find_item can be passed straight in and tested once. For reading, slot() returns a copy
// instead.
game::saves::record::ItemSlot* at(World& w, std::int32_t i) {
  return inside(i) ? &w.save.items[static_cast<std::size_t>(i)] : nullptr;
}

// The pad's words for the screen: directions from the d-pad while the stick rests.
struct Pad {
  std::uint32_t pressed = 0, repeat = 0, held = 0;
  std::uint32_t up = input::GO_UP, right = input::GO_RIGHT, down = input::GO_DOWN, left = input::GO_LEFT;
};

// Past half deflection on either axis, the four direction masks switch from the d-pad to the
// stick, so the d-pad is ignored until the stick rests. Without a pad the button words stay 0 and
// no test in menu can succeed.
Pad pad_of(const World& w) {
  Pad p;
  if (w.pads.empty()) return p;
  const auto& s = w.pads[0];
  p.pressed = s.pressed;
  p.repeat = s.repeat;
  p.held = s.held;
  if (std::fabs(s.left_x) > 0.5f || std::fabs(s.left_y) > 0.5f) {
    p.up = input::LEFT_STICK_UP;
    p.right = input::LEFT_STICK_RIGHT;
    p.down = input::LEFT_STICK_DOWN;
    p.left = input::LEFT_STICK_LEFT;
  }
  return p;
}

// Changes the selection and restarts the highlight count. menu ignores most ring input until that
// count passes 7, and frame[1] keeps the old selection until then, so the glide has a place to
// start from.
void select(Screen& s, std::int32_t selection) {
  s.selection = selection;
  s.frame[0] = 1;
}

// The shrink or growth of the ring places that show a slot.
void scale_places(Screen& s, std::int32_t slot, std::int32_t scale) {
  // With fewer than seven used slots the same slot shows in several places, so the loop goes on
  // after a match.
  for (std::size_t i = 0; i < 7; ++i) {
    if (s.ring[i].slot == slot) s.ring[i].scale = scale;
  }
}

// Leaves a hole: the slots behind don't move up and slots_used stays as it is. The slot's command
// set is stale until set_commands runs.
void empty_slot(World& w, std::int32_t i) {
  if (auto* slot = at(w, i)) {
    slot->item = game::saves::record::EMPTY_ITEM;
    slot->count = 0;
  }
}

// The end of an equip or unequip.
void weapon_settled(World& w) {
  // save.equipped_weapon must already hold its new value, since set_commands compares each item
  // with it to offer equip or unequip.
  Screen& s = w.inventory;
  s.selection = 0;
  w.steps[0] = 1;
  set_commands(w);
  combat::weapons::motor_as_at_start(w);
  combat::WorldSound sound(w);
  combat::weapons::stop_weapon_sounds(w, &sound);
}

// The packed slot (among the first `slots_used`) holding `item`: the first or the last.
std::int32_t find_item(const World& w, std::uint32_t item, bool last) {
  // A result of -1 means not found; at() turns it into null.
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < n_of(w) && inside(i); ++i) {
    if (w.save.items[static_cast<std::size_t>(i)].item != item) continue;
    found = i;
    if (!last) break;
  }
  return found;
}

// Starts the fade and names the step that waits for it. The menu goes to steps 18 and 19 without
// this function, so on those two ways out no equip call is made here.
void leave(World& w, StepIo& io, std::int32_t step) {
  w.fade.status = fade::OUT;
  corve::sounds::WorldSinks sinks(w);
  corve::weapon::equip(w, sinks, io.loads);
  w.steps[0] = step;
}

// Takes the emptied ammunition slot away over the nine steps of a reload:
// the chosen slot, or the one after `before` when the ammunition came from it.
void reload_tail(World& w, std::int32_t selected, std::int32_t before) {
  Screen& s = w.inventory;
  // The count comes from update and starts at 1, so the place shrinks from 3584 at step 1 to 0 at
  // step 8. The slot is emptied at step 9, once nothing of it is left to see.
  const std::int32_t count = s.scroll;
  const SlotView chosen = slot(w, selected);
  std::int32_t going = -1;
  if (ammunition(chosen.item) && chosen.count == 0) {
    going = selected;
  } else if (s.ammo_slot >= 0 && slot(w, before + 1).count == 0) {
    going = before + 1;
  }
  if (going >= 0) scale_places(s, going, 4096 - 512 * std::min(count, 8));
  if (count >= 9) {
    if (going >= 0) {
      empty_slot(w, going);
      set_commands(w);
    }
    s.selection = 0;
    w.steps[0] = 1;
  }
}

void reload_held(World& w) {
  Screen& s = w.inventory;
  auto& held = w.held;
  // The rounds move once, on the first step; the other eight only run the shrink. held.count is
  // what the gun holds and held.loaded is the spare ammunition. With a magazine of 10, a count of
  // 4 and 3 spare, 3 rounds move, leaving 7 and 0. Both numbers are then copied to their save
  // slots.
  if (s.scroll == 1) {
    const std::int32_t size = w.data->magazine(held.weapon);
    const std::int32_t missing = std::max(0, size - held.count);
    const std::int32_t moved = std::min<std::int32_t>(missing, held.loaded);
    held.count = static_cast<std::uint8_t>(held.count + moved);
    held.loaded = static_cast<std::uint8_t>(held.loaded - moved);
    if (auto* slot = at(w, held.slot)) slot->count = held.count;
    // Gets from the held weapon's number back to the item and on to its ammunition: weapon 34 is
    // item 162, whose ammunition is 194. The inner cast drops the sign bits before 32 is added.
    const std::uint32_t ammo = static_cast<std::uint32_t>(static_cast<std::uint8_t>(held.weapon ^ 0x80)) + 32;
    s.ammo_slot = find_item(w, ammo, false);
    if (auto* slot = at(w, s.ammo_slot)) slot->count = held.loaded;
  }
  reload_tail(w, w.ring_selected, held.slot);
}

void reload_from(World& w) {
  Screen& s = w.inventory;
  const std::int32_t selected = w.ring_selected;
  if (s.scroll == 1) {
    auto* chosen = at(w, selected);
    // Cleared first so that a slot from an earlier reload can't make reload_tail take a
    // neighbouring slot away. It stays -1 when ammunition was the chosen item.
    s.ammo_slot = -1;
    if (chosen != nullptr && gun(chosen->item)) {
      s.ammo_slot = find_item(w, chosen->item + 32u, false);
      if (auto* ammo = at(w, s.ammo_slot)) {
        const std::int32_t size = w.data->magazine(static_cast<std::int8_t>(chosen->item ^ 0x80));
        const std::int32_t moved = std::min<std::int32_t>(std::max(0, size - chosen->count), ammo->count);
        chosen->count = static_cast<std::uint8_t>(chosen->count + moved);
        ammo->count = static_cast<std::uint8_t>(ammo->count - moved);
      }
    } else if (chosen != nullptr && ammunition(chosen->item)) {
      // Chosen ammunition fills each matching gun in slot order until it runs out: 20 rounds with
      // guns missing 8 and 15 give 8 to the first and 12 to the second.
      for (std::int32_t i = 0; i < n_of(w) && inside(i); ++i) {
        auto& g = w.save.items[static_cast<std::size_t>(i)];
        if (g.item != chosen->item - 32u || !gun(g.item)) continue;
        const std::int32_t size = w.data->magazine(static_cast<std::int8_t>(g.item ^ 0x80));
        const std::int32_t moved = std::min<std::int32_t>(chosen->count, std::max(0, size - g.count));
        g.count = static_cast<std::uint8_t>(g.count + moved);
        chosen->count = static_cast<std::uint8_t>(chosen->count - moved);
        // world.held has its own copy of the counts, so the weapon in hand must be brought up to
        // date too, or prepare would later write the old numbers back into the save.
        if (w.held.weapon >= 0 && g.item == static_cast<std::uint8_t>(w.held.weapon ^ 0x80)) {
          w.held.count = g.count;
          w.held.loaded = chosen->count;
        }
      }
    }
  }
  reload_tail(w, selected, selected);
}

void heal(World& w) {
  Screen& s = w.inventory;
  const std::int32_t selected = w.ring_selected;
  auto* chosen = at(w, selected);
  if (s.scroll == 1 && chosen != nullptr) {
    // Stays -1 for items this step has no amount for; they keep their count and leave health
    // alone, but still take the nine steps.
    std::int32_t add = -1;
    if (chosen->item == 32) add = 163840;
    if (chosen->item == 33) add = 327680;
    if (chosen->item == 34) {
      add = 409600;
      w.save.health_saturation = 1228800;
    }
    if (add >= 0) {
      sound(w, HEAL, -64);
      // Clamped at full health, so what goes beyond is lost. One item is used up whatever the
      // gain.
      w.corve.health = std::clamp(w.corve.health + add, 0, FULL);
      if (chosen->count > 0) --chosen->count;
    }
  }
  // Worked out anew each step from the count. A stack with items left isn't shrunk or emptied, yet
  // the step still lasts until the ninth count.
  const bool spent = chosen != nullptr && chosen->count == 0;
  if (spent) scale_places(s, selected, 4096 - 512 * std::min(s.scroll, 8));
  if (s.scroll >= 9) {
    if (spent) empty_slot(w, selected);
    set_commands(w);
    s.selection = 0;
    w.steps[0] = 1;
  }
}

void used_on_place(World& w) {
  Screen& s = w.inventory;
  const std::int32_t selected = w.ring_selected;
  auto* chosen = at(w, selected);
  // Setting the count to 0 is what marks the item as spent below; items outside these ranges stay
  // in the inventory after use.
  if (s.scroll == 1 && chosen != nullptr && ((chosen->item >= 64 && chosen->item < 128) || chosen->item == 226)) {
    chosen->count = 0;
  }
  const bool spent = chosen != nullptr && chosen->count == 0;
  if (spent) scale_places(s, selected, 4096 - 512 * std::min(s.scroll, 8));
  // Any other item ends after the same nine steps, as an emptied slot does.
  if (s.scroll >= 9) {
    // Commands aren't rebuilt here because step 17 leaves the screen, and opening builds them
    // again next time.
    if (spent) empty_slot(w, selected);
    s.selection = 0;
    w.steps[0] = 17;
  }
}

void equip_step(World& w, bool on) {
  Screen& s = w.inventory;
  auto& equipped = s.ring[7];
  // Equipping fills world.held on the first step, so the ring's weapon place has a slot to show
  // while it grows. The item's top bit is taken off for held.weapon: 162 becomes 34, and 128
  // becomes 0, which is why -1 stands for no weapon.
  if (s.scroll == 1 && on) {
    const SlotView v = slot(w, s.acting);
    w.held.weapon = static_cast<std::int8_t>(v.item ^ 0x80);
    w.held.slot = static_cast<std::int8_t>(s.acting);
    equipped.slot = s.acting;
    if (gun(v.item)) {
      w.held.count = v.count;
      const std::int32_t ammo = find_item(w, v.item + 32u, true);
      w.held.loaded = ammo >= 0 ? w.save.items[static_cast<std::size_t>(ammo)].count : 0;
    } else {
      w.held.count = 1;
    }
  }
  equipped.x = 0;
  equipped.height = -640;
  equipped.z = 0;
  const std::int32_t count = std::min(s.scroll, 8);
  // Over eight steps the weapon grows from 512 to 4096 when equipped, or shrinks from 3584 to 0
  // when put away.
  equipped.scale = on ? 512 * count : 4096 - 512 * count;
  if (s.scroll < 9) return;
  // The save changes only on the ninth step, before weapon_settled rebuilds the commands. While a
  // weapon is being put away, world.held still names it until here.
  if (on) {
    w.save.equipped_weapon = slot(w, s.acting).item;
  } else {
    w.save.equipped_weapon = 0;
    w.held.weapon = -1;
    w.held.slot = -1;
  }
  weapon_settled(w);
}

void look(World& w, engine::loads::Loads& loads, std::uint32_t item) {
  Screen& s = w.inventory;
  // Checked before anything is changed or loaded. Step 16 sets the message and returns to the
  // menu, with the selection left as it was.
  if (too_dark(w)) {
    w.steps[0] = 16;
    return;
  }
  select(s, 8);
  s.opening = 0;
  w.steps[0] = 13;
  // The items listed in LOOKS are the same ones command_set gives sets 8 and 9. An item added to
  // only one of them would leave s.look as it was when its look command is chosen.
  for (const auto& [it, file] : LOOKS) {
    if (it != item) continue;
    s.look = {true, w.files.request_picture(loads, w.data->record_name(file)), file};
  }
  if (item == 76 && w.save.story_flag(171)) w.save.set_story_flag(944);
}

// Whether the paper map of the place can be opened now.
bool map_held(const World& w) { return w.save.paper_map < 32 && ((w.save.paper_maps >> w.save.paper_map) & 1u) != 0; }

// The ring and the menu: one step of input.
void menu(World& w, StepIo& io) {
  Screen& s = w.inventory;
  // Input waits until the ring has finished turning, and until the fade is idle, which also blocks
  // a second choice once a way out has started.
  if (s.shown != w.ring_selected || w.game_state != GameState::InventoryScreen || w.fade.status != fade::IDLE) return;
  const Pad p = pad_of(w);
  const auto is = [&](Action a) { return (p.pressed & w.options.control(a)) != 0; };
  const bool settled = s.frame[0] > 7;
  const bool enter = is(Action::Enter), cancel = is(Action::Cancel), item = is(Action::Item);
  const std::int32_t n = n_of(w);
  switch (s.selection) {
    case 0: {
      const std::uint32_t any = p.pressed | p.repeat | p.held;
      bool acted = true;
      // Held buttons count too, so keeping a direction down goes on turning. s.turn, which opening
      // can set to 1, lets the first turn start before the highlight has settled. With five slots,
      // left from slot 0 gives (0 + 4) % 5 = 4.
      if ((any & (p.left | p.right)) != 0 && (settled || s.turn != 0) && n > 0) {
        const bool left = (any & p.left) != 0;
        w.ring_selected = static_cast<std::uint8_t>(left ? (w.ring_selected + n - 1) % n : (w.ring_selected + 1) % n);
        sound(w, MOVE, left ? -64 : 64);
        s.turn = 1;
        s.command = 0;
        s.frame[0] = 2;
        // Counted against the offsets' move, so the places glide into the
        // layout the turn ends on.
        s.scroll = left ? 1 : -1;
      } else if ((p.pressed & p.up) != 0 && settled && w.held.weapon >= 0) {
        select(s, 1);
        sound(w, MOVE, 0);
      } else if ((p.pressed & p.down) != 0 && settled) {
        select(s, 2);
        sound(w, MOVE, 0);
      } else if (cancel && settled) {
        select(s, 2);
        sound(w, BACK, 0);
      } else if (item) {
        sound(w, BACK, 0);
        leave(w, io, 20);
      } else if (enter && settled && inside(w.ring_selected)) {
        const SlotView v = slot(w, w.ring_selected);
        const bool unlit = (w.corve.item_bits & items::inventory::CARRIES_LIGHT) == 0;
        // Must come before the test for set 10: item 100 is in that set as well, but here it gets
        // only the refusing sound, without step 12 and its message.
        if (v.item == 100 || (v.item == items::inventory::LIGHT_ITEM && unlit)) {
          sound(w, REFUSE, 0);
        } else if (v.set == 10) {
          w.steps[0] = 12;
          sound(w, REFUSE, 0);
        } else {
          s.command = 0;
          s.frame[0] = 1;
          if (v.set != 11) {
            s.selection = 5;
            sound(w, CHOOSE, 64);
          }
        }
      } else {
        acted = false;
      }
      // A step without any accepted input ends the run of turns, so the next one needs a settled
      // highlight again.
      if (!acted) s.turn = 0;
      break;
    }
    case 1:
      if ((p.pressed & p.down) != 0) {
        select(s, 0);
        sound(w, MOVE, 0);
      } else if (cancel) {
        select(s, 2);
        sound(w, BACK, 0);
      } else if (enter && inside(s.ring[7].slot) && slot(w, s.ring[7].slot).set != 11) {
        select(s, 6);
        s.command = 0;
        sound(w, CHOOSE, 0);
      } else if (item) {
        sound(w, BACK, 0);
        leave(w, io, 20);
      }
      break;
    case 2:
      if ((p.pressed & p.up) != 0) {
        select(s, 0);
        sound(w, MOVE, 0);
      } else if ((p.pressed & p.left) != 0) {
        select(s, 3);
        sound(w, MOVE, -64);
      } else if ((p.pressed & p.right) != 0) {
        select(s, 4);
        sound(w, MOVE, 64);
      } else if (cancel || enter || item) {
        sound(w, BACK, 0);
        leave(w, io, 20);
      }
      break;
    case 3:
      if ((p.pressed & p.up) != 0) {
        select(s, 0);
        sound(w, MOVE, 0);
      } else if ((p.pressed & p.right) != 0) {
        select(s, 2);
        sound(w, cancel ? BACK : MOVE, 0);
      } else if (cancel) {
        select(s, 2);
        sound(w, BACK, 0);
      } else if (enter) {
        sound(w, CHOOSE, -64);
        w.fade.status = fade::OUT;
        w.options_screen.background = {true, logos::read_picture(w, io, OPTIONS_PICTURE)};
        w.steps[0] = 18;
      }
      break;
    case 4:
      if ((p.pressed & p.up) != 0) {
        select(s, 0);
        sound(w, MOVE, 0);
      } else if ((p.pressed & p.left) != 0) {
        select(s, 2);
        sound(w, cancel ? BACK : MOVE, 0);
      } else if (cancel) {
        select(s, 2);
        sound(w, BACK, 0);
      } else if (item) {
        sound(w, BACK, 0);
        leave(w, io, 20);
      } else if (enter) {
        // The same two conditions choose s.map_message in update, so the message and the answer to
        // Enter agree.
        if (map_held(w) && !too_dark(w)) {
          sound(w, CHOOSE, 64);
          paper_map::read_markings(w, io, w.save.paper_map);
          w.fade.status = fade::OUT;
          w.steps[0] = 19;
        } else {
          sound(w, REFUSE, 0);
        }
      }
      break;
    case 5:
    case 6: {
      const std::int32_t index = s.selection == 5 ? std::int32_t{w.ring_selected} : (w.held.slot < 0 ? -1 : s.ring[7].slot);
      const SlotView v = slot(w, index);
      // The highest command row: 1 when the set has a second command, 0 when it has one, and -1
      // for sets 10 and 11, which keeps the cursor from moving down.
      const std::int32_t highest = v.set == 10 || v.set == 11 ? -1 : commands_of(v.set)[1] >= 0 ? 1 : 0;
      if ((p.repeat & p.down) != 0 && s.command < highest) {
        ++s.command;
        sound(w, MOVE, 0);
      } else if ((p.repeat & p.up) != 0 && s.command > 0) {
        --s.command;
        sound(w, MOVE, 0);
      } else if (cancel) {
        select(s, 0);
        s.command = 0;
        sound(w, BACK, 0);
      } else if (enter) {
        run_command(w, io.loads, index);
        // use_item reports failure by leaving step 12 behind, so the sound can only be picked
        // after run_command has returned.
        sound(w, w.steps[0] == 12 ? REFUSE : CHOOSE, 64);
      }
      break;
    }
    default:
      break;
  }
}

void opening(World& w, StepIo& io) {
  Screen& s = w.inventory;
  auto& stats = w.save.stats;
  // This way out changes the game state, which is why update tests the state right after opening.
  if ((stats.ending_reached & 64) != 0 && w.previous == GameState::SaveScreen) {
    w.title.attract = 0;
    w.title_movie = 1;
    states::warm_boot(w, io);
    return;
  }
  // The item is added only if remove_from returned false; a true result ends the condition before
  // the other tests.
  if (!items::inventory::remove_from(w, 163, false) && w.save.map > 0 && stats.games_cleared != 0 &&
      (stats.endings_cleared & 16) != 0) {
    items::inventory::add_to(w, 163, 1);
  }
  frame::logos::set_screen(w, io.canvas, 320, 448);
  frame::logos::clamp_offset(w);
  w.clock.minimum_frames = 1;
  w.fade.status = fade::IN;
  w.fade.speed = 12288;
  sound::requests::stop_radio(w);
  s.turn = 1;
  s.command = 0;
  s.frame[0] = 0;
  s.shown = w.ring_selected;
  // Coming back from the map or the options puts the highlight on the entry they were opened from.
  // For states not listed, the last selection stays.
  switch (w.previous) {
    case GameState::PaperMapScreen: s.selection = 4, s.turn = 0; break;
    case GameState::Options: s.selection = 3, s.turn = 0; break;
    case GameState::LoadStatusScreen: s.selection = 0, s.turn = 1; break;
    default: break;
  }
  // Start and end of the glide are made equal, so the highlight doesn't fly in from an old place.
  s.frame[1] = s.selection;
  s.item_used = 0;
  // Needs s.shown, set above. The loop after it resets sizes and positions but leaves the slots
  // just laid out.
  lay_ring(w);
  for (auto& place : s.ring) place.scale = 4096, place.x = place.height = place.z = 0, place.angle = 0;
  s.ring[7].height = -640;
  s.health = {32, 0, -300, 0, 0};
  s.text = {0, 0, 0};
  s.scroll = 0;
  // back_to_play compares with this to tell whether the weapon was changed while the screen was
  // open.
  s.weapon_at_open = w.held.weapon;
  set_commands(w);
  w.steps[0] = 1;
}

// Turns the shown ring position on toward the chosen one.
void turning(World& w) {
  Screen& s = w.inventory;
  // The sign gives the direction and the size counts the steps. menu sets 1 or -1, and seven steps
  // later the count reaches 8, the ring is laid out around the new slot and input is taken again
  // in that same step.
  if (s.scroll == 0) return;
  s.scroll += s.scroll > 0 ? 1 : -1;
  if (std::abs(s.scroll) < 8) return;
  s.scroll = 0;
  s.shown = w.ring_selected;
  lay_ring(w);
}

// Back to play: the held weapon, the meshes and the pose follow the save.
void back_to_play(World& w) {
  auto& held = w.held;
  // The save decides the weapon, so held.weapon has to be set before the meshes are chosen and
  // before the comparison with weapon_at_open.
  const std::uint8_t e = w.save.equipped_weapon;
  held.weapon = e == 0 ? std::int8_t{-1} : static_cast<std::int8_t>(e ^ 0x80);
  corve::anims::swap_meshes(w.chars.models, w.chars.models.size(), map::enter::mesh_state(held.weapon));
  auto& c = w.corve;
  for (anim::playback::AnimState* half : {&c.lower_anim, &c.upper_anim}) {
    if (held.weapon != w.inventory.weapon_at_open) {
      // A weapon of its own: the body starts afresh from standing.
      half->status = 53;
      half->keyframe = 503;
    }
    // Time is the keyframe times 4096, so it must follow the keyframe change above: 503 gives
    // 2060288.
    half->time = std::int32_t{half->keyframe} * 4096;
    half->alpha = 4096;
  }
  items::inventory::pack_with(w.save, held, w.ring_selected, w.data->tables.item_sort_keys);
  items::held::hold_last_weapon(held);
  w.inventory.item_used = 0;
}

void leaving(World& w, StepIo& io) {
  if (!fade::held(w.fade)) return;
  // Guarded by load_wait because this function runs again each step until the loads are done. The
  // height goes back from the 448 set by opening to 224.
  if (w.load_wait == 0) {
    frame::logos::set_screen(w, io.canvas, 320, 224);
    frame::logos::clamp_offset(w);
    w.offset_x = w.options.screen_x;
    w.offset_y = w.options.screen_y;
  }
  // Pushed before the wait for loads, so the canvas is covered with black on the waiting steps
  // too.
  engine::draw2d::Draw black;
  black.kind = engine::draw2d::Kind::Rectangle;
  black.rect = {0, 0, static_cast<std::int32_t>(io.canvas.width), static_cast<std::int32_t>(io.canvas.height)};
  io.canvas.draws.push_back(black);
  if (!frame::wait_for_loads(w, io.loads, io.textures)) return;
  switch (w.steps[0]) {
    case 18:
      w.inventory.panel_item = {255, 255};
      states::go_to(w, GameState::Options);
      break;
    case 19: states::go_to(w, GameState::PaperMapScreen); break;
    default:
      back_to_play(w);
      states::go_to(w, GameState::InGame);
      w.play_state = PlayState::Gameplay;
      break;
  }
}

void counting(Screen& s) {
  if (s.frame[0] < 8) ++s.frame[0];
  // At 8 the glide is over and the current selection becomes the start of the next one.
  if (s.frame[0] > 7) s.frame[1] = s.selection;
}

bool pressed_any(const World& w, std::initializer_list<Action> actions) {
  if (w.pads.empty()) return false;
  for (const Action a : actions) {
    if ((w.pads[0].pressed & w.options.control(a)) != 0) return true;
  }
  return false;
}

}  // namespace

std::uint8_t command_set(std::uint32_t item, std::uint32_t equipped, std::int32_t map) {
  if (item == 255) return 11;
  if (item >= 32 && item < 64) return 0;
  if (item >= 128 && item < 224) {
    // Ammunition and hand weapons are sorted out first; what is left of the range are guns. An
    // equipped value of 0 matches nothing here, as these items start at 128.
    if (ammunition(item)) return 7;
    if (hand_weapon(item)) return item == equipped ? 3 : 2;
    return item == equipped ? 5 : 4;
  }
  switch (item) {
    case 224: return 6;
    case 225: return map == 36 || map == 29 ? 10 : 6;
    case 83: case 84: case 113: return 8;
    case 66: case 67: case 68: case 70: case 71: case 76: case 78: case 79: case 80: case 81: case 82: case 112:
      return 9;
    case 100: return 10;
    default: return 1;
  }
}

std::array<std::int32_t, 2> commands_of(std::uint32_t set) {
  // Each row holds the commands of one set, top first, with -1 for none. As run_command carries
  // them out, 0 uses, 1 equips, 2 puts away, 3 reloads, 4 and 5 switch on and off, and 6 looks.
  // The row order must match its switch.
  constexpr std::array<std::array<std::int32_t, 2>, 12> SETS = {{
      {0, -1}, {0, -1}, {1, -1}, {2, -1}, {1, 3}, {2, 3}, {4, 5}, {3, -1}, {6, -1}, {0, 6}, {-1, -1}, {-1, -1},
  }};
  return set < SETS.size() ? SETS[set] : std::array<std::int32_t, 2>{-1, -1};
}

SlotView slot(const World& world, std::int32_t index) {
  if (!inside(index)) return {};
  const auto& s = world.save.items[static_cast<std::size_t>(index)];
  return {s.item, s.count, s.command};
}

void set_commands(World& world) {
  // Has to run after any change to the items, the equipped weapon or the map, since all three go
  // into the choice.
  for (auto& s : world.save.items) s.command = command_set(s.item, world.save.equipped_weapon, world.save.map);
}

void sound(World& world, std::uint32_t n, std::int32_t balance) {
  // The sound log first, then the effect.
  auto& r = world.sound.requests;
  // The size of r.recorded is stored with the effect, which keeps its place relative to the
  // entries logged there.
  if (r.recording) r.recorded_effects.emplace_back(r.recorded.size(), static_cast<std::uint16_t>(n));
  sound::requests::sfx::play_sound(world, n, balance, 64);
}

bool too_dark(const World& world) { return events::too_dark(world); }

void lay_ring(World& world) {
  Screen& s = world.inventory;
  const std::int32_t n = n_of(world);
  for (std::int32_t i = 0; i < 7; ++i) {
    // Place 3 shows the chosen slot, with three neighbours on each side. The second modulo brings
    // negative values back into range: with five slots and slot 0 shown, place 0 gives -3, then 2,
    // and the seven places read 2, 3, 4, 0, 1, 2, 3.
    s.ring[static_cast<std::size_t>(i)].slot = n == 0 ? 0 : ((s.shown - 3 + i) % n + n) % n;
  }
  s.ring[7].slot = -1;
  if (world.save.equipped_weapon != 0) {
    for (std::int32_t i = 0; inside(i); ++i) {
      if (world.save.items[static_cast<std::size_t>(i)].item == world.save.equipped_weapon) {
        s.ring[7].slot = i;
        break;
      }
    }
  }
}

void prepare(World& world, StepIo& io) {
  auto& held = world.held;
  std::int32_t ammo = -1;
  // During play the counts live in world.held, so they are written back to the save before the
  // screen reads it. An empty hand has slot -1 and skips this.
  if (auto* slot = at(world, held.slot); slot != nullptr && held.slot >= 0) {
    slot->count = held.count;
    ammo = slot->item + 32;
  }
  // The range test lets only guns through, because a hand weapon plus 32 isn't ammunition. The
  // loop ends at the first match, so the scan never goes on over slots that were just packed.
  for (std::int32_t i = 0; ammo >= 192 && ammo < 224 && i < n_of(world) && inside(i); ++i) {
    auto& slot = world.save.items[static_cast<std::size_t>(i)];
    if (slot.item != ammo) continue;
    slot.count = held.loaded;
    if (slot.count == 0) {
      slot.item = game::saves::record::EMPTY_ITEM;
      world.save.slots_used = static_cast<std::uint8_t>(
          items::inventory::pack_with(world.save, held, world.ring_selected, world.data->tables.item_sort_keys));
    }
    break;
  }
  draw::forget_pictures(world, io);
  Screen& s = world.inventory;
  s.background = {true, world.files.request_picture(io.loads, world.data->record_name(BACKGROUND_FILE)),
                  BACKGROUND_FILE};
}

void run_command(World& world, engine::loads::Loads& loads, std::int32_t index) {
  if (!inside(index)) return;
  Screen& s = world.inventory;
  const SlotView v = slot(world, index);
  const std::int32_t c = s.command;
  s.acting = index;
  const auto reload = [&] {
    s.frame[0] = 1;
    // Step 7 works on world.held, step 8 on the save's slots. Ammunition is never in the held slot
    // of a weapon, so choosing it goes to step 8.
    world.steps[0] = index == world.held.slot ? 7 : 8;
    world.steps[1] = 0;
  };
  switch (v.set) {
    case 0: select(s, 7), world.steps[0] = 9; break;
    case 1: use_item(world, index); break;
    case 2: select(s, 1), world.steps[0] = 5; break;
    case 3: select(s, 1), world.steps[0] = 6; break;
    case 4:
      if (c == 0) {
        select(s, 1), world.steps[0] = 5;
      } else {
        s.frame[0] = 1;
        world.steps[0] = 8;
        world.steps[1] = 0;
      }
      break;
    case 5:
      if (c == 0) select(s, 1), world.steps[0] = 6;
      else reload();
      break;
    case 6: {
      const bool on = c == 0;
      if (v.item == 224) {
        world.map.light_on = on;
        if (on) {
          // Bit 2 has the opposite sense to bit 1: it is set while the light is off, whereas bit 1
          // is set while the other item is on.
          world.save.item_toggles &= ~2u;
        } else {
          world.save.item_toggles |= 2u;
          world.chars.on_corve.put_away = 1;
        }
      } else if (on) {
        world.save.item_toggles |= 1u;
      } else {
        world.save.item_toggles &= ~1u;
      }
      select(s, 0);
      world.steps[0] = 1;
      break;
    }
    case 7: reload(); break;
    case 8: look(world, loads, v.item); break;
    case 9:
      if (c == 0) use_item(world, index);
      else look(world, loads, v.item);
      break;
    default: break;
  }
}

void use_item(World& world, std::int32_t index) {
  Screen& s = world.inventory;
  // Refusal is set first and only a successful use replaces it, so each early way out ends in the
  // message of step 12.
  world.steps[0] = 12;
  const std::uint8_t item = slot(world, index).item;
  bool used = false;
  if (world.save.map != 37) {
    const records::maps::Map* map = world.data->map(world.map.name);
    if (map != nullptr) {
      // Outside map 37 an item can be used when some event of the place starts with kind 3 and
      // asks for it; distance isn't tested here.
      for (const auto& e : map->events) {
        if (e.start == 3 && e.needed_item == item) {
          used = true;
          break;
        }
      }
    }
  } else if (item == 102 && !world.chars.slots.empty() && world.chars.slots[0].kind == 24 &&
             world.corve.control_state == 0) {
    const auto& p = world.chars.slots[0].position;
    const std::int64_t dx = std::int64_t{world.corve.x} - p[0], dz = std::int64_t{world.corve.z} - p[2];
    const std::int64_t dy = std::int64_t{world.corve.y} - p[1];
    // A circle on the ground within a height limit. Straight along x, 2867 gives 2006 and passes;
    // 2100 on both axes gives 1076 twice, 2152, and fails. The 64-bit differences keep the
    // subtraction and the squares from overflowing.
    if (std::llabs(dx) <= 2867 && std::llabs(dz) <= 2867 && ((dx * dx) >> 12) + ((dz * dz) >> 12) <= 2006 &&
        std::llabs(dy) <= 1227) {
      used = true;
      world.save.set_story_flag(448);
    }
  }
  if (!used) return;
  // The place's events see the item through the events' pending item.
  s.item_used = item;
  world.events.pending_item = item;
  select(s, 0);
  world.steps[0] = 11;
  world.map.light_on = true;
  world.save.item_toggles &= ~2u;
}

void update(World& world, StepIo& io) {
  auto& step = world.steps[0];
  Screen& s = world.inventory;
  text::keep_font(world, io.loads, io.textures);
  // Steps spent waiting for loads are left out of the play time and of the sound update.
  if (world.load_wait == 0) {
    s.map_message = 2;
    sound::requests::update_under_menu(world);
    if (step < 21) world.save.add_play_time(static_cast<std::uint32_t>(play::play_states::delta(world)));
  }
  if (step == 0) {
    // After an ending the screen opens as the results page.
    if ((world.save.stats.ending_reached & 31) != 0) {
      // Falls through to the results branch below in the same step, without running opening.
      step = 21;
    } else {
      opening(world, io);
      if (world.game_state != GameState::InventoryScreen) return;
    }
  }
  if (step >= 21 && step <= 25) {
    results::update(world, io);
    return;
  }
  // Kept so that the switch and the counter reset go by the step this call began with, even when a
  // handler changes it.
  const std::int32_t before = step;
  if (before == 1 || (before >= 5 && before <= 9) || (before >= 11 && before <= 13) || before == 16) counting(s);
  // The item effects count their steps from 1.
  if ((before >= 5 && before <= 9) || before == 11) ++s.scroll;
  switch (before) {
    case 1:
      turning(world);
      menu(world, io);
      if (s.selection == 4) s.map_message = !map_held(world) ? 1 : too_dark(world) ? 0 : 2;
      break;
    case 5: equip_step(world, true); break;
    case 6: equip_step(world, false); break;
    case 7: reload_held(world); break;
    case 8: reload_from(world); break;
    case 9: heal(world); break;
    case 11: used_on_place(world); break;
    case 12:
    case 16:
      // Only the message is chosen here, 3 for a refused use and 4 for darkness; the menu is back
      // on the next step.
      s.text = {before == 12 ? 3 : 4, 0, 0};
      step = 1;
      break;
    case 13:
      s.opening = std::min(s.opening + 1, 32);
      s.scroll = std::min(s.scroll + 1, 32);
      // The look picture waits at half open until the file queue is empty, and step 14 opens it
      // the rest of the way.
      if (s.scroll > 31 && world.files.empty()) step = 14;
      break;
    case 14:
      s.opening = std::min(s.opening + 1, 64);
      if (s.opening > 63 && pressed_any(world, {Action::Enter, Action::Cancel})) {
        s.opening = s.scroll = 0;
        step = 15;
      }
      break;
    case 15:
      // Closes in 17 steps, as the value has to go past 32. The picture is let go only then, since
      // it is still part of the screen before.
      s.opening += 2;
      s.scroll = std::min(s.scroll + 1, 9);
      if (s.opening > 32) {
        s.opening = s.scroll = 0;
        draw::forget_look(world, io);
        s.selection = 0;
        step = 1;
      }
      break;
    case 17: leave(world, io, 20); break;
    case 18:
    case 19:
    case 20: leaving(world, io); break;
    default: break;
  }
  // A handler may have moved the game to another state, and then this screen must not draw over
  // it.
  if (world.game_state != GameState::InventoryScreen) return;
  // Every change of step starts the next one's counter afresh.
  if (step != before) s.scroll = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    if (s.ring[i].slot == world.ring_selected) s.ring[i].angle = static_cast<std::int16_t>(s.ring[i].angle - 16);
  }
  s.ring[7].angle = static_cast<std::int16_t>(s.ring[7].angle + 32);
  draw::draw(world, io);
}

}  // namespace game::screens::inventory::flow
