// The WAV check: it never reads outside its input, and whatever it accepts the
// library loads as a sample of a sane rate with at least one frame.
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
    if (check_wav_data(data, size) != 0)
        return 0;
    MemoryFile file = {data, size, 0};
    PACKFILE *f = open_memory_file(&file);
    SAMPLE *sound = f ? load_wav_pf(f) : nullptr;
    if (f)
        pack_fclose(f);
    if (!sound)
        broken_promise("accepted a sample the library does not load");
    if (sound->len < 1 || sound->freq < 4000 || sound->freq > 96000 || (sound->bits != 8 && sound->bits != 16))
        broken_promise("the library read another sample than the check");
    destroy_sample(sound);
    return 0;
}
