#include "engine/platform/src/menu.hpp"

#include <SDL.h>
#include <sys/prctl.h>

#include <cstdlib>

#include "engine/core/src/log.hpp"

namespace platform::menu {
namespace {

bool has_display() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

void name_app() {
  std::string name(DISPLAY_NAME);
  SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
  prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
}

std::string alert_text(std::string_view message, std::string_view details, const std::vector<std::string>& buttons) {
  std::string text = fmt::format("{}: {}", message, details);
  if (!buttons.empty()) {
    text += " (";
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (i > 0) text += ", ";
      text += buttons[i];
    }
    text += ")";
  }
  return text;
}

engine::Result<std::size_t> ask(std::string_view message, std::string_view details,
                                const std::vector<std::string>& buttons, bool second_destructive) {
  (void)second_destructive;
  if (has_display()) {
    std::string title(message);
    std::string body(details);
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      SDL_MessageBoxButtonData button{};
      button.flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
      button.buttonid = static_cast<int>(i);
      button.text = buttons[i].c_str();
      data.push_back(button);
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = title.c_str();
    box.message = body.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    // SDL brings its own video up for the box when nothing else has.
    if (SDL_ShowMessageBox(&box, &pressed) == 0) return static_cast<std::size_t>(pressed < 0 ? 0 : pressed);
  }
  engine::log::write("alert", alert_text(message, details, buttons));
  return engine::fail("no display to ask on");
}

}  // namespace platform::menu
