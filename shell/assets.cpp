// Loading every image, sample, the music and the intro script once, from the
// executable's directory, and cutting the sprite sheets into frames.
#include "shell/assets.h"

#include "shell/display.h"
#include "shell/file_checks.h"
#include "shell/sound.h"
#include "store/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// clang-format off
const char *const ImageFileNames[IMAGE_COUNT] = {
    nullptr,       "icon.bmp",      "robo.bmp",     "soil.bmp", "laser.bmp",
    "void.bmp",    "title.bmp",     "splash.bmp",   "jelly.bmp", "grayjelly.bmp",
    "gameover.bmp", "life.bmp",     "crystal.bmp",  "congrats.bmp",
};
// clang-format on
const char *const SafeSheetFileNames[SAFE_SHEET_COUNT] = {"robo_safe.bmp", "laser_safe.bmp"};

char DataPath[PATH_BUFFER_SIZE] = "";
BITMAP *ImageTable[IMAGE_COUNT];
BITMAP *SafeSheets[SAFE_SHEET_COUNT];
BITMAP *RobotFrames[ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW];
BITMAP *LaserFrames[ROBOT_LEVELS];
BITMAP *SafeRobotFrames[ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW];
BITMAP *SafeLaserFrames[ROBOT_LEVELS];
MIDI *Music;
SAMPLE *StepSample;
SAMPLE *FireSample;
char **TextFiles[TEXT_FILE_SLOTS];

int set_data_path(const char *dir)
{
    std::size_t len = std::strlen(dir);
    if (len + DATA_NAME_MAX >= sizeof DataPath)
        return -1;
    std::memcpy(DataPath, dir, len + 1);
    return 0;
}

int data_file_path(char *out, std::size_t size, const char *name)
{
    int n = std::snprintf(out, size, "%s%s", DataPath, name);
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        if (size > 0)
            out[0] = '\0';
        return -1;
    }
    return 0;
}

static int AssetsPending = 1;
static int LoadFailures = 0;

static void report_failed_load(const char *name)
{
    std::fprintf(stderr, "crystalcore: could not load %s%s\n", DataPath, name);
    ++LoadFailures;
}

// The size each picture's use needs: exact where the code samples or lays it
// out by fixed positions, a smallest size for the sheets it cuts, and a most for
// the pictures that are centred or shown whole on the 320x240 view.
struct ImageSizeRule {
    int min_w, min_h, max_w, max_h;
};

// clang-format off
static const ImageSizeRule ImageSizeRules[IMAGE_COUNT] = {
    {0, 0, 0, 0},
    {1, 1, BACKBUFFER_W, BACKBUFFER_H},  // icon.bmp: shown whole if the intro names it
    {ROBOT_FRAMES_PER_ROW * ROBOT_FRAME_SIZE, ROBOT_LEVELS * ROBOT_FRAME_SIZE, IMAGE_MAX_SIDE,
     IMAGE_MAX_SIDE},                    // robo.bmp: 7 rows of 10 frames
    {128, 32, 128, 32},                  // soil.bmp: the terrain mapper wraps u at 128, v at 32
    {ROBOT_LEVELS * LASER_FRAME_SIZE, LASER_FRAME_SIZE, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE},  // laser.bmp
    {128, 32, 128, 32},                  // void.bmp: as soil.bmp
    {BACKBUFFER_W, BACKBUFFER_H, BACKBUFFER_W, BACKBUFFER_H},  // title.bmp: blitted as the background
    {16, 16, 16, 16},                    // splash.bmp: turned about (8, 8) like a laser frame
    {64, 16, 64, 16},                    // jelly.bmp: the energy bar
    {64, 16, 64, 16},                    // grayjelly.bmp
    {1, 1, BACKBUFFER_W, BACKBUFFER_H},  // gameover.bmp: centred banner
    {32, 32, 32, 32},                    // life.bmp: centred on its cell as 32x32
    {32, 32, 32, 32},                    // crystal.bmp
    {1, 1, BACKBUFFER_W, BACKBUFFER_H},  // congrats.bmp
};
// clang-format on
// The safe sheets follow the rules of the sheets whose layouts they have.
static constexpr int SafeSheetLayouts[SAFE_SHEET_COUNT] = {IMAGE_ROBO, IMAGE_LASER};

// Reads DataPath + `name` whole, if it is a regular file of at most `max`
// bytes. Returns 0 (the caller frees out->data), or -1.
static int read_data_file(const char *name, std::size_t max, FileRead *out)
{
    *out = {nullptr, 0, false};
    char path[PATH_BUFFER_SIZE];
    if (data_file_path(path, sizeof path, name) != 0 || read_file_bounded(path, max, out) != 0)
        return -1;
    if (out->cut) {
        std::free(out->data);
        *out = {nullptr, 0, false};
        return -1;
    }
    return 0;
}

// Reads `name`, checks its bytes with check(data, size) and hands exactly
// those bytes to load(packfile), so the library never reads the file itself.
// Returns what load returned, or null.
template <typename Check, typename Load>
static auto load_checked(const char *name, Check check, Load load) -> decltype(load(nullptr))
{
    FileRead file;
    if (read_data_file(name, DATA_FILE_MAX, &file) != 0)
        return nullptr;
    decltype(load(nullptr)) loaded = nullptr;
    if (check(file.data, file.size) == 0) {
        MemoryFile memory = {file.data, file.size, 0};
        if (PACKFILE *f = open_memory_file(&memory)) {
            loaded = load(f);
            pack_fclose(f);
        }
    }
    std::free(file.data);
    return loaded;
}

// A picture of the wrong size for its use counts as a failed load.
static BITMAP *load_image(const char *name, const ImageSizeRule &rule)
{
    auto check = [&rule](const unsigned char *data, std::size_t size) {
        int w, h;
        if (check_bmp_data(data, size, &w, &h) != 0)
            return -1;
        return w >= rule.min_w && h >= rule.min_h && w <= rule.max_w && h <= rule.max_h ? 0 : -1;
    };
    return load_checked(name, check, [](PACKFILE *f) { return load_bmp_pf(f, nullptr); });
}

static MIDI *load_music(const char *name)
{
    return load_checked(name, check_midi_data, load_midi_pf);
}

static SAMPLE *load_sound(const char *name)
{
    return load_checked(name, check_wav_data, load_wav_pf);
}

void load_text_file(int slot, const char *name)
{
    if (LoadFailures != 0 || slot < 0 || slot >= TEXT_FILE_SLOTS)
        return;
    TextFiles[slot] = nullptr;
    FileRead file;
    if (read_data_file(name, TEXT_FILE_MAX, &file) == 0) {
        TextFiles[slot] = split_text_lines(file.data, file.size);
        std::free(file.data);
    }
    if (!TextFiles[slot])
        report_failed_load(name);
}

int check_patch_index()
{
    FileRead file;
    int result = read_data_file("default.cfg", 64 * 1024, &file);
    if (result == 0) {
        result = check_patch_index_data(file.data, file.size);
        std::free(file.data);
    }
    return result;
}

// Cuts `sheet` into `count` square frames of `size`, `per_row` to a row.
// Returns 0, or -1 when the sheet is too small for the layout.
static int cut_frames(BITMAP *sheet, BITMAP **frames, int count, int per_row, int size)
{
    for (int i = 0; i < count; ++i) {
        int x = (i % per_row) * size;
        int y = (i / per_row) * size;
        if (x + size > sheet->w || y + size > sheet->h)
            return -1;
        frames[i] = create_sub_bitmap(sheet, x, y, size, size);
        if (!frames[i])
            return -1;
    }
    return 0;
}

// A sheet and the frames cut from it.
struct SheetCut {
    BITMAP *sheet;
    const char *name;
    BITMAP **frames;
    int count, per_row, size;
};

int load_assets()
{
    LoadFailures = 0;
    if (!AssetsPending)
        return 0;
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);

    // Stop at the first failure: nothing after it is loaded.
    do {
        Music = load_music("mars.mid");
        if (!Music) {
            report_failed_load("mars.mid");
            break;
        }
        set_music_level(MUSIC_FULL);
        // The software synth reads its patch index itself when the tune starts.
        if (midi_driver && midi_driver->id == MIDI_DIGMID && check_patch_index() != 0) {
            report_failed_load("default.cfg");
            break;
        }
        start_tune();

        for (int i = IMAGE_ICON; i < IMAGE_COUNT && LoadFailures == 0; ++i) {
            ImageTable[i] = load_image(ImageFileNames[i], ImageSizeRules[i]);
            if (!ImageTable[i])
                report_failed_load(ImageFileNames[i]);
        }
        for (int i = 0; i < SAFE_SHEET_COUNT && LoadFailures == 0; ++i) {
            SafeSheets[i] = load_image(SafeSheetFileNames[i], ImageSizeRules[SafeSheetLayouts[i]]);
            if (!SafeSheets[i])
                report_failed_load(SafeSheetFileNames[i]);
        }
        if (LoadFailures)
            break;

        StepSample = load_sound("step.wav");
        if (!StepSample) {
            report_failed_load("step.wav");
            break;
        }
        FireSample = load_sound("fire.wav");
        if (!FireSample)
            report_failed_load("fire.wav");
    } while (false);

    load_text_file(TEXT_SLOT_INTRO, "intro.txt");

    // A sheet too small for its layout is a failed load (counted once at most).
    constexpr int ROBOT_FRAME_COUNT = ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW;
    const SheetCut sheets[] = {
        {ImageTable[IMAGE_ROBO], ImageFileNames[IMAGE_ROBO], RobotFrames, ROBOT_FRAME_COUNT, ROBOT_FRAMES_PER_ROW,
         ROBOT_FRAME_SIZE},
        {ImageTable[IMAGE_LASER], ImageFileNames[IMAGE_LASER], LaserFrames, ROBOT_LEVELS, ROBOT_LEVELS,
         LASER_FRAME_SIZE},
        {SafeSheets[SAFE_SHEET_ROBO], SafeSheetFileNames[SAFE_SHEET_ROBO], SafeRobotFrames, ROBOT_FRAME_COUNT,
         ROBOT_FRAMES_PER_ROW, ROBOT_FRAME_SIZE},
        {SafeSheets[SAFE_SHEET_LASER], SafeSheetFileNames[SAFE_SHEET_LASER], SafeLaserFrames, ROBOT_LEVELS,
         ROBOT_LEVELS, LASER_FRAME_SIZE},
    };
    for (const SheetCut &cut : sheets)
        if (cut.sheet && cut_frames(cut.sheet, cut.frames, cut.count, cut.per_row, cut.size) != 0 && LoadFailures == 0)
            report_failed_load(cut.name);

    AssetsPending = 0;
    return LoadFailures ? -1 : 0;
}

void unload_assets()
{
    if (Music) {
        stop_tune();
        destroy_midi(Music);
        Music = nullptr;
    }
    for (BITMAP **frames : {RobotFrames, SafeRobotFrames})
        for (int i = 0; i < ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW; ++i) {
            if (frames[i])
                destroy_bitmap(frames[i]);
            frames[i] = nullptr;
        }
    for (BITMAP **frames : {LaserFrames, SafeLaserFrames})
        for (int i = 0; i < ROBOT_LEVELS; ++i) {
            if (frames[i])
                destroy_bitmap(frames[i]);
            frames[i] = nullptr;
        }
    for (BITMAP *&image : ImageTable) {
        if (image)
            destroy_bitmap(image);
        image = nullptr;
    }
    for (BITMAP *&sheet : SafeSheets) {
        if (sheet)
            destroy_bitmap(sheet);
        sheet = nullptr;
    }
    if (StepSample)
        destroy_sample(StepSample);
    if (FireSample)
        destroy_sample(FireSample);
    StepSample = FireSample = nullptr;
    for (char **&lines : TextFiles) {
        free_text_lines(lines);
        lines = nullptr;
    }
    AssetsPending = 1;
    LoadFailures = 0;
}
