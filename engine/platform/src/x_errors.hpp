#pragma once

namespace platform::x_errors {

// SDL wakes a waiting event loop by sending a message to one of its windows
// over a second X connection. When that window is destroyed just then, the
// server may handle the destroy first and answer the send with BadWindow,
// which Xlib's default handler turns into the end of the process. A picture
// the presenting thread is still putting to a window destroyed meanwhile
// gets BadDrawable the same way. Only those errors are let pass; every other
// error still reaches the handler that was in place before. Does nothing unless the video driver is X11; safe to
// call more than once.
void quiet_lost_window_sends();

}  // namespace platform::x_errors
