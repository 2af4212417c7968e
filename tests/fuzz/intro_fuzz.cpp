// The intro scroller on any script: the bytes are split into lines as the
// loader splits intro.txt, then read, placed, scrolled and drawn for thousands
// of updates. The table stays within its slots, every item stays where the
// scroll can put it, and the speed never reaches 0.
#include "fuzz_support.h"
#include "intro/intro.h"
#include "intro/intro_internal.h"
#include "shell/assets.h"
#include "shell/display.h"

#include <climits>
#include <cstddef>
#include <cstdint>

static constexpr int UPDATES = 4000;
static constexpr int DRAW_EVERY = 25;

// Pictures of several sizes, the title among them, in every table the
// script's commands name; made once.
static void make_pictures()
{
    BackBuffer = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    for (int row = 0; row < ROBOT_LEVELS; ++row) {
        RobotFrames[row * ROBOT_FRAMES_PER_ROW] = create_bitmap(ROBOT_FRAME_SIZE, ROBOT_FRAME_SIZE);
        LaserFrames[row] = create_bitmap(LASER_FRAME_SIZE, LASER_FRAME_SIZE);
        clear_to_color(RobotFrames[row * ROBOT_FRAMES_PER_ROW], makecol(255, 0, 255));
        clear_to_color(LaserFrames[row], makecol(0, 255, 0));
    }
    for (int i = 1; i < IMAGE_COUNT; ++i) {
        ImageTable[i] =
            i == IMAGE_TITLE ? create_bitmap(BACKBUFFER_W, BACKBUFFER_H) : create_bitmap(8 + 23 * i, 4 + 17 * i);
        clear_to_color(ImageTable[i], makecol(10 * i, 40, 90));
    }
    if (!BackBuffer)
        broken_promise("no memory for the pictures");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static bool started = false;
    if (!started) {
        start_library_without_display();
        make_pictures();
        started = true;
    }
    char **lines = split_text_lines(data, size);
    if (!lines)
        return 0;  // out of memory: the loader counts a failed load
    std::size_t count = 0;
    while (lines[count])
        ++count;

    TextFiles[TEXT_SLOT_INTRO] = lines;
    intro_reset();
    for (int update = 0; update < UPDATES; ++update) {
        intro_step();
        if (ScrollItemCount < 0 || ScrollItemCount > SCROLL_ITEM_SLOTS)
            broken_promise("the item count left the table");
        if (IntroSpeed < 1)
            broken_promise("a speed below 1");
        if (IntroScriptPos < 0 || static_cast<std::size_t>(IntroScriptPos) > count)
            broken_promise("the script position left the script");
        for (int i = 0; i < ScrollItemCount; ++i) {
            const ScrollItem &item = ScrollItems[i];
            // Items enter at the bottom edge and only ever move up.
            if (item.y > BACKBUFFER_H || item.y < -BACKBUFFER_H - 1)
                broken_promise("an item outside the scroll");
        }
        if (update % DRAW_EVERY == 0)
            IntroScene.draw();
    }
    TextFiles[TEXT_SLOT_INTRO] = nullptr;
    free_text_lines(lines);
    return 0;
}
