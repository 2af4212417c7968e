// The MIDI check: it never reads outside its input, and whatever it accepts the
// library loads with every track as long as the file says.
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
    if (check_midi_data(data, size) != 0)
        return 0;
    MemoryFile file = {data, size, 0};
    PACKFILE *f = open_memory_file(&file);
    MIDI *tune = f ? load_midi_pf(f) : nullptr;
    if (f)
        pack_fclose(f);
    if (!tune)
        broken_promise("accepted a tune the library does not load");
    if (tune->divisions <= 0)
        broken_promise("accepted a tune without a tick division");
    const int tracks = (data[10] << 8) | data[11];
    for (int t = 0; t < MIDI_TRACKS; ++t)
        if ((t < tracks) != (tune->track[t].data != nullptr && tune->track[t].len > 0))
            broken_promise("the library holds other tracks than the check walked");
    destroy_midi(tune);
    return 0;
}
