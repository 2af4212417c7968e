// Start-up and the display modes: the library's start, the mode sets with
// their fallbacks, the options in force, where the picture lies on the
// display, and a full screen kept on a monitor that is there. Frames are
// presented in present.cpp, the window on the X desktop is handled in
// x11_window.cpp and the picture scaled by the X server in x11_scaling.cpp;
// what the library's thread hears of the window waits in window_events.cpp.
#include "shell/display.h"

#include "shell/assets.h"
#include "shell/background.h"
#include "shell/input.h"
#include "shell/sound.h"
#include "shell/x11.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

DisplaySettingsRecord DisplaySettings = {BACKBUFFER_W, BACKBUFFER_H, 0, 1, 0};
BITMAP *BackBuffer = nullptr;

// How the mode on the screen now was set, to fall back to when a new one fails.
enum ModeWay {
    MODE_WINDOW,              // the windowed driver, a window of the settings' size
    MODE_MANAGED_FULLSCREEN,  // the windowed driver at a monitor's size, full screen by the desktop
    MODE_LIBRARY_FULLSCREEN,  // the library's own full screen (where the other cannot work)
};
static ModeWay CurrentWay = MODE_WINDOW;
static int CurrentCard = GFX_AUTODETECT_WINDOWED;
static int CurrentWidth = BACKBUFFER_W;
static int CurrentHeight = BACKBUFFER_H;

// The X11 port reads its window icon (XPM data) from here; its headers do not declare it.
extern "C" void *allegro_icon;

void report_failed_start()
{
    allegro_message("Initialization failed.\n");
}

// Keep running (and keep the timer going) when another window takes the focus;
// where the screen may be lost meanwhile, it is painted again on return.
static void choose_switch_mode()
{
    if (set_display_switch_mode(SWITCH_BACKGROUND) != 0)
        set_display_switch_mode(SWITCH_BACKAMNESIA);
    remove_display_switch_callback(on_focus_in);
    remove_display_switch_callback(on_focus_out);
    set_display_switch_callback(SWITCH_IN, on_focus_in);
    set_display_switch_callback(SWITCH_OUT, on_focus_out);
}

PictureMapping picture_mapping(int display_w, int display_h)
{
    int scale = 1;
    if (display_w >= BACKBUFFER_W && display_h >= BACKBUFFER_H) {
        const int across = display_w / BACKBUFFER_W;
        const int down = display_h / BACKBUFFER_H;
        scale = across < down ? across : down;
        if (scale > MAX_PICTURE_SCALE)
            scale = MAX_PICTURE_SCALE;
    }
    const int x = (display_w - BACKBUFFER_W * scale) / 2;
    const int y = (display_h - BACKBUFFER_H * scale) / 2;
    return {scale, x > 0 ? x : 0, y > 0 ? y : 0};
}

PictureMapping screen_mapping()
{
    return picture_mapping(SCREEN_W, SCREEN_H);
}

// n / d rounded towards minus infinity, for d > 0.
static int divide_down(int n, int d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

PicturePoint display_to_picture(const PictureMapping &m, int display_x, int display_y)
{
    const int scale = m.scale > 0 ? m.scale : 1;
    return {divide_down(display_x - m.x, scale), divide_down(display_y - m.y, scale)};
}

// Before every mode set: the server's scaling ends, the window's visibility
// is watched, and the window the mode set maps is prepared (see
// prepare_window).
static void prepare_mode_set(int fullscreen, const MonitorLayout &layout, int monitor)
{
    install_redraw_hook();
    stop_server_scaling();
    watch_visibility();
    prepare_window(fullscreen, layout, monitor);
}

static void note_mode_set(ModeWay way, int card, int w, int h)
{
    CurrentWay = way;
    CurrentCard = card;
    CurrentWidth = w;
    CurrentHeight = h;
    request_repaint();
    choose_switch_mode();
    use_desktop_pointer();
    start_server_scaling(screen_mapping());  // -1: the picture is scaled here, as it always could be
}

// The windowed driver's window at the monitor's size, made full screen by
// the window manager on that monitor, or by lying over it where none runs.
// Returns 0 once set.
static int set_managed_fullscreen(const MonitorLayout &layout, int monitor)
{
    const int desktop = desktop_window_manager();
    if (desktop != DESKTOP_BARE && desktop != DESKTOP_EWMH_FULLSCREEN)
        return -1;
    const MonitorRect &m = layout.rects[monitor];
    prepare_mode_set(1, layout, monitor);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, m.w, m.h, 0, 0) < 0)
        return -1;
    if (settle_window(1, desktop) != 0)
        return -1;  // the mode set after this one replaces the framed window
    note_mode_set(MODE_MANAGED_FULLSCREEN, GFX_AUTODETECT_WINDOWED, m.w, m.h);
    return 0;
}

// The monitor the game's window is on now (at the first start, the
// desktop's primary or the one under the pointer), in `*layout`; the whole
// desktop as one where there is no X display to ask. Returns its index.
static int monitor_now(MonitorLayout *layout)
{
    const int monitor = current_monitor(layout);
    if (monitor >= 0)
        return monitor;
    *layout = {};
    layout->count = 1;
    layout->primary = -1;
    layout->xinerama[0] = -1;
    if (get_desktop_resolution(&layout->rects[0].w, &layout->rects[0].h) != 0)
        layout->rects[0] = {};
    return 0;
}

// Full screen on one monitor at its own size, never a mode the monitor may
// lack; the picture is scaled up to fill it: a window the desktop makes full
// screen, else the library's own full-screen driver. Returns 0 once set.
static int set_desktop_fullscreen()
{
    MonitorLayout layout;
    const int monitor = monitor_now(&layout);
    const MonitorRect &m = layout.rects[monitor];
    if (m.w < BACKBUFFER_W || m.h < BACKBUFFER_H)
        return -1;
    if (set_managed_fullscreen(layout, monitor) == 0)
        return 0;
    // The full-screen driver only: autodetection might give a window that big.
    prepare_mode_set(0, layout, monitor);
    if (set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, m.w, m.h, 0, 0) < 0)
        return -1;
    place_library_fullscreen();
    note_mode_set(MODE_LIBRARY_FULLSCREEN, GFX_AUTODETECT_FULLSCREEN, m.w, m.h);
    return 0;
}

// A full screen that covers the monitor it is on, as that monitor is now.
static bool desktop_fullscreen_in_force()
{
    if (!screen || CurrentWay == MODE_WINDOW || bitmap_color_depth(screen) != DisplaySettings.color_depth)
        return false;
    MonitorLayout layout;
    const MonitorRect &m = layout.rects[monitor_now(&layout)];
    return SCREEN_W == m.w && SCREEN_H == m.h;
}

// One mode set of `card` at w x h: the window's state prepared first, and
// what it gave noted. Returns 0 once set.
static int set_mode(int card, int w, int h)
{
    // A window stays on the monitor the game is on now.
    MonitorLayout layout;
    prepare_mode_set(0, layout, monitor_now(&layout));
    if (set_gfx_mode(card, w, h, 0, 0) < 0)
        return -1;
    if (is_windowed_mode()) {
        settle_window(0, desktop_window_manager());
        note_mode_set(MODE_WINDOW, card, w, h);
    } else {
        note_mode_set(MODE_LIBRARY_FULLSCREEN, card, w, h);
    }
    return 0;
}

// Tries `card`, then the same size windowed. Returns 0 once a mode is set.
static int set_mode_or_windowed(int card, int w, int h)
{
    if (set_mode(card, w, h) == 0)
        return 0;
    if (card != GFX_AUTODETECT_WINDOWED && set_mode(GFX_AUTODETECT_WINDOWED, w, h) == 0)
        return 0;
    return -1;
}

// The mode DisplaySettings ask for, at the colour depth set: the full screen
// of one monitor at its size, else a full-screen request at the window's size
// (all a desktop that refuses its own size may give), else the window.
static int set_wanted_mode()
{
    if (DisplaySettings.fullscreen && set_desktop_fullscreen() == 0)
        return 0;
    return set_mode_or_windowed(DisplaySettings.fullscreen ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED,
                                DisplaySettings.width, DisplaySettings.height);
}

// The first display mode. A desktop of unknown or 8-bit depth gets the first
// true-colour depth that works, since the game sets no palette.
static int set_first_mode()
{
    static const int fallback_depths[] = {32, 24, 16, 15};
    int desktop = desktop_color_depth();
    if (desktop != 0 && desktop != 8) {
        DisplaySettings.color_depth = desktop;
        set_color_depth(desktop);
        return set_wanted_mode();
    }
    for (int depth : fallback_depths) {
        set_color_depth(depth);
        if (set_wanted_mode() == 0) {
            DisplaySettings.color_depth = depth;
            return 0;
        }
    }
    return -1;
}

int find_executable_dir(char *out, std::size_t size)
{
    if (size < 2)
        return -1;
    // The kernel's link holds the name byte for byte; a result that fills the
    // buffer may have been cut.
    const ssize_t n = readlink("/proc/self/exe", out, size);
    if (n >= 0 && static_cast<std::size_t>(n) >= size)
        return -1;
    if (n >= 0) {
        out[n] = '\0';
    } else if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) {
        // No /proc: ask the library, which widens every byte above 127 into a
        // UTF-8 pair (undone here) and reads at most PATH_BUFFER_SIZE - 1 bytes
        // without saying whether it cut the name: one that long counts as cut.
        char widened[PATH_BUFFER_SIZE * 2];
        get_executable_name(widened, sizeof widened);
        do_uconvert(widened, U_CURRENT, out, U_ASCII, static_cast<int>(size));
        const std::size_t len = std::strlen(out);
        if (len + 1 >= size || len + 1 >= PATH_BUFFER_SIZE)
            return -1;
    } else {
        return -1;
    }
    char *slash = std::strrchr(out, '/');
    if (!slash)
        return -1;
    slash[1] = '\0';
    return 0;
}

// DataPath := the executable's directory, with its trailing separator.
static int find_data_path()
{
    char dir[PATH_BUFFER_SIZE];
    if (find_executable_dir(dir, sizeof dir) != 0 || set_data_path(dir) != 0)
        return -1;
    std::printf("Data path: %s\n", DataPath);
    std::fflush(stdout);
    return 0;
}

int override_library_settings()
{
    // File names reach the system as the bytes the game hands over: the library
    // converts names only between differing encodings.
    set_filename_encoding(get_uformat());
    return override_sound_settings();
}

// What the options ask of the mode sets: the window's size follows Stretch.
static void want_options(const DisplayOptions &wanted)
{
    DisplaySettings.fullscreen = wanted.fullscreen ? 1 : 0;
    DisplaySettings.stretch = wanted.stretch ? 1 : 0;
    DisplaySettings.width = wanted.stretch ? STRETCHED_W : BACKBUFFER_W;
    DisplaySettings.height = wanted.stretch ? STRETCHED_H : BACKBUFFER_H;
}

// DisplaySettings from the mode really in force: a change may have been
// refused and the mode before restored, and even a mode set that succeeded
// may have been given a window. A window shows what Stretch is; the full
// screen is filled at either, so there Stretch keeps its state for the next
// window.
static void adopt_mode_in_force()
{
    DisplaySettings.color_depth = bitmap_color_depth(screen);
    DisplaySettings.fullscreen = CurrentWay != MODE_WINDOW ? 1 : 0;
    if (!DisplaySettings.fullscreen) {
        DisplaySettings.width = SCREEN_W;
        DisplaySettings.height = SCREEN_H;
        DisplaySettings.stretch = SCREEN_W > BACKBUFFER_W ? 1 : 0;
    }
}

DisplayOptions display_options()
{
    return {screen && CurrentWay != MODE_WINDOW, DisplaySettings.stretch != 0};
}

int start_headless(int color_depth)
{
    static bool started = false;
    if (!started) {
        if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
            return -1;
        started = true;
    }
    set_color_depth(color_depth);
    return 0;
}

int shell_start(void *icon, const DisplayOptions &wanted)
{
    if (icon)
        allegro_icon = icon;
    install_background_manager();
    install_window_hooks();
    install_redraw_hook();
    if (allegro_init() != 0) {
        // On this system that means no X display to open.
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "crystalcore: cannot open the X display %s%s%s\n", display,
                         allegro_error[0] ? ": " : "", allegro_error);
        else
            std::fprintf(stderr, "crystalcore: no X display to open (DISPLAY is not set)\n");
        return -1;
    }
    if (find_data_path() != 0) {
        std::fprintf(stderr, "crystalcore: the program's directory name is too long\n");
        report_failed_start();
        return -1;
    }
    if (override_library_settings() != 0) {
        std::fprintf(stderr, "crystalcore: the program's directory name cannot be passed to the library\n");
        report_failed_start();
        return -1;
    }

    want_options(wanted);
    int no_mode = set_first_mode();
    if (no_mode != 0 && wanted.stretch) {
        // No doubled window: the plain size rather than no game.
        want_options({wanted.fullscreen, false});
        no_mode = set_first_mode();
    }
    if (no_mode != 0) {
        std::fprintf(stderr, "crystalcore: no display mode could be set, neither full screen nor a 320x240 window\n");
        report_failed_start();
        return -1;
    }
    // The full screen may have been refused and a window given instead; the
    // menu's Fullscreen label starts from what is really on the screen.
    adopt_mode_in_force();
    set_close_button_callback(on_close_button);
    watch_monitors();

    install_keyboard();
    install_mouse();
    use_desktop_pointer();  // the mouse's install would warp the pointer to the centre
    install_timer();
    install_input();
    start_sound();

    // Always 320x240, whatever the display and the start-up settings: it is
    // scaled when presented.
    BackBuffer = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    if (!BackBuffer) {
        std::fprintf(stderr, "crystalcore: out of memory for the frame buffers\n");
        report_failed_start();
        return -1;
    }
    clear_to_color(BackBuffer, makecol(0, 0, 0));
    return 0;
}

// Sets the mode DisplaySettings ask for, anew. Returns 0, or -1 when it could
// not be set; then the mode before is put back if possible, or at least a
// window.
static int set_display_mode()
{
    set_color_depth(DisplaySettings.color_depth);
    if (DisplaySettings.fullscreen && set_desktop_fullscreen() == 0)
        return 0;
    const int card = DisplaySettings.fullscreen ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED;
    if (set_mode(card, DisplaySettings.width, DisplaySettings.height) == 0)
        return 0;
    // The failed set left no screen; put the previous mode back, or at least a window.
    const bool was_desktop_fullscreen =
        CurrentWay == MODE_MANAGED_FULLSCREEN || CurrentCard == GFX_AUTODETECT_FULLSCREEN;
    const int restored = was_desktop_fullscreen ? set_desktop_fullscreen()
                                                : set_mode_or_windowed(CurrentCard, CurrentWidth, CurrentHeight);
    if (restored != 0)
        set_mode_or_windowed(GFX_AUTODETECT_WINDOWED, BACKBUFFER_W, BACKBUFFER_H);
    return -1;
}

// The same, but a full screen in force that still covers its monitor is
// kept: the full screen is filled at any Stretch, and nothing would change.
static int reset_display_mode()
{
    if (DisplaySettings.fullscreen && desktop_fullscreen_in_force())
        return 0;
    return set_display_mode();
}

int set_display_options(const DisplayOptions &wanted, DisplayOptions *in_force, PointerPlace *pointer)
{
    want_options(wanted);
    // A refusal has put the mode before back: what is on the screen is told
    // in *in_force either way.
    reset_display_mode();
    if (!screen)
        return -1;
    adopt_mode_in_force();
    if (in_force)
        *in_force = display_options();
    if (pointer && pointer_from_server(pointer) != 0)
        *pointer = {0, 0, POINTER_PLACE_UNKNOWN, POINTER_PLACE_UNKNOWN};
    return 0;
}

void follow_monitor_changes()
{
    // Only a full screen at its monitor's own size: the library's full
    // screen at the window's size may have changed the monitor's mode itself.
    const bool monitor_sized = CurrentWay == MODE_MANAGED_FULLSCREEN || CurrentCard == GFX_AUTODETECT_FULLSCREEN;
    if (!monitors_changed() || !screen || !monitor_sized || mode_monitor_still_there())
        return;
    // The monitor under the full screen went away or changed its size: the
    // full screen again on a monitor that is there (at worst a window), so
    // that neither the picture nor the keys go where no one sees them.
    set_display_mode();
    if (!screen) {
        std::fprintf(stderr, "crystalcore: a monitor went away, and no display mode could be set after it\n");
        return;
    }
    adopt_mode_in_force();
}
