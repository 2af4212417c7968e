// The program's scenes as main.cpp puts them together, for tests that run
// the real scenes by hand instead of through the loop.
#pragma once

#include "shell/loop.h"

extern const SceneTable ProgramScenes;

// Makes the program's table the one switch_scene looks in, and `id` current.
void enter_scene_by_hand(SceneId id);
// The record of the current scene.
const Scene &current_scene();
