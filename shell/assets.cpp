// Loading every image, sample, the music and the intro script once, from the
// executable's directory, and cutting the sprite sheets into frames.
#include "shell/shell.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *const ImageFileNames[IMAGE_COUNT] = {
    nullptr,       "icon.bmp",      "robo.bmp",     "soil.bmp", "laser.bmp",
    "void.bmp",    "title.bmp",     "splash.bmp",   "jelly.bmp", "grayjelly.bmp",
    "gameover.bmp", "life.bmp",     "crystal.bmp",  "congrats.bmp",
};

BITMAP *ImageTable[IMAGE_COUNT];
BITMAP *RobotFrames[ROBOT_ROWS * ROBOT_FRAMES_PER_ROW];
BITMAP *LaserFrames[ROBOT_ROWS];
MIDI *Music;
SAMPLE *StepSample;
SAMPLE *FireSample;
char **TextFiles[TEXT_FILE_SLOTS];

static int AssetsPending = 1;
static int LoadFailures = 0;

static void report_failed_load(const char *name)
{
    std::fprintf(stderr, "crystalcore: could not load %s%s\n", DataPath, name);
    ++LoadFailures;
}

static std::uint32_t read_le32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

static int read_le16(const unsigned char *p)
{
    return p[0] | (p[1] << 8);
}

int check_bmp_file(const char *path)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return -1;
    unsigned char h[54] = {};
    std::size_t got = std::fread(h, 1, sizeof h, f);
    long file_size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        file_size = std::ftell(f);
    std::fclose(f);
    if (got < 26 || file_size < 26 || h[0] != 'B' || h[1] != 'M')
        return -1;

    std::uint32_t data_offset = read_le32(h + 10);
    std::uint32_t info_size = read_le32(h + 14);
    long width, height;
    int bpp;
    std::uint32_t compression = 0;
    if (info_size == 12) {  // OS/2 core header
        width = read_le16(h + 18);
        height = read_le16(h + 20);
        bpp = read_le16(h + 24);
    } else if (info_size >= 40 && got >= 54) {
        width = static_cast<std::int32_t>(read_le32(h + 18));
        height = static_cast<std::int32_t>(read_le32(h + 22));
        bpp = read_le16(h + 28);
        compression = read_le32(h + 30);
    } else {
        return -1;
    }
    if (height < 0)
        height = -height;
    if (width < 1 || height < 1 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        return -1;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return -1;
    if (data_offset >= static_cast<std::uint32_t>(file_size))
        return -1;

    const std::uint32_t BI_RGB_ = 0, BI_RLE8_ = 1, BI_RLE4_ = 2, BI_BITFIELDS_ = 3;
    if (compression == BI_RGB_ || compression == BI_BITFIELDS_) {
        unsigned long long stride = ((static_cast<unsigned long long>(width) * bpp + 31) / 32) * 4;
        if (data_offset + stride * height > static_cast<unsigned long long>(file_size))
            return -1;
    } else if (compression != BI_RLE8_ && compression != BI_RLE4_) {
        return -1;
    }
    return 0;
}

static BITMAP *load_image(const char *name)
{
    char path[PATH_BUFFER_SIZE];
    if (data_file_path(path, sizeof path, name) != 0 || check_bmp_file(path) != 0)
        return nullptr;
    return load_bitmap(path, nullptr);
}

static SAMPLE *load_sample_file(const char *name)
{
    char path[PATH_BUFFER_SIZE];
    if (data_file_path(path, sizeof path, name) != 0)
        return nullptr;
    return load_sample(path);
}

static MIDI *load_music_file(const char *name)
{
    char path[PATH_BUFFER_SIZE];
    if (data_file_path(path, sizeof path, name) != 0)
        return nullptr;
    return load_midi(path);
}

static void free_lines(char **lines)
{
    if (!lines)
        return;
    for (char **p = lines; *p; ++p)
        std::free(*p);
    std::free(lines);
}

// Appends a copy of `line` to `*lines` (count entries so far), keeping the
// closing null pointer. Returns 0, or -1 when memory ran out (nothing changed).
static int append_line(char ***lines, int count, const char *line, int len)
{
    char *copy = static_cast<char *>(std::malloc(len + 1));
    if (!copy)
        return -1;
    std::memcpy(copy, line, len);
    copy[len] = '\0';
    char **grown = static_cast<char **>(std::realloc(*lines, (count + 2) * sizeof(char *)));
    if (!grown) {
        std::free(copy);
        return -1;
    }
    grown[count] = copy;
    grown[count + 1] = nullptr;
    *lines = grown;
    return 0;
}

void load_text_file(int slot, const char *name)
{
    if (LoadFailures != 0 || slot < 0 || slot >= TEXT_FILE_SLOTS)
        return;
    TextFiles[slot] = nullptr;

    char path[PATH_BUFFER_SIZE];
    PACKFILE *f = nullptr;
    if (data_file_path(path, sizeof path, name) == 0)
        f = pack_fopen(path, F_READ);
    if (!f) {
        report_failed_load(name);
        return;
    }

    char **lines = nullptr;
    int count = 0;
    char line[TEXT_LINE_MAX + 2];
    int len = 0;
    int ok = 1;
    for (;;) {
        int c = pack_getc(f);
        if (c == EOF || c == '\n') {
            if (append_line(&lines, count, line, len) != 0) {
                ok = 0;
                break;
            }
            ++count;
            len = 0;
            if (c == EOF)
                break;
        } else if (c >= 32 && len < TEXT_LINE_MAX) {
            line[len++] = static_cast<char>(c);
        }
    }
    if (pack_ferror(f))
        ok = 0;
    pack_fclose(f);

    if (!ok) {
        free_lines(lines);
        report_failed_load(name);
        return;
    }
    TextFiles[slot] = lines;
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

int load_assets()
{
    LoadFailures = 0;
    if (!AssetsPending)
        return 0;
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);

    // Stop at the first failure: nothing after it is loaded.
    do {
        Music = load_music_file("mars.mid");
        if (!Music) {
            report_failed_load("mars.mid");
            break;
        }
        set_volume(-1, 155);
        // The tune is driven by the timer; without one (tools, tests) it stays silent.
        if (timer_driver)
            play_midi(Music, 1);

        for (int i = IMAGE_ICON; i < IMAGE_COUNT && LoadFailures == 0; ++i) {
            ImageTable[i] = load_image(ImageFileNames[i]);
            if (!ImageTable[i])
                report_failed_load(ImageFileNames[i]);
        }
        if (LoadFailures)
            break;

        StepSample = load_sample_file("step.wav");
        if (!StepSample) {
            report_failed_load("step.wav");
            break;
        }
        FireSample = load_sample_file("fire.wav");
        if (!FireSample)
            report_failed_load("fire.wav");
    } while (false);

    load_text_file(TEXT_SLOT_INTRO, "intro.txt");

    // A sheet too small for its layout is a failed load (counted once at most).
    if (ImageTable[IMAGE_ROBO] &&
        cut_frames(ImageTable[IMAGE_ROBO], RobotFrames, ROBOT_ROWS * ROBOT_FRAMES_PER_ROW,
                   ROBOT_FRAMES_PER_ROW, ROBOT_FRAME_SIZE) != 0 && LoadFailures == 0)
        report_failed_load("robo.bmp");
    if (ImageTable[IMAGE_LASER] &&
        cut_frames(ImageTable[IMAGE_LASER], LaserFrames, ROBOT_ROWS, ROBOT_ROWS, LASER_FRAME_SIZE) != 0 &&
        LoadFailures == 0)
        report_failed_load("laser.bmp");

    AssetsPending = 0;
    return LoadFailures;
}

void unload_assets()
{
    if (Music) {
        stop_midi();
        destroy_midi(Music);
        Music = nullptr;
    }
    for (BITMAP *&frame : RobotFrames) {
        if (frame)
            destroy_bitmap(frame);
        frame = nullptr;
    }
    for (BITMAP *&frame : LaserFrames) {
        if (frame)
            destroy_bitmap(frame);
        frame = nullptr;
    }
    for (BITMAP *&image : ImageTable) {
        if (image)
            destroy_bitmap(image);
        image = nullptr;
    }
    if (StepSample)
        destroy_sample(StepSample);
    if (FireSample)
        destroy_sample(FireSample);
    StepSample = FireSample = nullptr;
    for (char **&lines : TextFiles) {
        free_lines(lines);
        lines = nullptr;
    }
    AssetsPending = 1;
    LoadFailures = 0;
}
