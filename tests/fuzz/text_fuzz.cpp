// The intro script's line splitter: for any bytes, one line more than there are
// line feeds, each of at most TEXT_LINE_MAX bytes, none of them below 32, and
// each one the library measures and draws as text without running away.
#include "fuzz_support.h"
#include "shell/display.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static BITMAP *page = nullptr;
    if (!page) {
        start_library_without_display();
        page = create_bitmap(BACKBUFFER_W, 16);
    }
    char **lines = split_text_lines(data, size);
    if (!lines)
        return 0;  // out of memory: the loader counts a failed load
    std::size_t feeds = 0;
    for (std::size_t i = 0; i < size; ++i)
        feeds += data[i] == '\n';
    std::size_t count = 0;
    for (char **p = lines; *p; ++p, ++count) {
        const std::size_t len = std::strlen(*p);
        if (len > static_cast<std::size_t>(TEXT_LINE_MAX))
            broken_promise("a line longer than the limit");
        for (std::size_t i = 0; i < len; ++i)
            if (static_cast<unsigned char>((*p)[i]) < 32)
                broken_promise("a control byte kept");
        if (text_length(font, *p) < 0)
            broken_promise("a negative width");
        textprintf_ex(page, font, 0, 0, makecol(255, 255, 255), -1, "%s", *p);
    }
    if (count != feeds + 1)
        broken_promise("not one line more than there are line feeds");
    free_text_lines(lines);
    return 0;
}
