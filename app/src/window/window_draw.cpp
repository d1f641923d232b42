#include "app/src/window/window_draw.hpp"

namespace quellmoor_vantorel::window {

void WindowDraw::draw(const platform::runner::DrawArgs&) { black_picture(*screen); }

void WindowDraw::handed_over(const engine::scene::Frame&) {}

}  // namespace quellmoor_vantorel::window
