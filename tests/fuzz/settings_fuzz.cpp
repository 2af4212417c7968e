// The settings reader on any bytes: every switch stays on or off, every
// volume within 0..100 and the speed one of its steps, every action keeps a
// key and no key serves two, no more lines are refused than there are, and
// what it read survives the writer and the reader again unchanged.
#include "fuzz_support.h"
#include "store/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// The input is read over the defaults, and the resulting Settings are checked for ranges and for
// key bindings that agree with each other. They are then written as text and read into a second
// Settings that starts from different values, so that the comparison at the end tests the writer
// and the reader together.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Starting from the defaults means that even empty input has to leave settings that pass the
    // checks below.
    Settings s = DEFAULT_SETTINGS;
    const int bad = parse_settings(data, size, &s);
    std::size_t lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    if (bad < 0 || static_cast<std::size_t>(bad) > lines)
        broken_promise("more lines refused than there are");
    for (int v : {s.music, s.fullscreen, s.stretch, s.pause_on_focus_loss, s.record_games, s.timer, s.ghost, s.attract})
        if (v != 0 && v != 1)
            broken_promise("a switch neither on nor off");
    for (int v : {s.music_volume, s.effects_volume})
        if (v < 0 || v > VOLUME_MAX)
            broken_promise("a volume out of its range");

    // Steps are counted from 0, not from GAME_SPEED_MIN, so the speed itself must be a multiple of
    // GAME_SPEED_STEP.
    if (s.game_speed < GAME_SPEED_MIN || s.game_speed > GAME_SPEED_MAX || s.game_speed % GAME_SPEED_STEP != 0)
        broken_promise("a speed that is not one of its steps");
    if (action_without_key(s.controls) >= 0)
        broken_promise("an action without a key");
    for (int a = 0; a < ACTION_COUNT; ++a) {
        // A 0 is an empty slot and is skipped. action_of_key gives one action for a key, so a key
        // bound to actions 1 and 4 would disagree with at least one of them.
        for (int k : s.controls.keys[a])
            if (k != 0 && (!key_can_be_bound(k) || action_of_key(s.controls, k) != a))
                broken_promise("a key kept by the game, or serving two actions");
        // Unlike keys, a controller input may be missing: PAD_INPUT_NONE passes for any action.
        if (s.controls.pad[a] != PAD_INPUT_NONE && !pad_can_be_bound(s.controls.pad[a]))
            broken_promise("a controller input kept by the game");
    }

    char text[SETTINGS_FILE_MAX];
    const std::size_t n = format_settings(s, text, sizeof text);
    if (n == 0)
        broken_promise("the writer could not write what was read");
    // Sevens instead of the defaults, so that a setting lost on the way is not hidden by a default
    // that happens to match; for a switch, 7 is not even a valid value.
    Settings again = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, {}};
    // The reader must accept each line the writer made. Settings are compared by name, so a new
    // one has to be added here as well as to the sevens above; controls are compared as raw bytes.
    if (parse_settings(reinterpret_cast<const unsigned char *>(text), n, &again) != 0 || again.music != s.music ||
        again.fullscreen != s.fullscreen || again.stretch != s.stretch ||
        again.pause_on_focus_loss != s.pause_on_focus_loss || again.music_volume != s.music_volume ||
        again.effects_volume != s.effects_volume || again.record_games != s.record_games ||
        again.game_speed != s.game_speed || again.north_view != s.north_view ||
        again.north_minimap != s.north_minimap || again.safe_colours != s.safe_colours ||
        again.fire_toggle != s.fire_toggle || again.walk_toggle != s.walk_toggle || again.timer != s.timer ||
        again.ghost != s.ghost || again.attract != s.attract ||
        std::memcmp(&again.controls, &s.controls, sizeof s.controls) != 0)
        broken_promise("what was written does not read back the same");
    return 0;
}
