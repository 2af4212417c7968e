// The intro scroller: reads the script one line per update, places text lines
// and pictures centred just below the bottom edge, and moves every item up one
// pixel per scroll step. Reading and scrolling (intro_step) never touch the
// screen or the keyboard, so they run the same with or without a display.
#include "intro/intro.h"

#include "intro/intro_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/pad.h"
#include "shell/sound.h"

#include <climits>
#include <cstdlib>

ScrollItem ScrollItems[SCROLL_ITEM_SLOTS];
int ScrollItemCount = 0;
int IntroClock = 0;
int IntroNextRead = 0;
int IntroScriptPos = 0;
int IntroSpeed = 1;

struct ScriptCommand {
    char letter;
    long number;
};

static bool is_command(const char *line)
{
    return line[0] == '\\';
}

// A line of fewer than three characters has the number 0.
static ScriptCommand read_command(const char *line)
{
    ScriptCommand command = {line[1], 0};
    if (line[1] != '\0' && line[2] != '\0')
        command.number = std::strtol(line + 2, nullptr, 0);
    return command;
}

BITMAP *intro_picture(const char *line)
{
    if (!line || !is_command(line))
        return nullptr;
    const ScriptCommand command = read_command(line);
    const long n = command.number;
    switch (command.letter) {
    case 'r': return n >= 0 && n < ROBOT_LEVELS ? RobotFrames[n * ROBOT_FRAMES_PER_ROW] : nullptr;
    case 'l': return n >= 0 && n < ROBOT_LEVELS ? LaserFrames[n] : nullptr;
    case 'i': return n >= 1 && n < IMAGE_COUNT ? ImageTable[n] : nullptr;
    default: return nullptr;
    }
}

// The clock value `steps` scroll steps from now at `speed`, held at the
// clock's limit rather than wrapping; a negative count waits nothing.
static int clock_after(long steps, int speed)
{
    if (steps <= 0)
        return IntroClock;
    if (steps > (INT_MAX - IntroClock) / speed)
        return INT_MAX;
    return IntroClock + static_cast<int>(steps * speed);
}

static int item_height(const char *line)
{
    BITMAP *picture = intro_picture(line);
    return picture ? picture->h : text_height(font);
}

// A new item enters just below the bottom edge, centred. When the table is full
// of items still to be seen (only a script of pictures without waits at a crawl
// can do that), the new one is left out rather than overrunning it.
static void add_item(const char *line, int width)
{
    if (ScrollItemCount == SCROLL_ITEM_SLOTS)
        return;
    ScrollItems[ScrollItemCount++] = {line, BACKBUFFER_W / 2 - width / 2, BACKBUFFER_H};
}

// Every item up one pixel. Items that have gone out at the top give their
// entries back; the others close up in order, so the drawing order holds.
static void scroll_items()
{
    int kept = 0;
    for (int i = 0; i < ScrollItemCount; ++i) {
        ScrollItem item = ScrollItems[i];
        item.y -= 1;
        if (item.y < -item_height(item.text))
            continue;
        ScrollItems[kept++] = item;
    }
    ScrollItemCount = kept;
}

// Reads the next script line. Every line takes one update; only a text line and
// a wait delay the line after it.
static void read_script_line()
{
    char *const *script = TextFiles[TEXT_SLOT_INTRO];
    const char *line = script ? script[IntroScriptPos] : nullptr;
    if (!line) {
        // The end: the first line comes in the next update.
        IntroScriptPos = 0;
        return;
    }
    ++IntroScriptPos;

    if (!is_command(line)) {
        add_item(line, text_length(font, line));
        IntroNextRead = clock_after(text_height(font) + 1, IntroSpeed);
        return;
    }
    const ScriptCommand command = read_command(line);
    if (command.letter == 's') {
        // Counted at the speed in force now; a later \m does not change it.
        IntroNextRead = clock_after(command.number, IntroSpeed);
    } else if (command.letter == 'm') {
        // Every update divides by the speed, so it never goes below 1.
        if (command.number >= 1)
            IntroSpeed = command.number > INT_MAX ? INT_MAX : static_cast<int>(command.number);
    } else if (BITMAP *picture = intro_picture(line)) {
        add_item(line, picture->w);
    }
}

void intro_reset()
{
    IntroClock = 0;
    IntroNextRead = 0;
    IntroScriptPos = 0;
    IntroSpeed = 1;
    ScrollItemCount = 0;
}

void intro_step()
{
    if (IntroClock >= IntroNextRead)
        read_script_line();
    if (IntroClock < INT_MAX)
        ++IntroClock;
    if (IntroClock % IntroSpeed == IntroSpeed - 1)
        scroll_items();
}

static int intro_init()
{
    if (load_assets() != 0)
        return -1;
    set_music_level(MUSIC_FULL);
    intro_reset();
    return 0;
}

static void intro_leave() {}

static void intro_update(const TickInput &input)
{
    // Any key typed (F2 too, which never reaches the typed keys), any button,
    // and the window's close button lead on.
    const bool key = input.typed_count > 0 || (input.commands & COMMAND_OPTIONS);
    if (key || input.close || (input.pad_pressed & PAD_BUTTONS)) {
        // The menu is built on this first visit; without it there is no program.
        if (switch_scene(SCENE_MENU) != 0)
            quit_with_failure();
        return;
    }
    intro_step();
}

static void intro_draw()
{
    if (ImageTable[IMAGE_TITLE])
        blit(ImageTable[IMAGE_TITLE], BackBuffer, 0, 0, 0, 0, BACKBUFFER_W, BACKBUFFER_H);
    else
        clear_to_color(BackBuffer, makecol(0, 0, 0));
    const int white = makecol(255, 255, 255);
    for (int i = 0; i < ScrollItemCount; ++i) {
        const ScrollItem &item = ScrollItems[i];
        if (is_command(item.text)) {
            // Masked: the picture's transparent colour leaves the title visible.
            if (BITMAP *picture = intro_picture(item.text))
                draw_sprite(BackBuffer, picture, item.x, item.y);
        } else {
            // Passed as an argument, so a '%' in the script is shown as it is.
            textprintf_ex(BackBuffer, font, item.x, item.y, white, -1, "%s", item.text);
        }
    }
}

const Scene IntroScene = {intro_init, intro_leave, intro_update, intro_draw};
