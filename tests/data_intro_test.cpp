// The intro script as the scroller reads it: only known commands with numbers
// that index real pictures, every robot level shown, text that fits the
// 320-pixel screen, and room left under every picture before the next line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int SCREEN_W = 320;
constexpr int FONT_W = 8;  // the library's default font
constexpr int SCROLL_ITEMS = 256;

struct Line {
    std::string text;
    bool command;
    char letter;
    long number;
};

// Lines as the loader keeps them (bytes below 32 dropped, 254 at most), and
// commands as the scroller reads them.
std::vector<Line> read_script(std::vector<std::string> *raw = nullptr)
{
    std::ifstream in(std::string(RUN_DIR) + "/intro.txt", std::ios::binary);
    std::vector<Line> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (raw)
            raw->push_back(line);
        std::string kept;
        for (unsigned char c : line)
            if (c >= 32 && kept.size() < 254)
                kept += static_cast<char>(c);
        Line l{kept, !kept.empty() && kept[0] == '\\', 0, 0};
        if (l.command) {
            l.letter = kept.size() > 1 ? kept[1] : 0;
            l.number = kept.size() > 2 ? std::strtol(kept.c_str() + 2, nullptr, 0) : 0;
        }
        lines.push_back(l);
    }
    return lines;
}

TEST(IntroScript, IsPlainPrintableTextOfShowableLines)
{
    std::vector<std::string> raw;
    std::vector<Line> lines = read_script(&raw);
    ASSERT_GT(lines.size(), 10u) << "intro.txt is missing or nearly empty";
    for (std::size_t i = 0; i < raw.size(); ++i)
        for (unsigned char c : raw[i])
            EXPECT_TRUE(c >= 32 && c < 127)
                << "line " << i + 1 << " holds byte " << int(c) << ", which the loader drops or the font lacks";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].command) {
            EXPECT_LE(int(lines[i].text.size()) * FONT_W, SCREEN_W)
                << "line " << i + 1 << " is cut off at the screen's edges: " << lines[i].text;
        }
    }
}

// Height of what a picture command shows; 0 for a number that shows nothing.
int picture_height(const Line &l)
{
    switch (l.letter) {
    case 'r': return l.number >= 0 && l.number <= 6 ? 48 : 0;
    case 'l': return l.number >= 0 && l.number <= 6 ? 16 : 0;
    case 'i':
        // icon, life and crystal are 32 high; the title is the whole screen.
        if (l.number == 1 || l.number == 11 || l.number == 12)
            return 32;
        return l.number >= 1 && l.number <= 13 ? 240 : 0;
    default: return 0;
    }
}

TEST(IntroScript, CommandsAreKnownAndTheirNumbersValid)
{
    std::vector<Line> lines = read_script();
    std::set<long> robot_rows;
    int items = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        if (!l.command) {
            ++items;
            continue;
        }
        const std::string where = "line " + std::to_string(i + 1) + ": " + l.text;
        switch (l.letter) {
        case 'r':
        case 'l':
        case 'i':
            EXPECT_GT(picture_height(l), 0) << where << " names no picture";
            if (l.letter == 'r')
                robot_rows.insert(l.number);
            ++items;
            break;
        case 's': EXPECT_GE(l.number, 0) << where; break;
        case 'm': EXPECT_GE(l.number, 1) << where << ": a speed below 1 stops the scroller"; break;
        default: ADD_FAILURE() << where << " is no command, and a text line cannot start with a backslash";
        }
    }
    for (long row = 0; row <= 6; ++row)
        EXPECT_TRUE(robot_rows.count(row)) << "the robot of level " << row << " is never shown";
    // One pass must fit the scroller's table with plenty of room.
    EXPECT_LT(items, SCROLL_ITEMS / 2);
}

// A picture delays nothing by itself: the wait after it must cover its height,
// or the next line is drawn over it.
TEST(IntroScript, EveryPictureIsFollowedByRoomForIt)
{
    std::vector<Line> lines = read_script();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int h = lines[i].command ? picture_height(lines[i]) : 0;
        if (h == 0)
            continue;
        ASSERT_LT(i + 1, lines.size()) << "the script ends on a picture";
        const Line &next = lines[i + 1];
        EXPECT_TRUE(next.command && next.letter == 's' && next.number >= h)
            << "line " << i + 1 << " (" << lines[i].text << ") is followed by " << next.text;
    }
}

}  // namespace
