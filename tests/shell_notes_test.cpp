// Prompts fitted to the picture's width: whole where they fit, closer where
// they nearly do, their last parts left out where they do not.
#include "shell/notes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Notes, APromptFitsAcrossThePicture)
{
    struct Case {
        std::vector<const char *> parts;
        const char *fitted;
    };
    // The second case is 41 characters with double spaces and 39 with single ones, so it is closed
    // up; the third is still 44 closed up, so its last part goes and the double space returns.
    const Case cases[] = {
        {{"A: choose", "B: back"}, "A: choose  B: back"},
        {{"Cross: pause", "Circle: back", "Right: faster"}, "Cross: pause Circle: back Right: faster"},
        {{"button 1: pause", "button 2: back", "Right: faster"}, "button 1: pause  button 2: back"},
        {{"button 1: watch", "button 3: delete", "button 2: back"}, "button 1: watch  button 3: delete"},
        {{"Esc: back"}, "Esc: back"},
        {{"a part far too long to fit across the picture at all"},
         "a part far too long to fit across the picture at all"},
        {{}, ""},
    };
    for (const Case &c : cases) {
        char out[80];
        fit_prompt(c.parts.data(), static_cast<int>(c.parts.size()), out, sizeof out);
        EXPECT_STREQ(out, c.fitted);
        // A lone part is kept even when too wide, as the 52-character one is, so the width limit
        // is checked only for longer lists.
        if (c.parts.size() > 1) {
            EXPECT_LE(std::strlen(out), static_cast<std::size_t>(NOTE_CHARS)) << out;
        }
    }
    char small[8];
    // Seven characters and the terminator fill the room; the temporary vector lives until the call
    // has returned.
    fit_prompt(std::vector<const char *>{"A: choose", "B: back"}.data(), 2, small, sizeof small);
    EXPECT_STREQ(small, "A: choo") << "cut to its room";
}

}  // namespace
