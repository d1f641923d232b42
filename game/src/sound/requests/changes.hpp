#pragma once
// Song changes: starting a place's song on entering it, the map scripts'
// cross-fade, the music under the menus and the small song services.

#include <cstdint>

namespace game::world { struct World; }

namespace game::sound::requests {

// A place's music routine: called with 1 it chooses the song (and maybe
// the ambience), with 0 it works out and sets its layers.
using MusicRoutine = void (*)(world::World&, std::int32_t);
// The current place's routine: the place table's own, else the map music
// choice's; none when neither has one.
MusicRoutine music_of(const world::World& world);
// Whether the sound is busy (a voice line, a task, a seek) or the map's
// chunks are still arriving: the song and ambience starts wait then.
bool must_wait(const world::World& world);

// One stage of starting the current place's song, on the place step
// counter: -1 while it must wait, 1 after a stage, 0 when done.
std::int32_t start_map_song(world::World& world);
// A map script's song change to song index s, stepped on the event's
// services step pair; when done it moves the event's step on.
void crossfade_to(world::World& world, std::int32_t song);
// The music under a menu: layer 0 at half, the place's own layers, or
// every layer silenced at once when the place sets none.
void update_under_menu(world::World& world);
// Asks for song index 40 unless it is in place.
void play_new_song(world::World& world);
// Asks for the layer set-up of the song in place (index 2 on).
void set_up_song_layers(world::World& world);
// Brings every channel of layer 1 down to volume 1.
void set_layer(world::World& world);

}  // namespace game::sound::requests
