#pragma once
// Test support: the pad script that plays the road's game from the start,
// for the road test and for whoever plays the synthetic game by hand.

#include <cstdint>
#include <string_view>

namespace testing::road {

// Through the logos to the title, a new game at the first difficulty, the
// opening place walked (forward, a turn, forward, the view button held for
// half a second: with the option of the player's own view, the camera cuts
// to his eyes and comes back behind him after), paused and saved (the save
// chord with L3), the save written on the new row, back in play and walking
// again.
inline constexpr std::string_view NEW_GAME_PADS =
    "700 SOUTH\n710 NONE\n740 SOUTH\n750 NONE\n"
    "900 UP\n1000 UP+RIGHT\n1040 UP\n1060 UP+L1\n1090 UP\n1100 NONE\n"
    "1150 START\n1160 NONE\n1180 0xBF02\n1181 NONE\n1300 SOUTH\n1310 NONE\n1400 NORTH\n1410 NONE\n"
    "1500 UP\n1600 NONE\n";
inline constexpr std::uint64_t NEW_GAME_FRAMES = 1700;
// The game frames the view button is held from and let go at.
inline constexpr std::uint64_t OWN_VIEW_FROM = 1060, OWN_VIEW_TO = 1090;
// The settings a new game is played with: the console's light, and the
// player's own view while the view button is held.
inline constexpr std::string_view NEW_GAME_SETTINGS = "looks.lighting = off\ngame.self_view = true\n";

}  // namespace testing::road
