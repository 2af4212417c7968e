// The options scene: the player's choices that have no pill of the main
// menu, the records and the recorded games, on pages of pills built on the
// menu list widget. A hub leads to the others: the options (the volumes,
// the pause on a lost focus, the recording of games, the game's speed), the
// controls, the records, and the replays, which the replay scene plays. F2
// or the controller's options button opens it from the menu and from the
// game, which waits under it; Escape or the second button goes back a page.
// Every change is saved at once.
#include "menu/menu.h"

#include "actors/actors.h"
#include "menu/menu_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/notes.h"
#include "shell/pad.h"
#include "shell/sound.h"
#include "store/files.h"
#include "store/pad_names.h"
#include "store/records.h"
#include "store/replay_list.h"
#include "store/settings.h"
#include "store/worlds.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

MenuList *HubPage = nullptr;
MenuList *OptionsPage = nullptr;
MenuList *ControlsPage = nullptr;
MenuList *RecordsPage = nullptr;
MenuList *ReplaysPage = nullptr;
MenuList *AccessPage = nullptr;
MenuList *RunsPage = nullptr;
MenuList *OptionsShown = nullptr;

namespace {

constexpr int ESCAPE_CHARACTER = 27;
constexpr int HUB_ITEM_H = 26;
constexpr int RUNS_ITEM_H = 25;
constexpr int OPTIONS_ITEM_H = 28;
constexpr int CONTROLS_ITEM_H = 18;
constexpr int TEXT_LINE_H = 12;
constexpr int ROW_H = 16;
constexpr int BACK_ITEM_H = 24;
constexpr int VOLUME_STEP = 10;
constexpr int LABEL_SIZE = 64;
constexpr int STATUS_SIZE = 64;
constexpr int NAME_SIZE = 32;
constexpr int MOST_ITEMS = 16;
// The effects volume's sample: a shot, as loud as the player's own.
constexpr int PREVIEW_VOLUME = 255;
constexpr int PREVIEW_PAN = 128;
constexpr int PREVIEW_FREQUENCY = 1000;

enum PageId { PAGE_HUB, PAGE_OPTIONS, PAGE_CONTROLS, PAGE_RECORDS, PAGE_REPLAYS, PAGE_ACCESS, PAGE_RUNS, PAGE_COUNT };

SceneId CameFrom = SCENE_MENU;
// The controls as the controls page shows them; kept once every action has a key.
Controls Editing = DEFAULT_CONTROLS;
// The item waiting for its new key or button (an action, or the
// screenshot's partner), or -1. While it waits the dialog engine is not
// stepped: every key and button goes to the binding.
int Waiting = -1;
char Labels[PAGE_COUNT][MOST_ITEMS][LABEL_SIZE];
// What an action just did; the page's prompt shows while it is empty.
char Status[STATUS_SIZE] = "";
// What the prompts name, from the last update: the controller's buttons
// after it was used last, the keys otherwise.
bool ControllerLast = false;
PadLabels Names = {};

// The recorded games, read when the replays page opens; `Top` is the first
// one in the window of rows.
ReplayList Replays;
int Top = 0;
// The row whose deletion, or whose watching over a waiting game, was asked
// once and waits for the same press again; -1 for none.
int DeleteAsked = -1;
int WatchAsked = -1;
// The replay watched last, to come back to.
int Watched = -1;
// The seed being entered, a digit a place, and the place the cursor is at;
// while it is entered the dialog engine is not stepped.
bool SeedEntry = false;
char SeedDigits[SEED_DIGITS + 1] = "0000000000";
int SeedCursor = SEED_DIGITS - 1;
bool SeedTyped = false;  // a digit was typed: the world's seed it started from is gone
// The runs page's item whose going on over a waiting game was asked once
// and waits for the same choice again; -1 for none.
int WorldAsked = -1;

MenuList **page_list(int page)
{
    static MenuList **const Lists[PAGE_COUNT] = {&HubPage,     &OptionsPage, &ControlsPage, &RecordsPage,
                                                 &ReplaysPage, &AccessPage,  &RunsPage};
    return Lists[page];
}

int page_of(const MenuList *list)
{
    for (int p = 0; p < PAGE_COUNT; ++p)
        if (*page_list(p) == list)
            return p;
    return PAGE_HUB;
}

char *label_of(int page, int item)
{
    return Labels[page][item];
}

// A key's name as the keyboard prints it, on the player's keyboard layout as
// the library's keyboard driver gives it, else from the settings file's name
// (the tests).
const char *key_title(int scancode, char *out, std::size_t size)
{
    const char *name = nullptr;
    if (keyboard_driver && scancode > 0 && scancode < KEY_MAX) {
        name = scancode_to_name(scancode);
        if (name && !name[0])
            name = nullptr;
    }
    if (!name)
        name = key_file_name(scancode);
    return printed_key_name(name, out, size);
}

const char *pad_title(int input, char *out, std::size_t size)
{
    return pad_input_title(Names, input, out, size);
}

// The controller input that goes back: the menu's, else the options button.
int back_input()
{
    const int menu = settings_in_force().controls.pad[ACTION_MENU];
    return menu >= 0 ? menu : PAD_INPUT_OPTIONS;
}

const char *on_off(int on)
{
    return on ? "X" : "_";
}

void show_hub_labels()
{
    static const char *const Titles[HUB_ITEM_COUNT] = {
        "Options", "Controls", "Records", "Replays", "Accessibility", "Worlds and runs", "Back",
    };
    for (int i = 0; i < HUB_ITEM_COUNT; ++i)
        std::snprintf(label_of(PAGE_HUB, i), LABEL_SIZE, "%s", Titles[i]);
}

void show_options_labels()
{
    const Settings &s = settings_in_force();
    std::snprintf(label_of(PAGE_OPTIONS, OPTIONS_MUSIC_VOLUME), LABEL_SIZE, "Music %d%%", s.music_volume);
    std::snprintf(label_of(PAGE_OPTIONS, OPTIONS_EFFECTS_VOLUME), LABEL_SIZE, "Effects %d%%", s.effects_volume);
    std::snprintf(label_of(PAGE_OPTIONS, OPTIONS_PAUSE), LABEL_SIZE, "%s Pause unfocused",
                  on_off(s.pause_on_focus_loss));
    std::snprintf(label_of(PAGE_OPTIONS, OPTIONS_RECORD), LABEL_SIZE, "%s Record games", on_off(s.record_games));
    std::snprintf(label_of(PAGE_OPTIONS, OPTIONS_SPEED), LABEL_SIZE, "Speed %d%%", s.game_speed);
    std::snprintf(label_of(PAGE_OPTIONS, OPTIONS_BACK), LABEL_SIZE, "Back");
}

void show_controls_labels()
{
    for (int a = 0; a < ACTION_COUNT; ++a) {
        char *label = label_of(PAGE_CONTROLS, a);
        if (a == Waiting) {
            std::snprintf(label, LABEL_SIZE, "%s: press a key or button", action_title(a));
            continue;
        }
        const int *keys = Editing.keys[a];
        char first[NAME_SIZE], second[NAME_SIZE], pad[NAME_SIZE];
        pad_title(Editing.pad[a], pad, sizeof pad);
        if (keys[0] == 0)
            std::snprintf(label, LABEL_SIZE, "%s: NO KEY / %s", action_title(a), pad);
        else if (keys[1] == 0)
            std::snprintf(label, LABEL_SIZE, "%s: %s / %s", action_title(a), key_title(keys[0], first, sizeof first),
                          pad);
        else
            std::snprintf(label, LABEL_SIZE, "%s: %s %s / %s", action_title(a), key_title(keys[0], first, sizeof first),
                          key_title(keys[1], second, sizeof second), pad);
    }
    char options[NAME_SIZE], partner[NAME_SIZE], f12[NAME_SIZE];
    key_title(SCANCODE_F12, f12, sizeof f12);
    if (Waiting == CONTROLS_SCREENSHOT)
        std::snprintf(label_of(PAGE_CONTROLS, CONTROLS_SCREENSHOT), LABEL_SIZE, "Screenshot: %s / %s + a button", f12,
                      pad_title(PAD_INPUT_OPTIONS, options, sizeof options));
    else if (Editing.screenshot_pad < 0)
        std::snprintf(label_of(PAGE_CONTROLS, CONTROLS_SCREENSHOT), LABEL_SIZE, "Screenshot: %s / no button", f12);
    else
        std::snprintf(label_of(PAGE_CONTROLS, CONTROLS_SCREENSHOT), LABEL_SIZE, "Screenshot: %s / %s + %s", f12,
                      pad_title(PAD_INPUT_OPTIONS, options, sizeof options),
                      pad_title(Editing.screenshot_pad, partner, sizeof partner));
    std::snprintf(label_of(PAGE_CONTROLS, CONTROLS_RESET), LABEL_SIZE, "Reset controls");
    std::snprintf(label_of(PAGE_CONTROLS, CONTROLS_BACK), LABEL_SIZE, "Back");
}

void show_records_labels()
{
    const Records &r = records();
    char lines[RECORDS_LINES][LABEL_SIZE] = {};
    int n = 0;
    std::snprintf(lines[n++], LABEL_SIZE, "Games started: %llu", r.games_started);
    std::snprintf(lines[n++], LABEL_SIZE, "Games won: %llu", r.games_won);
    std::snprintf(lines[n++], LABEL_SIZE, "Games lost: %llu", r.games_lost);
    std::snprintf(lines[n++], LABEL_SIZE, "Robots destroyed: %llu", r.robots_destroyed);
    char time[24];
    if (r.best_ticks > 0) {
        format_play_time(r.best_ticks, time, sizeof time);
        std::snprintf(lines[n++], LABEL_SIZE, "Best time: %s, seed %llu", time, r.best_seed);
    } else {
        std::snprintf(lines[n++], LABEL_SIZE, "Best time: none yet");
    }
    for (int i = 0; i < SLOW_SPEEDS && n < RECORDS_LINES; ++i) {
        if (r.slow_best[i].ticks == 0)
            continue;
        format_play_time(r.slow_best[i].ticks, time, sizeof time);
        std::snprintf(lines[n++], LABEL_SIZE, "Best at %d%%: %s, seed %llu", 90 - 10 * i, time, r.slow_best[i].seed);
    }
    // The worlds: how many, the fastest few with their sum of best, the
    // latest day won.
    const SeedRecord *fastest[3] = {};
    const int won = fastest_worlds(r, fastest, 3);
    if (n < RECORDS_LINES)
        std::snprintf(lines[n++], LABEL_SIZE, "Worlds played: %u, %d won", r.seed_count, won);
    for (int i = 0; i < won && i < 3 && n < RECORDS_LINES; ++i) {
        format_play_time(fastest[i]->best_ticks, time, sizeof time);
        const unsigned long long sum = sum_of_best(*fastest[i]);
        char sum_time[24];
        format_play_time(sum, sum_time, sizeof sum_time);
        if (sum > 0)
            std::snprintf(lines[n++], LABEL_SIZE, "Seed %u: %s (sum %s)", fastest[i]->seed, time, sum_time);
        else
            std::snprintf(lines[n++], LABEL_SIZE, "Seed %u: %s", fastest[i]->seed, time);
    }
    if (r.daily_count > 0 && n < RECORDS_LINES) {
        char date[16];
        format_date(r.dailies[0].date, date, sizeof date);
        format_play_time(r.dailies[0].best_ticks, time, sizeof time);
        std::snprintf(lines[n++], LABEL_SIZE, "Daily %s: %s", date, time);
    }
    for (int i = 0; i < RECORDS_LINES; ++i) {
        std::snprintf(label_of(PAGE_RECORDS, i), LABEL_SIZE, "%s", lines[i]);
        if (RecordsPage) {
            // Only the lines there are: the others fold away.
            RecordsPage->dialog[i].flags =
                i < n ? RecordsPage->dialog[i].flags & ~D_HIDDEN : RecordsPage->dialog[i].flags | D_HIDDEN;
        }
    }
    std::snprintf(label_of(PAGE_RECORDS, RECORDS_BACK), LABEL_SIZE, "Back");
}

void show_replays_labels()
{
    // The first column's head says where the window is in a longer list.
    char where[40] = "When";
    if (Replays.count > REPLAYS_ROWS)
        std::snprintf(where, sizeof where, "%d-%d of %d", Top + 1,
                      Top + REPLAYS_ROWS < Replays.count ? Top + REPLAYS_ROWS : Replays.count, Replays.count);
    std::snprintf(label_of(PAGE_REPLAYS, REPLAYS_HEAD), LABEL_SIZE, "%-12s %10s %8s %-4s", where, "Seed", "Time",
                  "End");
    for (int r = 0; r < REPLAYS_ROWS; ++r) {
        const int i = Top + r;
        char *label = label_of(PAGE_REPLAYS, REPLAYS_FIRST_ROW + r);
        if (i < Replays.count)
            replay_row(Replays.entries[i], label, LABEL_SIZE);
        else
            label[0] = '\0';
        if (ReplaysPage) {
            DIALOG &d = ReplaysPage->dialog[REPLAYS_FIRST_ROW + r];
            d.flags = i < Replays.count ? d.flags & ~D_HIDDEN : d.flags | D_HIDDEN;
        }
    }
    if (Replays.count == 0)
        std::snprintf(label_of(PAGE_REPLAYS, REPLAYS_HEAD), LABEL_SIZE, "No recorded games yet");
    std::snprintf(label_of(PAGE_REPLAYS, REPLAYS_BACK), LABEL_SIZE, "Back");
}

// Each accessibility choice: its setting, its label and the words of its two values.
struct AccessChoice {
    SettingKey key;
    int Settings::*field;
    const char *title;
    const char *words[2];
};
constexpr AccessChoice AccessChoices[ACCESS_BACK] = {
    {SETTING_VIEW, &Settings::north_view, "View", {"turning", "still"}},
    {SETTING_MINIMAP, &Settings::north_minimap, "Minimap", {"turning", "still"}},
    {SETTING_COLOURS, &Settings::safe_colours, "Colours", {"standard", "safe"}},
    {SETTING_FIRE_MODE, &Settings::fire_toggle, "Fire", {"hold", "toggle"}},
    {SETTING_WALK_MODE, &Settings::walk_toggle, "Walk", {"hold", "toggle"}},
};

void show_access_labels()
{
    const Settings &s = settings_in_force();
    for (int i = 0; i < ACCESS_BACK; ++i) {
        const AccessChoice &c = AccessChoices[i];
        std::snprintf(label_of(PAGE_ACCESS, i), LABEL_SIZE, "%s: %s", c.title, c.words[(s.*c.field) ? 1 : 0]);
    }
    std::snprintf(label_of(PAGE_ACCESS, ACCESS_BACK), LABEL_SIZE, "Back");
}

// The world of the game in play or the last one, as the runs page names it.
void world_line(char *out, std::size_t size)
{
    WorldId world;
    if (!world_in_play(&world)) {
        std::snprintf(out, size, "No world played yet");
        return;
    }
    if (world.daily) {
        char date[16];
        format_date(world.daily, date, sizeof date);
        std::snprintf(out, size, "This world: daily %s, seed %u", date, world.seed);
        return;
    }
    const SeedRecord *r = find_seed_record(records(), world.seed);
    if (r && r->best_ticks > 0) {
        char time[24];
        format_play_time(r->best_ticks, time, sizeof time);
        std::snprintf(out, size, "This world: seed %u, best %s", world.seed, time);
        return;
    }
    std::snprintf(out, size, "This world: seed %u", world.seed);
}

void show_runs_labels()
{
    const Settings &s = settings_in_force();
    world_line(label_of(PAGE_RUNS, RUNS_WORLD), LABEL_SIZE);
    std::snprintf(label_of(PAGE_RUNS, RUNS_AGAIN), LABEL_SIZE, "Again");
    if (SeedEntry) {
        char shown[SEED_DIGITS + 3];
        int n = 0;
        for (int i = 0; i < SEED_DIGITS; ++i) {
            if (i == SeedCursor)
                shown[n++] = '[';
            shown[n++] = SeedDigits[i];
            if (i == SeedCursor)
                shown[n++] = ']';
        }
        shown[n] = '\0';
        std::snprintf(label_of(PAGE_RUNS, RUNS_SEED), LABEL_SIZE, "Seed %s", shown);
    } else {
        std::snprintf(label_of(PAGE_RUNS, RUNS_SEED), LABEL_SIZE, "Play a seed");
    }
    char date[16] = "";
    format_date(utc_date(std::time(nullptr)), date, sizeof date);
    std::snprintf(label_of(PAGE_RUNS, RUNS_DAILY), LABEL_SIZE, "Daily %s", date);
    std::snprintf(label_of(PAGE_RUNS, RUNS_TIMER), LABEL_SIZE, "%s Timer", on_off(s.timer));
    std::snprintf(label_of(PAGE_RUNS, RUNS_GHOST), LABEL_SIZE, "%s Ghost of the best", on_off(s.ghost));
    std::snprintf(label_of(PAGE_RUNS, RUNS_SHOW), LABEL_SIZE, "%s Show a game idle", on_off(s.attract));
    std::snprintf(label_of(PAGE_RUNS, RUNS_BACK), LABEL_SIZE, "Back");
}

// The labels of the page the list is, as they stand now.
void show_labels(const MenuList *list)
{
    switch (page_of(list)) {
    case PAGE_HUB: show_hub_labels(); break;
    case PAGE_OPTIONS: show_options_labels(); break;
    case PAGE_CONTROLS: show_controls_labels(); break;
    case PAGE_RECORDS: show_records_labels(); break;
    case PAGE_ACCESS: show_access_labels(); break;
    case PAGE_RUNS: show_runs_labels(); break;
    default: show_replays_labels(); break;
    }
}

// After a label changed length: the picture under the pills is put back first.
void redraw(MenuList *list)
{
    show_labels(list);
    menu_list_redraw(list);
}

void say(const char *text)
{
    std::snprintf(Status, sizeof Status, "%.*s", static_cast<int>(sizeof Status - 1), text);
}

// The page's prompt, naming the keys or the controller's buttons, whichever
// the player used last.
void page_prompt(char *out, std::size_t size)
{
    char choose[NAME_SIZE] = "Enter", back[NAME_SIZE] = "Esc", remove[NAME_SIZE] = "Del";
    if (ControllerLast) {
        pad_title(PAD_INPUT_BUTTON1, choose, sizeof choose);
        pad_title(back_input(), back, sizeof back);
        pad_title(PAD_INPUT_BUTTON3, remove, sizeof remove);
    }
    char parts[3][NAME_SIZE + 24];
    int n = 0;
    switch (page_of(OptionsShown)) {
    case PAGE_HUB: std::snprintf(parts[n++], sizeof parts[0], "%s: choose", choose); break;
    case PAGE_OPTIONS:
    case PAGE_ACCESS: std::snprintf(parts[n++], sizeof parts[0], "Left, Right: change"); break;
    case PAGE_RUNS:
        if (SeedEntry) {
            std::snprintf(parts[n++], sizeof parts[0], "%s", ControllerLast ? "Up, Down: digit" : "0-9: digit");
            std::snprintf(parts[n++], sizeof parts[0], "%s: play", choose);
        } else {
            std::snprintf(parts[n++], sizeof parts[0], "%s: choose", choose);
        }
        break;
    case PAGE_CONTROLS: std::snprintf(parts[n++], sizeof parts[0], "%s: new key or button", choose); break;
    case PAGE_RECORDS: break;
    default:
        if (Replays.count > 0) {
            std::snprintf(parts[n++], sizeof parts[0], "%s: watch", choose);
            std::snprintf(parts[n++], sizeof parts[0], "%s: delete", remove);
        }
        break;
    }
    std::snprintf(parts[n++], sizeof parts[0], "%s: back", back);
    const char *const list[3] = {parts[0], parts[1], parts[2]};
    fit_prompt(list, n, out, size);
}

int step_value(int value, int direction, int low, int high, bool wrap)
{
    value += direction * VOLUME_STEP;
    if (value > high)
        return wrap ? low : high;
    if (value < low)
        return wrap ? high : low;
    return value;
}

// A value item's change: Left is -1, Right +1, a click or Enter +1 and round.
void change_value(int item, int direction, bool wrap)
{
    const Settings &s = settings_in_force();
    switch (item) {
    case OPTIONS_MUSIC_VOLUME:
        remember_setting(SETTING_MUSIC_VOLUME, step_value(s.music_volume, direction, 0, VOLUME_MAX, wrap));
        break;
    case OPTIONS_EFFECTS_VOLUME:
        remember_setting(SETTING_EFFECTS_VOLUME, step_value(s.effects_volume, direction, 0, VOLUME_MAX, wrap));
        // The player hears the new level.
        play_effect(FireSample, PREVIEW_VOLUME, PREVIEW_PAN, PREVIEW_FREQUENCY);
        break;
    case OPTIONS_SPEED:
        // Left is slower: the speed goes down.
        remember_setting(SETTING_GAME_SPEED, step_value(s.game_speed, direction, GAME_SPEED_MIN, GAME_SPEED_MAX, wrap));
        break;
    default: break;
    }
}

// An accessibility choice has two values: any change is the other one.
void change_access(int item)
{
    if (item < 0 || item >= ACCESS_BACK)
        return;
    const AccessChoice &c = AccessChoices[item];
    remember_setting(c.key, (settings_in_force().*c.field) ? 0 : 1);
}

// The value items take Left and Right (the stick and the D-pad come as
// those keys) before the engine would move the focus with them.
int value_item_proc(int msg, DIALOG *d, int c)
{
    if (msg == MSG_CHAR && ((c >> 8) == KEY_LEFT || (c >> 8) == KEY_RIGHT)) {
        const MenuItem *item = static_cast<const MenuItem *>(d->dp2);
        if (item->list == AccessPage)
            change_access(item->index);
        else
            change_value(item->index, (c >> 8) == KEY_RIGHT ? 1 : -1, false);
        redraw(item->list);
        return D_USED_CHAR;
    }
    return menu_item_proc(msg, d, c);
}

void on_value(MenuList *list, int index)
{
    change_value(index, 1, true);
    redraw(list);
}

void on_access(MenuList *list, int index)
{
    change_access(index);
    redraw(list);
}

void on_switch(MenuList *list, int index)
{
    if (index == OPTIONS_PAUSE)
        remember_setting(SETTING_PAUSE_ON_FOCUS_LOSS, !settings_in_force().pause_on_focus_loss);
    else
        remember_setting(SETTING_RECORD_GAMES, !settings_in_force().record_games);
    redraw(list);
}

void show_page(MenuList *list, int focus)
{
    OptionsShown = list;
    Status[0] = '\0';
    DeleteAsked = WatchAsked = WorldAsked = -1;
    show_labels(list);
    menu_list_focus(list, focus);
    menu_list_redraw(list);
    menu_list_resume(list);
}

void leave_options()
{
    // The scene that opened the options was built on the way here; its init
    // fails only when it cannot be made, and then there is no program to go on with.
    if (switch_scene(CameFrom) != 0)
        quit_with_failure();
}

void on_back(MenuList *, int)
{
    leave_options();
}

void to_hub(MenuList *list, int)
{
    const int page = page_of(list);
    const int item = page == PAGE_OPTIONS    ? HUB_OPTIONS
                     : page == PAGE_CONTROLS ? HUB_CONTROLS
                     : page == PAGE_RECORDS  ? HUB_RECORDS
                     : page == PAGE_ACCESS   ? HUB_ACCESS
                     : page == PAGE_RUNS     ? HUB_RUNS
                                             : HUB_REPLAYS;
    show_page(HubPage, item);
}

// The replays folder read afresh; the window of rows stays near where it was.
void read_replays()
{
    char dir[PATH_MAX];
    Replays.count = 0;
    if (xdg_file_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), ".local/state", "crystalcore/replays", dir,
                      sizeof dir) != 0)
        return;
    if (list_replays(dir, &Replays) != 0) {
        char text[STATUS_SIZE];
        std::snprintf(text, sizeof text, "Cannot read the replays: %s", std::strerror(errno));
        say(text);
    }
    if (Top > Replays.count - REPLAYS_ROWS)
        Top = Replays.count > REPLAYS_ROWS ? Replays.count - REPLAYS_ROWS : 0;
}

// The row of entry `i`, the window moved to show it; Back without entries.
int row_of(int i)
{
    if (Replays.count == 0)
        return REPLAYS_BACK;
    if (i >= Replays.count)
        i = Replays.count - 1;
    if (i < Top)
        Top = i;
    if (i >= Top + REPLAYS_ROWS)
        Top = i - REPLAYS_ROWS + 1;
    return REPLAYS_FIRST_ROW + i - Top;
}

void on_hub(MenuList *, int index)
{
    switch (index) {
    case HUB_OPTIONS: show_page(OptionsPage, 0); break;
    case HUB_CONTROLS:
        Editing = settings_in_force().controls;
        Waiting = -1;
        show_page(ControlsPage, 0);
        break;
    case HUB_RECORDS: show_page(RecordsPage, RECORDS_BACK); break;
    case HUB_ACCESS: show_page(AccessPage, 0); break;
    case HUB_RUNS:
        SeedEntry = false;
        WorldAsked = -1;
        show_page(RunsPage, RUNS_AGAIN);
        break;
    default:
        Top = 0;
        read_replays();
        show_page(ReplaysPage, row_of(0));
        break;
    }
}

bool gives_back(const TickInput &input);

// A new world starts in the game: over a waiting game only when asked for
// twice, as that game ends. Returns whether it goes on.
bool world_goes_on(int item)
{
    if (CameFrom == SCENE_GAME && !new_world_due() && WorldAsked != item) {
        char choose[NAME_SIZE] = "Enter";
        if (ControllerLast)
            pad_title(PAD_INPUT_BUTTON1, choose, sizeof choose);
        char text[STATUS_SIZE];
        std::snprintf(text, sizeof text, "Ends the waiting game: %s again", choose);
        say(text);
        WorldAsked = item;
        return false;
    }
    WorldAsked = -1;
    return true;
}

void to_game()
{
    // The game's init cannot fail once the assets are loaded, as they are here.
    if (switch_scene(SCENE_GAME) != 0)
        quit_with_failure();
}

void on_again(MenuList *, int index)
{
    WorldId world;
    if (!world_in_play(&world)) {
        say("No world played yet");
        return;
    }
    if (!world_goes_on(index))
        return;
    start_again();
    to_game();
}

void on_daily(MenuList *, int index)
{
    if (!world_goes_on(index))
        return;
    if (choose_daily(std::time(nullptr)) == 0) {
        say("The clock gives no date");
        return;
    }
    to_game();
}

// The seed is entered from the world's own, or from nought.
void on_seed(MenuList *list, int)
{
    WorldId world = {0, 0};
    world_in_play(&world);
    std::snprintf(SeedDigits, sizeof SeedDigits, "%010u", world.seed);
    SeedCursor = SEED_DIGITS - 1;
    SeedTyped = false;
    SeedEntry = true;
    Status[0] = '\0';
    redraw(list);
}

void on_run_switch(MenuList *list, int index)
{
    const Settings &s = settings_in_force();
    if (index == RUNS_TIMER)
        remember_setting(SETTING_TIMER, !s.timer);
    else if (index == RUNS_GHOST)
        remember_setting(SETTING_GHOST, !s.ghost);
    else
        remember_setting(SETTING_ATTRACT, !s.attract);
    redraw(list);
}

// One tick of entering a seed: digits typed (each coming in at the right,
// Backspace taking the last away), or Up and Down on the digit at the cursor
// (keys, the stick or the D-pad), Left and Right between digits; Enter or
// the first button plays it, Escape or the menu's button stops entering.
void step_seed(const TickInput &input)
{
    unsigned steps = input.pad_repeats;
    bool play = (input.pad_pressed & PAD_BUTTON1) != 0;
    bool stop = gives_back(input);
    for (int i = 0; i < input.typed_count; ++i) {
        const int scancode = input.typed[i] >> 8;
        const int c = input.typed[i] & 0xff;
        if (c >= '0' && c <= '9') {
            // Typed as on a calculator: each digit comes in at the right.
            if (!SeedTyped)
                std::memset(SeedDigits, '0', SEED_DIGITS);
            SeedTyped = true;
            std::memmove(SeedDigits, SeedDigits + 1, SEED_DIGITS - 1);
            SeedDigits[SEED_DIGITS - 1] = static_cast<char>(c);
            SeedCursor = SEED_DIGITS - 1;
        } else if (scancode == KEY_BACKSPACE) {
            std::memmove(SeedDigits + 1, SeedDigits, SEED_DIGITS - 1);
            SeedDigits[0] = '0';
            SeedCursor = SEED_DIGITS - 1;
        } else if (scancode == KEY_UP) {
            steps |= PAD_UP;
        } else if (scancode == KEY_DOWN) {
            steps |= PAD_DOWN;
        } else if (scancode == KEY_LEFT) {
            steps |= PAD_LEFT;
        } else if (scancode == KEY_RIGHT) {
            steps |= PAD_RIGHT;
        } else if (c == '\r' || c == '\n') {
            play = true;
        } else if (c == ESCAPE_CHARACTER) {
            stop = true;
        }
    }
    char &digit = SeedDigits[SeedCursor];
    if (steps & (PAD_UP | PAD_DPAD_UP))
        digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
    if (steps & (PAD_DOWN | PAD_DPAD_DOWN))
        digit = digit == '0' ? '9' : static_cast<char>(digit - 1);
    if ((steps & (PAD_LEFT | PAD_DPAD_LEFT)) && SeedCursor > 0)
        --SeedCursor;
    if ((steps & (PAD_RIGHT | PAD_DPAD_RIGHT)) && SeedCursor < SEED_DIGITS - 1)
        ++SeedCursor;
    if (stop) {
        SeedEntry = false;
    } else if (play) {
        const unsigned long long seed = std::strtoull(SeedDigits, nullptr, 10);
        if (seed > 4294967295ull) {
            say("A seed is at most 4294967295");
        } else if (world_goes_on(RUNS_SEED)) {
            SeedEntry = false;
            choose_seed(static_cast<unsigned>(seed));
            to_game();
            return;
        }
    }
    redraw(RunsPage);
}

// Back from the controls, only with a key for every action.
void on_controls_back(MenuList *list, int index)
{
    const int unbound = action_without_key(Editing);
    if (unbound >= 0) {
        char text[STATUS_SIZE];
        std::snprintf(text, sizeof text, "%s has no key: give it one", action_title(unbound));
        say(text);
        return;
    }
    to_hub(list, index);
}

void keep_controls()
{
    if (remember_controls(Editing) == 0)
        return;
    const int unbound = action_without_key(Editing);
    char text[STATUS_SIZE];
    std::snprintf(text, sizeof text, "%s has no key now", action_title(unbound));
    say(text);
}

void on_reset(MenuList *list, int)
{
    Editing = DEFAULT_CONTROLS;
    keep_controls();
    say("The controls are as they first were");
    redraw(list);
}

void on_action(MenuList *list, int index)
{
    // Only keys pressed from the next tick on answer: the press that chose
    // the action came in this one. Every button is one to take: the wait
    // says how to cancel it.
    Waiting = index;
    char cancel[NAME_SIZE + 16] = "Esc: cancel";
    if (ControllerLast) {
        char name[NAME_SIZE];
        std::snprintf(cancel, sizeof cancel, "%s: cancel", pad_title(PAD_INPUT_OPTIONS, name, sizeof name));
    }
    const char *const parts[2] = {index == CONTROLS_SCREENSHOT ? "Press a button" : "Press a key or button", cancel};
    char text[STATUS_SIZE];
    say(fit_prompt(parts, 2, text, sizeof text));
    redraw(list);
}

// The end of a wait: what it says and the labels. Keys that came after the
// one taken stay for the engine.
void end_wait(const char *text)
{
    Waiting = -1;
    say(text);
    redraw(ControlsPage);
    menu_list_resume(ControlsPage);
}

void say_moved(const char *what, int robbed)
{
    char text[STATUS_SIZE];
    if (robbed >= 0)
        std::snprintf(text, sizeof text, "%s: taken from %s", what, action_title(robbed));
    else
        std::snprintf(text, sizeof text, "%s: kept", what);
    end_wait(text);
}

// One key pressed while an action waits: Escape cancels, a key the game
// keeps is refused, any other becomes the action's. Returns whether the
// wait is over.
bool take_key(int scancode)
{
    if (scancode == KEY_ESC) {
        end_wait("Nothing changed");
        return true;
    }
    if (Waiting == CONTROLS_SCREENSHOT) {
        say("F12 takes screenshots: press a button");
        return false;
    }
    if (!key_can_be_bound(scancode)) {
        say(scancode == KEY_F12  ? "F12 is kept for screenshots"
            : scancode == KEY_F2 ? "F2 is kept for the options"
                                 : "That key cannot be used");
        return false;
    }
    int robbed;
    bind_key(&Editing, Waiting, scancode, &robbed);
    keep_controls();
    char name[NAME_SIZE];
    say_moved(key_title(scancode, name, sizeof name), robbed);
    return true;
}

// One controller input pressed while an item waits. Returns whether the
// wait is over.
bool take_pad(int input)
{
    char name[NAME_SIZE];
    pad_title(input, name, sizeof name);
    if (Waiting == CONTROLS_SCREENSHOT) {
        if (bind_screenshot_pad(&Editing, input) != 0)
            return false;  // a direction: only a button pairs with the options button
        keep_controls();
        say_moved(name, -1);
        return true;
    }
    if (!pad_can_be_bound(input))
        return false;
    int robbed;
    bind_pad(&Editing, Waiting, input, &robbed);
    keep_controls();
    say_moved(name, robbed);
    return true;
}

// While an item waits: the first key pressed (in scancode order, when
// several came in one tick), or the first button or direction pressed,
// becomes its own; Escape and the options button cancel.
void step_wait(const TickInput &input)
{
    if (key_pressed(input, KEY_ESC) || (input.commands & COMMAND_OPTIONS)) {
        end_wait("Nothing changed");
        return;
    }
    for (int k = 1; k < KEY_MAX; ++k)
        if (key_pressed(input, k) && take_key(k))
            return;
    for (int i = 0; i < PAD_INPUT_COUNT; ++i)
        if ((input.pad_pressed & (1u << i)) && take_pad(i))
            return;
}

// --- The replays page.

// Watches entry `i`: the replay scene takes it from the choice and comes
// back here. A game that waits ends when a replay is watched, so that is
// asked first.
void watch(int i)
{
    char path[sizeof ChosenReplay.path];
    if (replay_entry_path(Replays, i, path, sizeof path) != 0)
        return;
    if (!Replays.entries[i].readable) {
        char text[STATUS_SIZE];
        std::snprintf(text, sizeof text, "Cannot play: %s", Replays.entries[i].why);
        say(text);
        return;
    }
    if (!new_world_due() && WatchAsked != i) {
        char choose[NAME_SIZE] = "Enter";
        if (ControllerLast)
            pad_title(PAD_INPUT_BUTTON1, choose, sizeof choose);
        char text[STATUS_SIZE];
        std::snprintf(text, sizeof text, "Ends the waiting game: %s again", choose);
        say(text);
        WatchAsked = i;
        return;
    }
    WatchAsked = -1;
    std::snprintf(ChosenReplay.path, sizeof ChosenReplay.path, "%s", path);
    ChosenReplay.refusal[0] = '\0';
    Watched = i;
    // The replay scene's init fails only when the assets cannot be had,
    // which the options already have.
    if (switch_scene(SCENE_REPLAY) != 0)
        quit_with_failure();
}

void on_row(MenuList *, int index)
{
    watch(Top + index - REPLAYS_FIRST_ROW);
}

// Asked once, done on the same press again.
void ask_delete(int i)
{
    char text[STATUS_SIZE];
    if (DeleteAsked != i) {
        char remove[NAME_SIZE] = "Del";
        if (ControllerLast)
            pad_title(PAD_INPUT_BUTTON3, remove, sizeof remove);
        std::snprintf(text, sizeof text, "Delete this replay? %s again", remove);
        say(text);
        DeleteAsked = i;
        return;
    }
    DeleteAsked = -1;
    if (delete_replay(&Replays, i) != 0) {
        std::snprintf(text, sizeof text, "Not deleted: %s", std::strerror(errno));
        say(text);
        return;
    }
    say("Deleted");
    const int row = row_of(i < Replays.count ? i : i - 1);
    show_replays_labels();
    menu_list_focus(ReplaysPage, row);
    menu_list_redraw(ReplaysPage);
}

// Moves the window of rows by `by` entries and the focus with it.
void scroll(int by, int focused_row)
{
    const int from = Top + focused_row - REPLAYS_FIRST_ROW;
    int to = from + by;
    to = to < 0 ? 0 : to >= Replays.count ? Replays.count - 1 : to;
    DeleteAsked = WatchAsked = -1;
    Status[0] = '\0';
    const int row = row_of(to);
    show_replays_labels();
    menu_list_focus(ReplaysPage, row);
    menu_list_redraw(ReplaysPage);
}

// A row takes Up past the first row and Down past the last one while the
// list goes on, and Left and Right, a window at a time.
int row_proc(int msg, DIALOG *d, int c)
{
    if (msg == MSG_CHAR) {
        const MenuItem *item = static_cast<const MenuItem *>(d->dp2);
        const int scancode = c >> 8;
        const int i = Top + item->index - REPLAYS_FIRST_ROW;
        const bool up_past = scancode == KEY_UP && item->index == REPLAYS_FIRST_ROW && Top > 0;
        const bool down_past =
            scancode == KEY_DOWN && item->index == REPLAYS_FIRST_ROW + REPLAYS_ROWS - 1 && i + 1 < Replays.count;
        if (up_past || down_past) {
            scroll(up_past ? -1 : 1, item->index);
            return D_USED_CHAR;
        }
        if (scancode == KEY_LEFT || scancode == KEY_RIGHT || scancode == KEY_PGUP || scancode == KEY_PGDN) {
            scroll(scancode == KEY_LEFT || scancode == KEY_PGUP ? -REPLAYS_ROWS : REPLAYS_ROWS, item->index);
            return D_USED_CHAR;
        }
        if (scancode == KEY_UP || scancode == KEY_DOWN) {
            DeleteAsked = WatchAsked = -1;
            Status[0] = '\0';
        }
    }
    return menu_item_proc(msg, d, c);
}

// The delete key or the third button on a row.
void step_replays(const TickInput &input)
{
    if (!key_pressed(input, KEY_DEL) && !(input.pad_pressed & PAD_BUTTON3))
        return;
    const int focus = ReplaysPage->player ? ReplaysPage->player->focus_obj : -1;
    if (focus >= REPLAYS_FIRST_ROW && focus < REPLAYS_FIRST_ROW + REPLAYS_ROWS &&
        Top + focus - REPLAYS_FIRST_ROW < Replays.count)
        ask_delete(Top + focus - REPLAYS_FIRST_ROW);
}

// --- The pages.

enum ItemKind { ITEM_PILL, ITEM_VALUE, ITEM_TEXT, ITEM_ROW };
struct PageEntry {
    MenuAction action;
    int h;
    ItemKind kind;
};

MenuList *build_page(int page, const PageEntry *entries, int count, int escape_item)
{
    MenuList *list = menu_list_create();
    if (!list)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        DIALOG *d = menu_list_add(list, "", entries[i].action);
        if (!d)
            return nullptr;
        d->h = entries[i].h;
        if (entries[i].kind == ITEM_VALUE)
            d->proc = value_item_proc;
        else if (entries[i].kind == ITEM_TEXT)
            d->proc = menu_text_proc;
        else if (entries[i].kind == ITEM_ROW)
            d->proc = row_proc;
    }
    // The labels live here, changed in place as the options change.
    for (int i = 0; i < count; ++i) {
        std::free(list->dialog[i].dp);  // the widget's copy of the empty label
        list->dialog[i].dp = label_of(page, i);
    }
    list->dialog[escape_item].key = ESCAPE_CHARACTER;
    list->background = ImageTable[IMAGE_TITLE];
    list->look = MENU_LOOK_PLAIN;
    list->area_top = OPTIONS_AREA_TOP;
    list->area_h = OPTIONS_AREA_BOTTOM - OPTIONS_AREA_TOP;
    return list;
}

int build_pages()
{
    PageEntry hub[HUB_ITEM_COUNT];
    for (PageEntry &e : hub)
        e = {on_hub, HUB_ITEM_H, ITEM_PILL};
    hub[HUB_BACK].action = on_back;
    // clang-format off
    static const PageEntry OptionsEntries[OPTIONS_ITEM_COUNT] = {
        // action         height           kind
        {on_value,        OPTIONS_ITEM_H,  ITEM_VALUE},  // music volume
        {on_value,        OPTIONS_ITEM_H,  ITEM_VALUE},  // effects volume
        {on_switch,       OPTIONS_ITEM_H,  ITEM_PILL},   // pause on a lost focus
        {on_switch,       OPTIONS_ITEM_H,  ITEM_PILL},   // record games
        {on_value,        OPTIONS_ITEM_H,  ITEM_VALUE},  // speed
        {to_hub,          OPTIONS_ITEM_H,  ITEM_PILL},
    };
    // clang-format on
    PageEntry controls[CONTROLS_ITEM_COUNT];
    for (int a = 0; a <= CONTROLS_SCREENSHOT; ++a)
        controls[a] = {on_action, CONTROLS_ITEM_H, ITEM_PILL};
    controls[CONTROLS_RESET] = {on_reset, CONTROLS_ITEM_H, ITEM_PILL};
    controls[CONTROLS_BACK] = {on_controls_back, CONTROLS_ITEM_H, ITEM_PILL};
    PageEntry records[RECORDS_ITEM_COUNT];
    for (int i = 0; i < RECORDS_LINES; ++i)
        records[i] = {nullptr, TEXT_LINE_H, ITEM_TEXT};
    records[RECORDS_BACK] = {to_hub, BACK_ITEM_H, ITEM_PILL};
    PageEntry replays[REPLAYS_ITEM_COUNT];
    replays[REPLAYS_HEAD] = {nullptr, TEXT_LINE_H, ITEM_TEXT};
    for (int r = 0; r < REPLAYS_ROWS; ++r)
        replays[REPLAYS_FIRST_ROW + r] = {on_row, ROW_H, ITEM_ROW};
    replays[REPLAYS_BACK] = {to_hub, BACK_ITEM_H, ITEM_PILL};
    PageEntry runs[RUNS_ITEM_COUNT];
    runs[RUNS_WORLD] = {nullptr, TEXT_LINE_H, ITEM_TEXT};
    runs[RUNS_AGAIN] = {on_again, RUNS_ITEM_H, ITEM_PILL};
    runs[RUNS_SEED] = {on_seed, RUNS_ITEM_H, ITEM_PILL};
    runs[RUNS_DAILY] = {on_daily, RUNS_ITEM_H, ITEM_PILL};
    for (int i = RUNS_TIMER; i <= RUNS_SHOW; ++i)
        runs[i] = {on_run_switch, RUNS_ITEM_H, ITEM_PILL};
    runs[RUNS_BACK] = {to_hub, RUNS_ITEM_H, ITEM_PILL};
    PageEntry access[ACCESS_ITEM_COUNT];
    for (int i = 0; i < ACCESS_BACK; ++i)
        access[i] = {on_access, OPTIONS_ITEM_H, ITEM_VALUE};
    access[ACCESS_BACK] = {to_hub, OPTIONS_ITEM_H, ITEM_PILL};

    struct PageSpec {
        const PageEntry *entries;
        int count;
        int escape_item;
    };
    const PageSpec specs[PAGE_COUNT] = {
        {hub, HUB_ITEM_COUNT, HUB_BACK},
        {OptionsEntries, OPTIONS_ITEM_COUNT, OPTIONS_BACK},
        {controls, CONTROLS_ITEM_COUNT, CONTROLS_BACK},
        {records, RECORDS_ITEM_COUNT, RECORDS_BACK},
        {replays, REPLAYS_ITEM_COUNT, REPLAYS_BACK},
        {access, ACCESS_ITEM_COUNT, ACCESS_BACK},
        {runs, RUNS_ITEM_COUNT, RUNS_BACK},
    };
    // What a failed attempt made is kept for the next one.
    static MenuList *Made[PAGE_COUNT] = {};
    for (int p = 0; p < PAGE_COUNT; ++p) {
        if (!Made[p])
            Made[p] = build_page(p, specs[p].entries, specs[p].count, specs[p].escape_item);
        if (!Made[p])
            return -1;
    }
    Editing = settings_in_force().controls;
    show_hub_labels();
    show_options_labels();
    show_controls_labels();
    show_records_labels();
    show_replays_labels();
    show_access_labels();
    show_runs_labels();
    for (MenuList *list : Made)
        if (!list->player && menu_list_open(list) != 0)
            return -1;
    for (int p = 0; p < PAGE_COUNT; ++p)
        *page_list(p) = Made[p];
    return 0;
}

int options_init()
{
    if (load_assets() != 0)
        return -1;
    if (!HubPage && build_pages() != 0)
        return -1;
    Waiting = -1;
    SeedEntry = false;
    hold_back_pad_buttons();  // the button that opened the options chooses nothing here
    if (PreviousScene == SCENE_REPLAY) {
        // Back from watching: the list where it was, and why it was not
        // played when it was not. A game that waited has ended meanwhile.
        if (CameFrom == SCENE_GAME && new_world_due())
            CameFrom = SCENE_MENU;
        read_replays();
        show_page(ReplaysPage, row_of(Watched < 0 ? 0 : Watched));
        say(ChosenReplay.refusal);
        ChosenReplay.path[0] = '\0';
        return 0;
    }
    // Back to where the player came from; never to the options themselves.
    if (PreviousScene != SCENE_OPTIONS)
        CameFrom = PreviousScene;
    show_page(HubPage, 0);
    return 0;
}

void options_leave()
{
    Waiting = -1;
}

// Whether the tick goes back a page other than by a typed Escape: the
// controller's menu or options button, F2 (never typed), or a key of the
// menu's other than Escape.
bool gives_back(const TickInput &input)
{
    const Controls &c = settings_in_force().controls;
    const int menu = c.pad[ACTION_MENU];
    if ((input.commands & COMMAND_OPTIONS) || (menu >= 0 && (input.pad_pressed & (1u << menu))))
        return true;
    for (const int k : c.keys[ACTION_MENU])
        if (k != KEY_ESC && key_pressed(input, k))
            return true;
    return false;
}

bool same_labels(const PadLabels &a, const PadLabels &b)
{
    if (a.kind.family != b.kind.family || a.kind.faces_by_place != b.kind.faces_by_place ||
        a.kind.create_button != b.kind.create_button)
        return false;
    for (int i = 0; i < PAD_INPUT_BUTTONS; ++i)
        if (a.codes[i] != b.codes[i])
            return false;
    return true;
}

void options_update(const TickInput &input)
{
    ControllerLast = input.controller_last;
    if (!same_labels(Names, input.pad_labels)) {
        // Another controller: the controls name its buttons.
        Names = input.pad_labels;
        if (OptionsShown == ControlsPage)
            redraw(ControlsPage);
    }
    // The window's close button closes the program here, as in the menu.
    if (input.close)
        request_quit();
    if (Waiting >= 0) {
        step_wait(input);
        return;
    }
    if (SeedEntry && OptionsShown == RunsPage) {
        step_seed(input);
        return;
    }
    if (OptionsShown == ReplaysPage)
        step_replays(input);
    // The menu's command and the options' own go back, as Escape does: the
    // page's Back item takes it. Escape itself comes typed, and only typed:
    // its press and its character may reach two ticks apart.
    if (gives_back(input))
        menu_list_press(OptionsShown, KEY_ESC << 8 | ESCAPE_CHARACTER);
    if (!OptionsShown)
        return;
    const MenuList *page = OptionsShown;
    const int focus = page->player ? page->player->focus_obj : -1;
    menu_list_update(OptionsShown, input);
    // What an action said was of the item it acted on: another item, the prompt.
    if (OptionsShown == page && page->player && page->player->focus_obj != focus && Waiting < 0) {
        Status[0] = '\0';
        DeleteAsked = WatchAsked = WorldAsked = -1;
    }
}

void options_draw()
{
    if (!OptionsShown)
        return;
    menu_list_draw(OptionsShown);
    // The prompt on a band of its own: the stars would cut into its letters.
    rectfill(BackBuffer, 0, 0, BACKBUFFER_W - 1, OPTIONS_AREA_TOP - 2, makecol(16, 12, 28));
    if (Status[0]) {
        draw_menu_note(Status);
        return;
    }
    char prompt[STATUS_SIZE];
    page_prompt(prompt, sizeof prompt);
    draw_menu_note(prompt);
}

}  // namespace

const char *replay_row(const ReplayEntry &e, char *out, std::size_t size)
{
    static const char *const Months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t when = static_cast<std::time_t>(e.date);
    std::tm t = {};
    char date[16] = "?";
    if (localtime_r(&when, &t))
        std::snprintf(date, sizeof date, "%s %02d %02d:%02d", Months[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min);
    if (!e.readable) {
        std::snprintf(out, size, "%-12s %.24s", date, e.why);
        return out;
    }
    char time[24];
    format_play_time(e.summary.ticks, time, sizeof time);
    static const char *const Endings[] = {"left", "won", "lost"};
    const char *ending = e.summary.ending < 0 ? "cut" : Endings[e.summary.ending % 3];
    if (e.summary.best && e.summary.ending == REPLAY_WON)
        ending = "best";
    std::snprintf(out, size, "%-12s %10u %8s %-4s", date, e.summary.seed, time, ending);
    return out;
}

const Scene OptionsScene = {options_init, options_leave, options_update, options_draw};
