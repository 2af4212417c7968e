// The data path and the assets every scene draws and plays with: thirteen
// pictures, the robot and laser sheets once more in the colours every eye
// tells apart, the robot and laser frames cut from the four sheets, two
// samples, the tune and the intro script, loaded once from the executable's
// directory and kept until the program ends.
#pragma once

#include "shell/data_layout.h"

#include <allegro.h>

#include <cstddef>

constexpr int PATH_BUFFER_SIZE = 1024;
// Longest bare name of a file the game reads from DataPath ("grayjelly.bmp").
constexpr int DATA_NAME_MAX = 16;

// Directory of the executable with its trailing separator; every data file is read from it.
extern char DataPath[PATH_BUFFER_SIZE];

// Sets DataPath to `dir` (which must end with a separator). Returns 0, or -1
// when `dir` followed by a data file name might not fit a path buffer,
// leaving DataPath unchanged.
int set_data_path(const char *dir);

// Writes DataPath + `name` into `out`. Returns 0, or -1 when the result would
// not fit `size` bytes (then `out` holds an empty string).
int data_file_path(char *out, std::size_t size, const char *name);

enum ImageIndex {
    IMAGE_ICON = 1,
    IMAGE_ROBO,
    IMAGE_SOIL,
    IMAGE_LASER,
    IMAGE_VOID,
    IMAGE_TITLE,
    IMAGE_SPLASH,
    IMAGE_JELLY,
    IMAGE_GRAYJELLY,
    IMAGE_GAMEOVER,
    IMAGE_LIFE,
    IMAGE_CRYSTAL,
    IMAGE_CONGRATS,
    IMAGE_COUNT  // 14: entry 0 is never filled
};

// The robot and laser sheets in the safe colours, with the layouts of
// robo.bmp and laser.bmp; loaded right after the ImageTable, and kept apart
// from it, whose numbers the intro script names.
enum SafeSheetIndex { SAFE_SHEET_ROBO, SAFE_SHEET_LASER, SAFE_SHEET_COUNT };

constexpr int TEXT_FILE_SLOTS = 4;
constexpr int TEXT_SLOT_INTRO = 1;
// Largest image, sample or tune file read; a bigger one is refused unread.
constexpr std::size_t DATA_FILE_MAX = 16 * 1024 * 1024;
// Largest intro script; a bigger one is a failed load.
constexpr std::size_t TEXT_FILE_MAX = 1024 * 1024;

// File names in loading order, entries 1..13 (entry 0 is null), then the
// safe sheets'.
extern const char *const ImageFileNames[IMAGE_COUNT];
extern const char *const SafeSheetFileNames[SAFE_SHEET_COUNT];

// Filled once by load_assets, then only read.
extern BITMAP *ImageTable[IMAGE_COUNT];
extern BITMAP *SafeSheets[SAFE_SHEET_COUNT];
extern BITMAP *RobotFrames[ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW];  // level * 10 + frame
extern BITMAP *LaserFrames[ROBOT_LEVELS];
// The same frames cut from the safe-colour sheets.
extern BITMAP *SafeRobotFrames[ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW];
extern BITMAP *SafeLaserFrames[ROBOT_LEVELS];
extern MIDI *Music;
extern SAMPLE *StepSample;
extern SAMPLE *FireSample;
// Each slot: null, or an array of heap strings ending with a null pointer.
extern char **TextFiles[TEXT_FILE_SLOTS];

// Loads every asset from DataPath the first time it is called, starts the music
// (when it is on) and cuts the sprite sheets. Returns 0, or -1 when a load
// failed; every later call returns 0. A file fails to load when
// it is missing, not a regular file, larger than DATA_FILE_MAX, refused by its
// check (shell/file_checks.h), or (a picture) not of the size its use needs;
// a failed load prints one line naming the file on stderr.
int load_assets();

// Reads DataPath + `name` into TextFiles[slot], one string per line. Does
// nothing once a load has failed in this call of load_assets; counts a failure
// when the file cannot be read, is larger than TEXT_FILE_MAX, or memory runs out.
void load_text_file(int slot, const char *name);

// Checks DataPath + "default.cfg", which the software synth parses when the
// tune starts; load_assets calls it first while the synth is the MIDI driver,
// and counts a failure as a failed load of default.cfg. Returns 0, or -1 when
// the file is missing, not a regular file of at most 64 KiB, or fails its check.
int check_patch_index();

// For the tests:

// Forgets every loaded asset so that the next load_assets loads again, from
// wherever DataPath points by then.
void unload_assets();
