// The player's presence in a tick's input.
#include "shell/idle.h"

#include "shell/input.h"

// Gathers every sign into one flag without returning early, so the pointer's place is stored even
// when a key has already settled the answer.
bool player_was_here(const TickInput &in, PointerSpot *spot)
{
    bool here = in.typed_count > 0 || in.pad_held != 0 || in.pad_pressed != 0 || in.mouse.buttons != 0 ||
                in.mouse.presses > 0 || in.commands != 0 || in.close;
    for (const std::uint32_t word : in.keys_held)
        here = here || word != 0;
    for (const std::uint8_t presses : in.key_presses)
        here = here || presses != 0;
    // Must come before the spot is overwritten; until known is set, its x and y are not read.
    const bool moved = spot->known && (in.mouse.x != spot->x || in.mouse.y != spot->y);
    *spot = {in.mouse.x, in.mouse.y, true};
    return here || moved;
}
