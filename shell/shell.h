// The application shell: start-up, display modes and presentation, the scene
// loop, and the assets every scene draws with. Everything here lives until the
// program ends; nothing is ever freed by the game itself.
#pragma once

#include <allegro.h>

#include <cstddef>

// ---------------------------------------------------------------------------
// Display and start-up
// ---------------------------------------------------------------------------

struct DisplaySettingsRecord {
    int width;        // 320, or 640 with Stretch on
    int height;       // 240, or 480 with Stretch on
    int color_depth;  // chosen once at start-up, used for every mode set
    int fullscreen;   // 1: GFX_AUTODETECT, 0: GFX_AUTODETECT_WINDOWED
    int stretch;      // 1: the BackBuffer is scaled over the whole screen
};

constexpr int BACKBUFFER_W = 320;
constexpr int BACKBUFFER_H = 240;
constexpr int PATH_BUFFER_SIZE = 1024;

extern DisplaySettingsRecord DisplaySettings;
// The one 320x240 memory bitmap every scene draws into; made once at start-up.
extern BITMAP *BackBuffer;
// Directory of the executable with its trailing separator; every data file is read from it.
extern char DataPath[PATH_BUFFER_SIZE];

// Starts the library, the display, input, timer and sound, and makes the
// BackBuffer. `icon` is the XPM for the window icon, or null. Returns 0, or 1
// after showing the failure message when no display mode or bitmap could be made.
int shell_start(void *icon);

// Longest bare name of a file the game reads from DataPath ("grayjelly.bmp").
constexpr int DATA_NAME_MAX = 16;

// Sets DataPath to `dir` (which must end with a separator). Returns 0, or -1
// when `dir` followed by a data file name might not fit a path buffer,
// leaving DataPath unchanged.
int set_data_path(const char *dir);

// Writes the executable's directory, with its trailing separator, into `out`:
// the bytes of /proc/self/exe as the file system has them, or the library's
// answer where there is no /proc. Returns 0, or -1 when there is none or the
// name fills `size` bytes (a cut name would be another folder).
int find_executable_dir(char *out, std::size_t size);

// Makes the library pass file names to the system byte for byte, and points its
// MIDI output at the software synth with the patch index DataPath +
// "default.cfg" through its settings override, so that the game needs no
// allegro.cfg. Call after allegro_init and set_data_path, before install_sound.
// Returns 0, or -1 when DataPath cannot be written into the settings.
int override_library_settings();

// Writes DataPath + `name` into `out`. Returns 0, or -1 when the result would
// not fit `size` bytes (then `out` holds an empty string).
int data_file_path(char *out, std::size_t size, const char *name);

// Sets the display mode again from DisplaySettings; the caller must have put the
// real screen back into `screen`. Returns 1 on success, 0 when no mode was set;
// then the previous mode is restored if possible, so `screen` stays valid.
int reset_display_mode();

// Copies the BackBuffer to the screen, 1:1 or scaled over the whole screen.
void present_frame();

// The window's close button: puts an Escape with character code 0 into the key buffer.
void on_close_button();

// Shows the one message the user ever sees: "Initialization failed.\n".
void report_failed_start();

// ---------------------------------------------------------------------------
// Scenes and the fixed-rate loop
// ---------------------------------------------------------------------------

struct Scene {
    int (*init)();    // 0 ready, non-zero failed
    void (*leave)();
    void (*update)();  // once per tick, 60 a second
    void (*draw)();    // into the BackBuffer, only after at least one update
};

constexpr int TICKS_PER_SECOND = 60;
// Most updates one pass of the loop runs before it draws. A stall longer than
// this (a quarter second) is not replayed: the backlog beyond it is dropped, so
// a suspended or overloaded machine resumes at normal speed instead of running
// the game on unseen, and a machine that cannot keep up still draws.
constexpr int MAX_CATCHUP_UPDATES = 15;

extern volatile int TickCount;  // written only by tick_handler
extern int FramesPerSecond;     // frames drawn in the last one-second window
extern int QuitRequested;       // ends the loop after its current pass
extern const Scene *CurrentScene;

// What the loop needs from the platform; the tests drive the loop with their own.
struct LoopPlatform {
    int (*read_ticks)();   // the tick counter, read afresh on every call
    void (*idle)();        // give the processor away for about a millisecond
    void (*present)();     // show the frame just drawn
};

// Installs the 60 Hz timer and runs `first` until Quit. Returns 0 after Quit,
// 1 when `first`'s init failed or a scene gave up with quit_with_failure
// (the failure message has then been shown).
int run_scene_loop(const Scene *first);
// The loop itself, on the given platform; run_scene_loop uses the real one.
int run_scene_loop_on(const Scene *first, const LoopPlatform &platform);
// Leaves the current scene and enters `next`; returns next's init result.
int switch_scene(const Scene *next);
// The timer callback: TickCount += 1.
void tick_handler();
// For a scene that finds the program cannot go on (no display mode left, a
// scene that could not be built): shows the failure message and ends the loop
// after its current pass, as a failed start with status 1.
void quit_with_failure();

// ---------------------------------------------------------------------------
// Assets
// ---------------------------------------------------------------------------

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

constexpr int ROBOT_ROWS = 7;
constexpr int ROBOT_FRAMES_PER_ROW = 10;
constexpr int ROBOT_FRAME_SIZE = 48;
constexpr int LASER_FRAME_SIZE = 16;
constexpr int TEXT_FILE_SLOTS = 4;
constexpr int TEXT_SLOT_INTRO = 1;
constexpr int TEXT_LINE_MAX = 254;  // stored bytes per line; longer lines are cut
// Images larger than this in either direction are refused before loading.
constexpr int IMAGE_MAX_SIDE = 4096;
// Largest image, sample or tune file read; a bigger one is refused unread.
constexpr std::size_t DATA_FILE_MAX = 16 * 1024 * 1024;
// Largest intro script; a bigger one is a failed load.
constexpr std::size_t TEXT_FILE_MAX = 1024 * 1024;

// File names in loading order, entries 1..13 (entry 0 is null).
extern const char *const ImageFileNames[IMAGE_COUNT];

extern BITMAP *ImageTable[IMAGE_COUNT];
extern BITMAP *RobotFrames[ROBOT_ROWS * ROBOT_FRAMES_PER_ROW];  // row * 10 + frame
extern BITMAP *LaserFrames[ROBOT_ROWS];
extern MIDI *Music;
extern SAMPLE *StepSample;
extern SAMPLE *FireSample;
// Each slot: null, or an array of heap strings ending with a null pointer.
extern char **TextFiles[TEXT_FILE_SLOTS];

// Loads every asset from DataPath the first time it is called, starts the music
// and cuts the sprite sheets. Returns the number of failed loads (0 or 1); every
// later call returns 0. A file fails to load when it is missing, not a regular
// file, larger than DATA_FILE_MAX, refused by its check below, or (a picture)
// not of the size its use needs; a failed load prints one line naming the file
// on stderr.
int load_assets();

// Reads DataPath + `name` into TextFiles[slot], one string per line. Does
// nothing once a load has failed in this call of load_assets; counts a failure
// when the file cannot be read, is larger than TEXT_FILE_MAX, or memory runs out.
void load_text_file(int slot, const char *name);

// The checks a data file passes before the library's loader sees its bytes.
// The loaders and the MIDI player trust every length and index they read, so
// each check walks the whole structure they will walk. Each returns 0 when the
// library can use the bytes safely and -1 otherwise; none reads outside
// data[0..size).

// A BMP the library's loader reads completely and correctly: an uncompressed
// image (or 16/32-bit bit fields the loader knows), stored bottom-up, of
// 1..IMAGE_MAX_SIDE pixels a side, whose pixel rows lie within the file and,
// at 8 bits or fewer, whose palette is all there and covers every pixel. Sets
// *w and *h to its size.
int check_bmp_data(const unsigned char *data, std::size_t size, int *w, int *h);

// A standard MIDI file of format 0 or 1 with 1..32 tracks and a positive
// tick division, in which every track lies within the file and every event
// within its track, every data byte is below 128, and every track ends with
// its end-of-track event; at least one track must take time to play.
int check_midi_data(const unsigned char *data, std::size_t size);

// A RIFF WAVE of 8- or 16-bit PCM, mono or stereo, at 4000..96000 Hz, with
// one format chunk that agrees with itself, then one data chunk of whole
// frames, every chunk within the file.
int check_wav_data(const unsigned char *data, std::size_t size);

// The software synth's patch index (default.cfg), which the library reads
// itself: lines the library reads whole, and a drum block ("N begin_multipatch")
// that keeps every drum inside the library's patch table.
int check_patch_index_data(const unsigned char *data, std::size_t size);

// Checks DataPath + "default.cfg", which the software synth parses when the
// tune starts; load_assets calls it first while the synth is the MIDI driver,
// and counts a failure as a failed load of default.cfg. Returns 0, or -1 when
// the file is missing, not a regular file of at most 64 KiB, or fails its check.
int check_patch_index();

// A file's bytes in memory, which open_memory_file opens for the library's _pf
// loaders (read only). The bytes must outlive the PACKFILE; pack_fclose it.
struct MemoryFile {
    const unsigned char *data;
    std::size_t size;
    std::size_t pos;
};
PACKFILE *open_memory_file(MemoryFile *file);

// The intro script's lines: a line ends at a line feed or at the end, bytes
// below 32 are dropped, and the bytes beyond TEXT_LINE_MAX of a line are cut.
// UTF-8 characters are kept; every other byte above 127 becomes a '?'.
// Returns a heap array of heap strings ending with a null pointer, or null
// when memory runs out. free_text_lines releases it.
char **split_text_lines(const unsigned char *data, std::size_t size);
void free_text_lines(char **lines);

// Forgets every loaded asset so that the next load_assets loads again. The game
// never calls this; the tests do, to load from several data directories.
void unload_assets();

// ---------------------------------------------------------------------------
// Game controller
// ---------------------------------------------------------------------------

// The first controller as directions and buttons. The keyboard stays the
// game's own input; a controller only adds a second way to hold the same keys.
enum PadBit : unsigned {
    PAD_LEFT = 1u << 0,
    PAD_RIGHT = 1u << 1,
    PAD_UP = 1u << 2,
    PAD_DOWN = 1u << 3,
    PAD_DIRECTIONS = PAD_LEFT | PAD_RIGHT | PAD_UP | PAD_DOWN,
    PAD_BUTTON1 = 1u << 4,  // fire; choose in the menu
    PAD_BUTTON2 = 1u << 5,  // Escape
    PAD_BUTTON3 = 1u << 6,  // F
    PAD_OTHER_BUTTON = 1u << 7,
    PAD_BUTTONS = PAD_BUTTON1 | PAD_BUTTON2 | PAD_BUTTON3 | PAD_OTHER_BUTTON,
};

// One reading of the controller's first stick and its buttons.
struct PadReading {
    int x;             // -127..127, left to right
    int y;             // -127..127, up to down
    unsigned buttons;  // bit i: button i held
};

// A stick this far from its centre (of 127) counts as pushed: a resting
// analogue stick never drifts past it.
constexpr int PAD_DEAD_ZONE = 48;
// A direction held this many updates starts repeating, once every interval.
constexpr int PAD_REPEAT_DELAY = 24;
constexpr int PAD_REPEAT_INTERVAL = 6;

struct PadState {
    unsigned held;     // PadBits held now
    unsigned pressed;  // PadBits held now and not at the update before
    unsigned repeats;  // directions pressed now, or due for a repeat while held
    int held_ticks;    // updates the current set of directions has been held
};
extern PadState Pad;

// The next state from a reading: dead zone, edges and repeats. No side effects.
void step_pad(PadState *pad, const PadReading &reading);

// Installs the library's joystick support. A missing controller or a failure
// is normal and silent: the game then reads the keyboard alone.
void install_pad();

// Polls the first controller and steps Pad; call once per update. Without a
// controller, Pad stays all clear.
void update_pad();

// Where update_pad gets its reading: the first controller, unless a test
// puts its own here.
using PadReadFn = PadReading (*)();
extern PadReadFn ReadPad;
PadReading read_first_controller();
