/*
 * Drives GameControllers with SDL's virtual joysticks, so no hardware or display is needed. A test
 * attaches pads, builds the object, changes buttons, keys or the shared wishes, and then calls
 * read, which is when those changes take effect. Watch records what would go to the rumble thread,
 * while the fixture's output factory returns null and so touches no device. Handles, instance ids
 * and device indices are kept apart throughout, because SDL's indices shift when a pad leaves.
 */
#include "engine/platform/src/controllers.hpp"

#include <gtest/gtest.h>

#include "engine/core/tests/counted_allocations.hpp"

namespace platform::controllers::controllers_test {
namespace {

namespace pad = engine::controller;
using runner::PadInput;

// SDL's game controllers with no display, and virtual joysticks as controllers.
class Controllers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
  void TearDown() override {
    // The order matters: the controllers go while SDL is still running, then the virtual pads are
    // detached, and the subsystem is closed last.
    controllers.reset();
    // The loop variable holds an instance id, which stays the same for a pad's whole life. Its
    // device index is looked up afresh, since each detach can move the others.
    for (int index : attached) SDL_JoystickDetachVirtual(index_of(index));
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  // A virtual game controller with every button and axis; its device index.
  SDL_Joystick* attach(std::uint16_t vendor = 0x1234, std::uint16_t product = 0x5678, bool touchpad = true) {
    // Returns the opened joystick, not its index, because SDL needs the handle to set virtual
    // buttons and axes. The instance id is noted for TearDown.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    // The touch pad is the last button, number 20, so using its number as the count leaves a pad
    // with buttons 0 to 19.
    desc.nbuttons = touchpad ? SDL_CONTROLLER_BUTTON_MAX : SDL_CONTROLLER_BUTTON_TOUCHPAD;
    // Sets one bit for each button that exists: with 21 buttons, bits 0 to 20.
    desc.button_mask = (1u << desc.nbuttons) - 1;
    desc.axis_mask = (1u << desc.naxes) - 1;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    if (touchpad) {
      // SDL's mapping of a virtual pad leaves the touch pad out: add it.
      char* mapping = SDL_GameControllerMappingForDeviceIndex(index);
      // Here b20 is the joystick button whose number equals SDL_CONTROLLER_BUTTON_TOUCHPAD. The
      // text is copied before SDL's own string is freed.
      const std::string with = std::string(mapping) + "touchpad:b20,";
      SDL_free(mapping);
      // SDL answers 1 for a new mapping, 0 for an updated one and −1 on failure, so both 0 and 1
      // are fine.
      EXPECT_GE(SDL_GameControllerAddMapping(with.c_str()), 0) << SDL_GetError();
    }
    SDL_Joystick* j = SDL_JoystickOpen(index);
    attached.push_back(SDL_JoystickInstanceID(j));
    return j;
  }
  int index_of(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    // Reached when no attached device has this instance id any more.
    return -1;
  }
  void detach(SDL_Joystick* j) {
    // The id has to be read before the close, which makes the handle invalid.
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(index_of(id));
    // Without this, TearDown would try to detach the same pad a second time.
    std::erase(attached, id);
  }
  std::vector<PadInput> read() {
    std::vector<PadInput> out;
    controllers->read(out);
    return out;
  }
  void make(rumble::RumbleTuning tuning = {}) {
    controllers = std::make_unique<GameControllers>(tuning, wishes, nullptr,
                                                    [](SDL_GameController*, auto) -> std::unique_ptr<rumble::Output> {
                                                      return nullptr;
                                                    });
  }

  // Shared with the controllers: a test writes the console's wishes here and the next read picks
  // them up.
  std::shared_ptr<rumble::PadWishes> wishes = std::make_shared<rumble::PadWishes>();
  std::unique_ptr<GameControllers> controllers;
  std::vector<SDL_JoystickID> attached;
};

TEST_F(Controllers, NoControllerGivesOneKeyboardPad) {
  make();
  EXPECT_EQ(read(), (std::vector<PadInput>{PadInput{}}));
  controllers->key(0, SDL_SCANCODE_UP);
  controllers->key(0, SDL_SCANCODE_Z);
  // A repeated press of a held key adds nothing, so two keys are held, and UP 0x10 with Z 0x4000
  // gives 0x4010.
  controllers->key(0, SDL_SCANCODE_Z);
  controllers->key(1, SDL_SCANCODE_F5);  // not mapped: nothing
  EXPECT_EQ(controllers->held_keys().size(), 2u);
  EXPECT_EQ(read(), (std::vector<PadInput>{PadInput{0x4010, 0, 0, 0, 0, 0}}));
  // Action 2 lets go of all held keys at once, whatever the code.
  controllers->key(2, 0);
  EXPECT_TRUE(controllers->held_keys().empty());
}

TEST_F(Controllers, KeyCodesPastAByteStayWhole) {
  make();
  // A media key's scancode cut to a byte would be KeyZ's (29).
  controllers->key(0, 285);
  EXPECT_EQ(read()[0].buttons, 0u);
}

TEST_F(Controllers, KeyboardTable) {
  const std::vector<std::pair<std::uint32_t, pad::Buttons>> table{
      {SDL_SCANCODE_UP, 0x10},     {SDL_SCANCODE_DOWN, 0x40},     {SDL_SCANCODE_LEFT, 0x80},
      {SDL_SCANCODE_RIGHT, 0x20},  {SDL_SCANCODE_Z, 0x4000},      {SDL_SCANCODE_X, 0x2000},
      {SDL_SCANCODE_A, 0x8000},    {SDL_SCANCODE_S, 0x1000},      {SDL_SCANCODE_RETURN, 0x8},
      {SDL_SCANCODE_RSHIFT, 0x1},  {SDL_SCANCODE_BACKSPACE, 0x1}, {SDL_SCANCODE_Q, 0x400},
      {SDL_SCANCODE_W, 0x800},     {SDL_SCANCODE_1, 0x100},       {SDL_SCANCODE_2, 0x200}};
  for (const auto& [code, bit] : table) EXPECT_EQ(keyboard::button_of(code), bit) << code;
  // Right shift and backspace share a bit in the table, but left shift has none.
  EXPECT_FALSE(keyboard::button_of(SDL_SCANCODE_LSHIFT));
}

TEST_F(Controllers, ButtonsTriggersAndSticks) {
  SDL_Joystick* j = attach();
  make();
  const std::vector<std::pair<SDL_GameControllerButton, pad::Buttons>> buttons{
      {SDL_CONTROLLER_BUTTON_A, pad::CROSS},          {SDL_CONTROLLER_BUTTON_B, pad::CIRCLE},
      {SDL_CONTROLLER_BUTTON_X, pad::SQUARE},         {SDL_CONTROLLER_BUTTON_Y, pad::TRIANGLE},
      {SDL_CONTROLLER_BUTTON_BACK, pad::SELECT},      {SDL_CONTROLLER_BUTTON_START, pad::START},
      {SDL_CONTROLLER_BUTTON_GUIDE, pad::HOME},       {SDL_CONTROLLER_BUTTON_TOUCHPAD, pad::TOUCH_PAD},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad::L1},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad::R1},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, pad::L3},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, pad::R3},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, pad::UP},       {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad::RIGHT},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad::DOWN},   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad::LEFT}};
  for (const auto& [button, bit] : buttons) {
    SDL_JoystickSetVirtualButton(j, button, 1);
    const auto r = read();
    ASSERT_EQ(r.size(), 1u);
    // Each button is pressed alone and released again below, so comparing the whole value also
    // shows that no other bit is set.
    EXPECT_EQ(r[0].buttons, bit) << button;
    EXPECT_EQ(r[0].connected, 1);
    SDL_JoystickSetVirtualButton(j, button, 0);
  }

  // The triggers' hysteresis through SDL (a virtual axis spans the whole
  // signed range, which SDL halves into a trigger's 0 … 32767).
  const std::vector<std::pair<double, bool>> travel{{0.7, false}, {0.8, true}, {0.7, true}, {0.6, false}};
  // The order of the steps is the test: 0.7 comes twice, giving released on the way up and held on
  // the way down, since it lies between the two thresholds.
  for (const auto& [value, held] : travel) {
    // Undoes SDL's halving: 0.8 becomes 26214, doubled and shifted to 19660. Even at 1.0 the
    // result is 32766, which still fits the signed 16 bits.
    const auto raw = static_cast<Sint16>(2 * std::lround(value * 32767) - 32768);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, raw);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, raw);
    const auto r = read();
    EXPECT_EQ(r[0].buttons, held ? (pad::L2 | pad::R2) : 0u) << value;
  }

  // Sticks: up is −1 as SDL reads it; the far end is clamped.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTX, -16384);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTY, 16384);
  const auto r = read();
  // −32768 / 32767 lies slightly below −1, so only the clamp makes this exact. The half-way values
  // come to about 0.50002, hence their tolerance.
  EXPECT_EQ(r[0].left_y, -1.0f);
  EXPECT_EQ(r[0].left_x, 1.0f);
  EXPECT_NEAR(r[0].right_x, -0.5f, 1e-4);
  EXPECT_NEAR(r[0].right_y, 0.5f, 1e-4);
}

TEST(Trigger, PressesAtAndAboveOnReleasesAtAndBelowOff) {
  // The default thresholds are 0.75 to press and 0.65 to release, both inclusive. Between them, as
  // at 0.66 or 0.74, the earlier state stays.
  const Pad p;
  const std::vector<std::tuple<float, bool, bool>> table{
      {0.7f, false, false}, {0.8f, false, true}, {0.7f, true, true},   {0.6f, true, false},
      {0.75f, false, true}, {0.65f, true, false}, {0.74f, false, false}, {0.66f, true, true}};
  for (const auto& [value, before, after] : table) EXPECT_EQ(trigger_held(value, p, before), after) << value;
}

TEST_F(Controllers, NoTouchPadNoBit29) {
  SDL_Joystick* j = attach(0x1234, 0x5679, false);
  make();
  // This pad ends at button 19, so SDL has no button 20 to press.
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_TOUCHPAD, 1);
  EXPECT_EQ(read()[0].buttons & pad::TOUCH_PAD, 0u);
}

// What the rumble thread would be sent.
struct Watch final : GameControllers::Sent {
  std::vector<bool> outputs;
  std::vector<rumble::RumbleLevels> sets;
  void output(bool some) override { outputs.push_back(some); }
  void set(const rumble::RumbleLevels& levels) override { sets.push_back(levels); }
};

TEST_F(Controllers, TwoInOrderKeysIntoTheFirstAndHandedOn) {
  SDL_Joystick* first = attach();
  make();
  Watch watch;
  controllers->watch(&watch);
  EXPECT_EQ(read().size(), 1u);
  SDL_Joystick* second = attach();
  SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
  // The key stays held for the rest of the test, which lets it show up on the second pad after the
  // first has gone.
  controllers->key(0, SDL_SCANCODE_UP);
  auto r = read();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].buttons, pad::UP);
  EXPECT_EQ(r[1].buttons, pad::CROSS);
  EXPECT_EQ(watch.outputs.size(), 1u) << "one output, for the first";

  // The second pad's button is still down, so the next reading must join it with the key, and a
  // new output has to be built for the pad that is now first.
  detach(first);
  r = read();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].buttons, pad::UP | pad::CROSS) << "the keys go to the next";
  EXPECT_EQ(watch.outputs.size(), 2u) << "and so does the output";
}

TEST_F(Controllers, RumbleLevelsSentOnceEachChange) {
  attach();
  make();
  Watch watch;
  controllers->watch(&watch);
  wishes->large = 100;
  // Both reads see the same wishes, so only the first may send levels.
  read();
  read();
  ASSERT_EQ(watch.sets.size(), 1u);
  EXPECT_EQ(watch.sets[0].big, 1.0f) << "100 × 4.5 = 450, held at 255";
  EXPECT_EQ(watch.sets[0].small, 0.0f);
  wishes->large = 0;
  wishes->small_on = 1;
  read();
  ASSERT_EQ(watch.sets.size(), 2u);
  EXPECT_FLOAT_EQ(watch.sets[1].big, 40 / 255.0f);
  EXPECT_FLOAT_EQ(watch.sets[1].small, 10 / 255.0f);
  // Only the small level changes, from 10 to 12, and the wishes themselves stay as they were.
  wishes->tuning_update = feel::Tuning{4.5f, 12, 40};
  read();
  ASSERT_EQ(watch.sets.size(), 3u) << "a tuning change alone sends again";
  EXPECT_FLOAT_EQ(watch.sets[2].small, 12 / 255.0f);

  // The first false is the null output from the fixture's factory, the second is the letting go.
  controllers->front(false);
  ASSERT_EQ(watch.outputs, (std::vector<bool>{false, false})) << "the output let go on leaving the front";
  read();
  EXPECT_EQ(watch.sets.size(), 3u) << "nothing while away";
  controllers->front(true);
  // The levels are the same as before, but the output is new and hasn't been given them, so
  // they're sent again.
  read();
  EXPECT_EQ(watch.outputs.size(), 3u) << "built again on coming back";
  EXPECT_EQ(watch.sets.size(), 4u);
}

TEST_F(Controllers, RumbleOffSendsNothing) {
  attach();
  // The flag is the tuning's on field. With it off, not even an output is asked for.
  make(rumble::RumbleTuning{false});
  Watch watch;
  controllers->watch(&watch);
  wishes->large = 100;
  read();
  EXPECT_TRUE(watch.outputs.empty());
  EXPECT_TRUE(watch.sets.empty());
}

TEST_F(Controllers, TheDualSenseIdsTakeTheDualSenseRoad) {
  attach(0x054C, 0x0CE6);
  make();
  read();
  ASSERT_EQ(controllers->pads().size(), 1u);
  // Calls the real factory, since the one in the fixture gives null. The vendor and product ids of
  // the pad decide which output it builds.
  auto out = make_output(controllers->pads()[0].controller, nullptr);
  EXPECT_NE(dynamic_cast<rumble::DualSense*>(out.get()), nullptr);
}

TEST_F(Controllers, ReadAllocatesNothingOnceWarm) {
  attach();
  attach();
  make();
  Watch watch;
  controllers->watch(&watch);
  controllers->key(0, SDL_SCANCODE_Z);
  std::vector<PadInput> readings;
  readings.reserve(8);
  // The first read may still allocate, for opening the pads and growing buffers, so the count is
  // taken only after it.
  controllers->read(readings);
  const long before = engine::counted::allocations.load();
  for (int i = 0; i < 100; ++i) {
    // clear keeps the reserved capacity, so the list itself doesn't allocate in the loop.
    readings.clear();
    controllers->read(readings);
  }
  EXPECT_EQ(engine::counted::allocations.load(), before);
  // Shows that the counted reads really delivered both pads and weren't free of allocations merely
  // for doing nothing.
  EXPECT_EQ(readings.size(), 2u);
}

}  // namespace
}  // namespace platform::controllers::controllers_test
