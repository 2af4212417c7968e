// The player's choices made felt: the settings in force (store/settings.h)
// handed to the shell as values, at start-up and after every change the
// player keeps. The one place that applies a setting; the game scene reads
// the speed, the recording and the pause on a lost focus when it needs
// them, and the menu sets the display itself, as it must.
#pragma once

// Applies every setting in force now, and from now on each one the player
// changes, as it changes.
void apply_settings();
