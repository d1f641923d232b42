#pragma once
// The few desktop services the application needs outside the game window:
// the process's name and a modal alert that asks a question with buttons.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace platform::menu {

// The application's display name.
inline constexpr std::string_view DISPLAY_NAME = "Quellmoor Tavik Vantorel";

// Gives the process the application's display name: the name SDL hands the
// desktop, and the process name the system shows (cut to its 15 bytes).
void name_app();

// Shows a modal alert with `message`, `details` and the buttons in order (the
// first is the default), and answers the index of the pressed button, 0 for
// the first. `second_destructive` marks the second button as the dangerous
// one; SDL has no such mark, so it only keeps the first as the default.
// With no display (no DISPLAY nor WAYLAND_DISPLAY, or SDL unable to show the
// box) the alert's text goes to standard error instead and the answer is the
// failure "no display to ask on".
engine::Result<std::size_t> ask(std::string_view message, std::string_view details,
                                const std::vector<std::string>& buttons, bool second_destructive);

// The text written in place of an alert that cannot be shown.
std::string alert_text(std::string_view message, std::string_view details, const std::vector<std::string>& buttons);

}  // namespace platform::menu
