// The BMP check: it never reads outside its input, and whatever it accepts the
// library's loader reads into a bitmap of the size the check reported.
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_library_without_display();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    int w = 0, h = 0;
    if (check_bmp_data(data, size, &w, &h) != 0)
        return 0;
    if (w < 1 || h < 1 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE)
        broken_promise("accepted an image of an impossible size");
    MemoryFile file = {data, size, 0};
    PACKFILE *f = open_memory_file(&file);
    BITMAP *image = f ? load_bmp_pf(f, nullptr) : nullptr;
    if (f)
        pack_fclose(f);
    if (!image)
        broken_promise("accepted an image the library does not load");
    if (image->w != w || image->h != h)
        broken_promise("the library read another size than the check");
    destroy_bitmap(image);
    return 0;
}
