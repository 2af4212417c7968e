// Input for the end-to-end tests under KWin, sent the way a real keyboard's
// and mouse's input arrives: through the compositor, with KWin's
// org_kde_kwin_fake_input protocol, never through the X server's XTEST.
//
// Reads one command a line on standard input and answers each with "ok"
// once the compositor has taken it, or "error: ..." (the same commands as
// tests/e2e/mutter_input.py):
//   key CODE          press and release a key (Linux input codes: 57 space,
//                     28 Enter, 1 Escape, 103 Up, 108 Down)
//   keydown CODE, keyup CODE
//   move X Y          the pointer to (X, Y) of the compositor's space
//   click BUTTON      press and release at once, as a tap (272 the left button)
//   down BUTTON, up BUTTON
// Exits 1 when no compositor offering fake input can be reached, 0 at the
// end of its input.
#include "fake-input-client.h"

#include <wayland-client.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

org_kde_kwin_fake_input *FakeInput = nullptr;

void on_global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        FakeInput = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void on_global_remove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener RegistryListener = {on_global, on_global_remove};

void pause_ms(long ms)
{
    timespec t = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}

// The next whole number of at most 100000 at *text, which moves past it; -1
// when there is none.
long next_number(const char **text)
{
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(*text, &end, 10);
    if (end == *text || errno != 0 || n < 0 || n > 100000 || (*end != '\0' && !std::isspace(*end)))
        return -1;
    *text = end;
    return n;
}

// Runs one command line; returns null, or what is wrong with it.
const char *run_command(wl_display *display, const char *line)
{
    char command[16] = "";
    int used = 0;
    if (std::sscanf(line, "%15s%n", command, &used) != 1)
        return "a command and a number expected";
    const char *rest = line + used;
    const long a = next_number(&rest);
    const long b = next_number(&rest);
    const int fields = a < 0 ? 1 : b < 0 ? 2 : 3;
    if (a < 0)
        return "a command and a number expected";
    const uint32_t code = static_cast<uint32_t>(a);
    if (std::strcmp(command, "key") == 0) {
        org_kde_kwin_fake_input_keyboard_key(FakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_display_roundtrip(display);
        pause_ms(30);  // a key as a finger gives it, not a zero-length tap
        org_kde_kwin_fake_input_keyboard_key(FakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (std::strcmp(command, "keydown") == 0) {
        org_kde_kwin_fake_input_keyboard_key(FakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    } else if (std::strcmp(command, "keyup") == 0) {
        org_kde_kwin_fake_input_keyboard_key(FakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (std::strcmp(command, "move") == 0) {
        if (fields < 3 || b < 0)
            return "move needs X and Y";
        org_kde_kwin_fake_input_pointer_motion_absolute(FakeInput, wl_fixed_from_int(static_cast<int>(a)),
                                                        wl_fixed_from_int(static_cast<int>(b)));
    } else if (std::strcmp(command, "click") == 0) {
        // Both in one go, as a touchpad's tap arrives.
        org_kde_kwin_fake_input_button(FakeInput, code, WL_POINTER_BUTTON_STATE_PRESSED);
        org_kde_kwin_fake_input_button(FakeInput, code, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (std::strcmp(command, "down") == 0) {
        org_kde_kwin_fake_input_button(FakeInput, code, WL_POINTER_BUTTON_STATE_PRESSED);
    } else if (std::strcmp(command, "up") == 0) {
        org_kde_kwin_fake_input_button(FakeInput, code, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
        return "no such command";
    }
    return wl_display_roundtrip(display) < 0 ? "the compositor went away" : nullptr;
}

}  // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_input: no Wayland compositor to connect to\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (!FakeInput) {
        std::fprintf(stderr, "kwin_input: the compositor offers no org_kde_kwin_fake_input version 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(FakeInput, "crystalcore tests", "end-to-end tests");
    wl_display_roundtrip(display);

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        const char *wrong = run_command(display, line);
        if (wrong)
            std::printf("error: %s\n", wrong);
        else
            std::printf("ok\n");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
