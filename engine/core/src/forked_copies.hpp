#pragma once
// Copies of the program made by fork without exec: the desktop library
// shows each alert from one (a question shown by a copy keeps no locale of
// ours). Such a copy holds the program's memory and whatever it had open;
// left behind by a program that was killed or crashed, it went on showing
// its question for good, holding the single-copy lock and, through the
// memory's holder, the dead program's memory. Every copy therefore ends as
// soon as the program does, however the program ends, and lets go of the
// program's lasting files as it begins.

namespace engine::forked_copies {

// From the first call on, every copy forked from this process closes `fd`
// at once; the system also ends the copy (SIGKILL) when the thread that
// forked it ends, and a copy whose program has already gone ends at its
// first step. `fd` must stay open in the program for its whole life.
void close_in_copies(int fd);

// The same, and the copy's action on `signal` is the system's default again
// (a handler of the program's would tell the program, not end the copy).
void default_in_copies(int signal);

}  // namespace engine::forked_copies
