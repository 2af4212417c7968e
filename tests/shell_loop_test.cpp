// The scene loop driven by a simulated clock: time advances only when the
// loop waits or when a scene says its work took time, so every rule can be
// checked exactly without waiting.
#include "shell/keys.h"
#include "shell/loop.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

// Simulated time in milliseconds; a tick is due every 1000/60 ms.
long SimMs = 0;
int sim_ticks()
{
    return static_cast<int>(SimMs * TICKS_PER_SECOND / 1000);
}
// The first millisecond at which `tick` is due.
long ms_of_tick(int tick)
{
    return (static_cast<long>(tick) * 1000 + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND;
}

// How the platform's wait behaves: it may wake exactly on the tick, a little
// late (a busy machine), early (a stray wake-up), or only look once a
// millisecond as a polling loop would.
enum class Waking { ON_THE_TICK, LATE, EARLY, EVERY_MILLISECOND };
Waking WaitStyle = Waking::ON_THE_TICK;
constexpr long LATE_MS = 7;
int Waits = 0;
int StopAtWait = -1;  // the process is stopped during this wait...
long StopMs = 0;      // ...for this long
int TapAtWait = -1;   // Control is pressed and let go during this wait
void sim_wait(int tick)
{
    ++Waits;
    if (Waits == TapAtWait) {
        // As the library's thread reports a key to its low-level callback.
        keyboard_lowlevel_callback(KEY_LCONTROL);
        keyboard_lowlevel_callback(KEY_LCONTROL | 0x80);
    }
    const long due = ms_of_tick(tick);
    switch (WaitStyle) {
    case Waking::ON_THE_TICK: SimMs = std::max(SimMs, due); break;
    case Waking::LATE: SimMs = std::max(SimMs, due + LATE_MS); break;
    case Waking::EARLY: SimMs = std::max(SimMs + 1, (SimMs + due) / 2); break;
    case Waking::EVERY_MILLISECOND: SimMs += 1; break;
    }
    if (Waits == StopAtWait)
        SimMs += StopMs;
}
int Presents = 0;
void sim_present()
{
    ++Presents;
}
const LoopPlatform SimPlatform = {sim_ticks, sim_wait, sim_present};

struct Event {
    char what;   // 'I' init, 'L' leave, 'U' update, 'D' draw
    char scene;  // 'A' or 'B'
    int tick;    // simulated tick when it happened
};
std::vector<Event> Log;

// What the scenes do, set by each test.
long UpdateCostMs = 0;
long DrawCostMs = 0;
int InitResult = 0;
int QuitAfterUpdates = -1;    // scene A sets QuitRequested after this many updates
int SignalAfterUpdates = -1;  // scene A gets this signal after this many updates
int SignalNumber = 0;
int SwitchAtUpdate = -1;   // scene A switches to B in this update
long StallMsAtUpdate = 0;  // one update that takes this long...
int StallUpdate = -1;      // ...namely this one
int UpdatesA = 0;
std::string ControlDown;  // one letter an update of A: 'x' Control down in it, '.' not

void log_event(char what, char scene)
{
    Log.push_back({what, scene, sim_ticks()});
}

int a_init()
{
    log_event('I', 'A');
    return InitResult;
}
void a_leave()
{
    log_event('L', 'A');
}
void a_update()
{
    log_event('U', 'A');
    ControlDown += key_down(KEY_LCONTROL) ? 'x' : '.';
    SimMs += UpdateCostMs;
    if (UpdatesA == StallUpdate)
        SimMs += StallMsAtUpdate;
    ++UpdatesA;
    if (UpdatesA == SwitchAtUpdate)
        switch_scene(SCENE_MENU);
    if (UpdatesA == QuitAfterUpdates)
        QuitRequested = 1;
    if (UpdatesA == SignalAfterUpdates)
        raise(SignalNumber);
}
void a_draw()
{
    log_event('D', 'A');
    SimMs += DrawCostMs;
}

int UpdatesB = 0;
int b_init()
{
    log_event('I', 'B');
    return 0;
}
void b_leave()
{
    log_event('L', 'B');
}
void b_update()
{
    log_event('U', 'B');
    SimMs += UpdateCostMs;
    ++UpdatesB;
    if (UpdatesB == QuitAfterUpdates)
        QuitRequested = 1;
}
void b_draw()
{
    log_event('D', 'B');
    SimMs += DrawCostMs;
}

const Scene SceneA = {a_init, a_leave, a_update, a_draw};
const Scene SceneB = {b_init, b_leave, b_update, b_draw};
// A starts as the intro would and switches to B as to the menu.
const SceneTable TwoScenes = {{&SceneA, &SceneB, &SceneB}};

int count(char what, char scene = 0)
{
    int n = 0;
    for (const Event &e : Log)
        n += e.what == what && (scene == 0 || e.scene == scene);
    return n;
}

std::string sequence()
{
    std::string s;
    for (const Event &e : Log)
        s += e.what;
    return s;
}

class SceneLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_headless_allegro();
        SimMs = 0;
        WaitStyle = Waking::ON_THE_TICK;
        Waits = 0;
        StopAtWait = -1;
        StopMs = 0;
        TapAtWait = -1;
        ControlDown.clear();
        Presents = 0;
        Log.clear();
        UpdateCostMs = DrawCostMs = StallMsAtUpdate = 0;
        InitResult = 0;
        QuitAfterUpdates = SignalAfterUpdates = -1;
        SwitchAtUpdate = StallUpdate = -1;
        UpdatesA = UpdatesB = 0;
    }
};

TEST_F(SceneLoop, KeepingUpRunsOneUpdateThenOneDrawEveryPass)
{
    QuitAfterUpdates = 120;
    ASSERT_EQ(run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform), 0);
    std::string expected = "I";
    for (int i = 0; i < 120; ++i)
        expected += "UD";
    expected += "L";
    EXPECT_EQ(sequence(), expected);
    EXPECT_EQ(Presents, 120);
    // Every update ran on its own tick: none skipped, none doubled.
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(Log[1 + 2 * i].tick, i) << "update " << i;
}

// The latch is taken into each tick before its update: a tap between two
// updates holds Control in the next one, and only in that one.
TEST_F(SceneLoop, ATapBetweenTwoUpdatesIsDownInTheNextOnly)
{
    install_key_latch();
    TapAtWait = 3;
    QuitAfterUpdates = 6;
    EXPECT_EQ(run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform), 0);
    EXPECT_EQ(ControlDown, "...x..");
    keyboard_lowlevel_callback = nullptr;
}

TEST_F(SceneLoop, FrameRateWindowCountsTheFirstFrameAndThenSixty)
{
    struct Case {
        int updates;
        int fps;
    } cases[] = {
        {59, 0},    // first window still open
        {61, 61},   // closes at the draw 60 ticks in, holding the very first frame
        {180, 60},  // later windows hold sixty frames
    };
    for (const Case &c : cases) {
        SetUp();
        QuitAfterUpdates = c.updates;
        run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);
        EXPECT_EQ(FramesPerSecond, c.fps) << "after " << c.updates << " updates";
    }
}

TEST_F(SceneLoop, SlowDrawingDropsFramesButNoUpdates)
{
    DrawCostMs = 50;  // three ticks
    QuitAfterUpdates = 600;
    run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);
    // Quit comes mid-pass, so the pass finishes its last updates.
    EXPECT_GE(count('U'), 600);
    EXPECT_LE(count('U'), 602);
    // After the first frame each pass catches up three updates, then draws once.
    EXPECT_EQ(sequence().substr(0, 12), "IUDUUUDUUUDU");
    EXPECT_NEAR(FramesPerSecond, 20, 1);
    // The game ran in real time: update n happened on tick n or just after.
    int n = 0;
    for (const Event &e : Log)
        if (e.what == 'U') {
            EXPECT_GE(e.tick, n);
            EXPECT_LE(e.tick, n + 3);
            ++n;
        }
}

TEST_F(SceneLoop, NeverDrawsWithoutAnUpdateInBetween)
{
    UpdateCostMs = 7;
    DrawCostMs = 11;
    QuitAfterUpdates = 300;
    run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);
    std::string s = sequence();
    EXPECT_EQ(s.find("DD"), std::string::npos);
    EXPECT_EQ(s.substr(0, 3), "IUD");
    EXPECT_EQ(count('D'), Presents);
}

TEST_F(SceneLoop, FailedInitShowsTheMessageAndDrawsNothing)
{
    InitResult = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Initialization failed.\n");
    EXPECT_EQ(sequence(), "I");
    EXPECT_EQ(Presents, 0);
}

TEST_F(SceneLoop, QuitFinishesThePassWithItsDrawAndLeavesOnce)
{
    DrawCostMs = 50;       // passes of three updates
    QuitAfterUpdates = 5;  // asked in the middle of a pass
    run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);
    // I, UD, UUUD: the pass that asked to quit still ran its third update and its draw.
    EXPECT_EQ(sequence(), "IUDUUUDUUUDL");
    EXPECT_EQ(count('L'), 1);
}

// A session that ends, Ctrl+C in a terminal, a kill: the loop ends as after
// Quit, so the scene is left (the game writes its replay there), and the
// next such signal ends the program at once.
TEST_F(SceneLoop, AStopSignalEndsThePassAsQuitDoes)
{
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        SetUp();
        catch_stop_signals();
        DrawCostMs = 50;
        SignalNumber = signal_number;
        SignalAfterUpdates = 5;
        QuitAfterUpdates = 100;  // a loop deaf to the signal still ends
        EXPECT_EQ(run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform), 0);
        EXPECT_EQ(sequence(), "IUDUUUDUUUDL");
        struct sigaction now = {};
        sigaction(signal_number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);

        // Consumed: the next run goes on until its own Quit.
        SetUp();
        QuitAfterUpdates = 2;
        run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);
        EXPECT_EQ(count('U'), 2);
    }
}

TEST_F(SceneLoop, SwitchMidPassSendsTheRestOfThePassToTheNewScene)
{
    DrawCostMs = 50;
    SwitchAtUpdate = 3;    // second update of the second pass
    QuitAfterUpdates = 4;  // counted on B
    run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);
    std::string s;
    for (const Event &e : Log)
        s += std::string(1, e.what) + e.scene + " ";
    // Pass 2: A updates twice, switches (A leaves, B enters), B runs the
    // third update of the pass and draws.
    EXPECT_EQ(s.substr(0, 33), "IA UA DA UA UA LA IB UB DB UB UB ");
    EXPECT_EQ(count('L', 'A'), 1);
    EXPECT_EQ(count('D', 'A'), 1);
    EXPECT_EQ(Log.back().what, 'L');
    EXPECT_EQ(Log.back().scene, 'B');
}

TEST_F(SceneLoop, CatchUpIsBoundedAfterAStall)
{
    StallUpdate = 10;
    StallMsAtUpdate = 10000;  // ten seconds: 600 ticks due at once
    QuitAfterUpdates = 100;
    run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);

    // The pass that stalled runs no more than the bound, then draws.
    std::string s = sequence();
    std::size_t stall_pos = 1 + 2 * 10;  // the stalling update, first of its pass
    ASSERT_EQ(s[stall_pos], 'U');
    EXPECT_EQ(s.substr(stall_pos, MAX_CATCHUP_UPDATES + 1), std::string(MAX_CATCHUP_UPDATES, 'U') + "D");
    // Then back to one update per tick: the backlog was dropped, not replayed.
    EXPECT_EQ(s.substr(stall_pos + MAX_CATCHUP_UPDATES + 1, 6), "UDUDUD");
    EXPECT_EQ(count('U'), 100);
    EXPECT_LT(Log.back().tick, 600 + 100);
}

TEST_F(SceneLoop, UpdatesSlowerThanTicksStillDraw)
{
    UpdateCostMs = 40;  // each update takes more than two ticks
    QuitAfterUpdates = 4 * MAX_CATCHUP_UPDATES;
    run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);
    EXPECT_GE(count('D'), 4);
    EXPECT_EQ(sequence().find(std::string(MAX_CATCHUP_UPDATES + 1, 'U')), std::string::npos);
}

TEST_F(SceneLoop, BacklogWithinTheBoundIsCaughtUpInFull)
{
    StallUpdate = 5;
    StallMsAtUpdate = 200;  // twelve ticks
    QuitAfterUpdates = 60;
    run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);
    // No update was dropped: the sixtieth update ran on the sixtieth tick.
    int n = 0, last_tick = 0;
    for (const Event &e : Log)
        if (e.what == 'U') {
            ++n;
            last_tick = e.tick;
        }
    EXPECT_EQ(n, 60);
    EXPECT_EQ(last_tick, 59);
}

TEST_F(SceneLoop, OneUpdatePerTickForAMinuteHoweverTheWaitWakes)
{
    constexpr int MINUTE = 60 * TICKS_PER_SECOND;
    struct Case {
        Waking style;
        const char *name;
        int most_waits_per_tick;
    } cases[] = {
        // A wait that ends on the tick is the only sleep of a pass that keeps up.
        {Waking::ON_THE_TICK, "on the tick", 1},
        {Waking::LATE, "late", 1},
        // Waking too soon or polling costs wake-ups, never an update.
        {Waking::EARLY, "early", 8},
        {Waking::EVERY_MILLISECOND, "every millisecond", 17},
    };
    for (const Case &c : cases) {
        SetUp();
        WaitStyle = c.style;
        QuitAfterUpdates = MINUTE;
        ASSERT_EQ(run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform), 0) << c.name;
        EXPECT_EQ(count('U'), MINUTE) << c.name;
        EXPECT_EQ(count('D'), MINUTE) << c.name;
        int n = 0, misplaced = 0;
        for (const Event &e : Log)
            if (e.what == 'U')
                misplaced += e.tick != n++;
        EXPECT_EQ(misplaced, 0) << c.name << ": updates not on their own tick";
        EXPECT_LE(Waits, MINUTE * c.most_waits_per_tick) << c.name;
        EXPECT_GE(Waits, MINUTE - 1) << c.name;
    }
}

TEST_F(SceneLoop, ResumesAtNormalSpeedAfterAStopInTheWait)
{
    constexpr int STOP_AT = 30;  // the wait before update 30
    struct Case {
        long stop_ms;
        int pass_updates;  // the first pass after the stop
    } cases[] = {
        // Six ticks missed: within the bound, all of them are run.
        {100, 7},
        // SIGSTOP for five seconds: 300 ticks missed, only the bound is run.
        {5000, MAX_CATCHUP_UPDATES},
    };
    for (const Case &c : cases) {
        SetUp();
        StopAtWait = STOP_AT;
        StopMs = c.stop_ms;
        QuitAfterUpdates = STOP_AT + c.pass_updates + 120;
        run_scene_loop_on(TwoScenes, SCENE_INTRO, SimPlatform);

        const std::string s = sequence();
        const std::size_t pass = 1 + 2 * STOP_AT;
        EXPECT_EQ(s.substr(pass, c.pass_updates + 1), std::string(c.pass_updates, 'U') + "D")
            << "stop of " << c.stop_ms << " ms";
        EXPECT_EQ(s.substr(pass + c.pass_updates + 1, 6), "UDUDUD") << "stop of " << c.stop_ms << " ms";
        // After that pass, one update per tick again, from the tick it woke on.
        std::vector<int> ticks;
        for (const Event &e : Log)
            if (e.what == 'U')
                ticks.push_back(e.tick);
        const int woke = static_cast<int>((ms_of_tick(STOP_AT) + c.stop_ms) * TICKS_PER_SECOND / 1000);
        ASSERT_EQ(ticks.size(), static_cast<std::size_t>(QuitAfterUpdates));
        for (std::size_t i = STOP_AT + c.pass_updates; i < ticks.size(); ++i)
            EXPECT_EQ(ticks[i], woke + 1 + static_cast<int>(i - STOP_AT - c.pass_updates))
                << "update " << i << " after a stop of " << c.stop_ms << " ms";
    }
}

}  // namespace
