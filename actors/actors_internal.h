// The steps of a tick and the table upkeep behind actors/actors.h: for the
// actors' own files and their tests. The rest of the program drives the
// simulation through actors/actors.h alone.
#pragma once

#include "actors/actors.h"

struct WorldSpawns;

// Frees every actor slot, empties the AwakeList, zeroes the countdown.
void clear_actors();

// Takes the first free slot 1..1023, zeroes it, stores the position and
// heading and marks it alive. Returns the slot, or 0 when none is free.
int spawn_actor(float x, float y, float heading);
// spawn_actor for a caller that fills the table in order: the search starts
// at slot `first`, every slot below which the caller knows to be taken, so it
// takes the same slot without scanning them again. Returns 0 when no slot
// from `first` on is free.
int spawn_actor_from(int first, float x, float y, float heading);

// The player and the robots of a freshly built world into emptied tables, in
// the world's order (the player in slot 1), then the AwakeList refreshed and
// the Camera placed on the player at its current angle.
void populate_world(const WorldSpawns &spawns);

// The actor in `slot` fires from its next gun: sets its cooldown, takes the
// first free Shot slot (none when full) and plays the fire sample.
void fire_laser(int slot);

// Wakes the alive actors within 300 px of the player and puts to sleep the
// listed ones beyond it, keeping their grid marks.
void refresh_awake();

// Once per simulation tick: refresh_awake when the countdown is 0 (then 60), else count down.
void tick_awake();

// One tick of the player's robot: turn, fire, walk, animate, follow with the
// Camera, pick up energy, reach the crystal.
void update_player(unsigned held);
// One tick of every awake enemy robot, in AwakeList order.
void update_robots();
// One tick of every shot in use: fly, hit, age, show the impact, free.
void update_shots();

// PlayActorSample in the game: play_sample, unless there is no sample.
void play_actor_sample(SAMPLE *sample, int volume, int pan, int frequency);
