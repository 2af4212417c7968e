// The ghosts' reader on any bytes, for the world their header names: it
// accepts or refuses with a reason, and what it accepts is a path of the
// steps it claims, each a robot's frame, that the writer writes back byte for
// byte.
#include "fuzz_support.h"
#include "store/ghosts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static GhostPath path;
    static unsigned char back[GHOST_FILE_MAX];
    // The world the file names, so that the reader looks past its header.
    const unsigned seed = size >= 12 ? static_cast<unsigned>(data[8] | data[9] << 8 | data[10] << 16) |
                                           static_cast<unsigned>(data[11]) << 24
                                     : 0;
    char why[160] = "";
    if (parse_ghost(data, size, seed, &path, why, sizeof why) != 0) {
        if (why[0] == '\0' || path.steps != 0)
            broken_promise("a refusal without a reason, or with steps");
        return 0;
    }
    if (path.steps == 0 || path.steps > GHOST_STEPS_MAX || path.seed != seed)
        broken_promise("a path of no steps, too many, or another world's");
    for (unsigned i = 0; i < path.steps; ++i)
        if (path.step[i].frame >= GHOST_FRAMES || path.step[i].unused != 0)
            broken_promise("a step that is no robot's");
    const std::size_t n = format_ghost(path, back, sizeof back);
    if (n != size || std::memcmp(back, data, size) != 0)
        broken_promise("what was read is not written back the same");
    return 0;
}
