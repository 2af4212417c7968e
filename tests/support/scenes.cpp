/*
 * Holds the program's five scenes in one table indexed by CurrentScene, so their order must match
 * the SceneId values.
 */
#include "support/scenes.h"

#include "game/game.h"
#include "intro/intro.h"
#include "menu/menu.h"
#include "shell/loop.h"

const SceneTable ProgramScenes = {{&IntroScene, &MenuScene, &GameScene, &ReplayScene, &OptionsScene}};

void enter_scene_by_hand(SceneId id)
{
    use_scenes(ProgramScenes);
    CurrentScene = id;
}

const Scene &current_scene()
{
    return *ProgramScenes.scene[CurrentScene];
}
