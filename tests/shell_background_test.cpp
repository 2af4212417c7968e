// The background manager that replaces the library's: when it plans to run
// the functions, and the contract the library relies on (functions run on
// their thread, not while interrupts are disabled, never after their
// unregistration has returned; every operation may be entered again from
// inside a function). Driven through the library's own manager record, with
// no display: a function then runs on the library's 10 ms period.
#include "shell/background.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(BackgroundSchedule, SleepsAsLongAsWhatIsRegisteredAllows)
{
    struct Case {
        const char *what;
        BackgroundState state;
        BackgroundPlan plan;
    } cases[] = {
        {"nothing registered", {false, 0, false, 0, 0}, {-1, -1}},
        // The display's handler runs on input and wake-ups; on its own only
        // a slow safety run.
        {"the display alone", {true, 0, false, 0, 0}, {1000, -1}},
        // Its pointer countdown counts calls made every 10 ms.
        {"the display counting down its pointer", {true, 0, true, 0, 0}, {10, -1}},
        // A sound driver writes one mixing period a call: twice a period, and
        // the display's handler is not woken for it.
        {"the display and a sound driver, 1024 frames at 44100 Hz", {true, 1, false, 1024, 44100}, {1000, 11}},
        {"a sound driver, 4096 frames at 22050 Hz", {true, 1, false, 4096, 22050}, {1000, 92}},
        {"a period too short to count in milliseconds", {true, 1, false, 16, 48000}, {1000, 1}},
        {"a mixing period of minutes", {true, 1, false, 1 << 30, 8000}, {1000, 1000}},
        // Nothing known of the other functions: the library's own period.
        {"the display and another function", {true, 1, false, 0, 0}, {1000, 10}},
        {"functions without a display", {false, 2, false, 0, 0}, {-1, 10}},
        {"a mixer that says it runs at 0 Hz", {true, 1, false, 1024, 0}, {1000, 10}},
    };
    for (const Case &c : cases) {
        const BackgroundPlan plan = plan_background(c.state);
        EXPECT_EQ(plan.display_ms, c.plan.display_ms) << c.what;
        EXPECT_EQ(plan.others_ms, c.plan.others_ms) << c.what;
    }
}

using Clock = std::chrono::steady_clock;

// Waits up to five seconds for `done`; the manager's thread runs on its own.
template <typename F>
bool eventually(F done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::atomic<int> Runs{0};
std::atomic<bool> Threaded{true};
std::atomic<std::thread::id> RanOn;
void count_run(int threaded)
{
    Threaded = Threaded && threaded != 0;
    RanOn = std::this_thread::get_id();
    ++Runs;
}

class BackgroundManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_background_manager();
        Runs = 0;
        Threaded = true;
        ASSERT_EQ(_bg_man_pthreads.init(), 0);
    }
    void TearDown() override { _bg_man_pthreads.exit(); }
    bg_manager &manager() { return _bg_man_pthreads; }
};

TEST_F(BackgroundManager, RunsARegisteredFunctionOnItsOwnThreadUntilUnregistered)
{
    EXPECT_EQ(manager().multi_threaded, 1);
    ASSERT_EQ(manager().register_func(count_run), 0);
    ASSERT_TRUE(eventually([] { return Runs >= 3; })) << "ran " << Runs << " times";
    EXPECT_TRUE(Threaded);
    EXPECT_NE(RanOn.load(), std::this_thread::get_id());

    ASSERT_EQ(manager().unregister_func(count_run), 0);
    const int after = Runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Runs, after);
    EXPECT_EQ(manager().unregister_func(count_run), -1) << "not registered any more";
}

void another_function(int) {}

TEST_F(BackgroundManager, HoldsSixteenFunctionsAndRefusesMore)
{
    // Sixteen distinct functions are not needed: a slot only holds a pointer.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(manager().register_func(another_function), 0) << "slot " << i;
    EXPECT_EQ(manager().register_func(count_run), -1);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(manager().unregister_func(another_function), 0);
    EXPECT_EQ(manager().register_func(count_run), 0);
    EXPECT_EQ(manager().unregister_func(count_run), 0);
}

TEST_F(BackgroundManager, NothingRunsWhileInterruptsAreDisabledNested)
{
    ASSERT_EQ(manager().register_func(count_run), 0);
    ASSERT_TRUE(eventually([] { return Runs >= 1; }));

    manager().disable_interrupts();
    manager().disable_interrupts();
    EXPECT_EQ(manager().interrupts_disabled(), 2);
    const int held = Runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    manager().enable_interrupts();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Runs, held) << "ran with interrupts still disabled once";
    manager().enable_interrupts();
    EXPECT_EQ(manager().interrupts_disabled(), 0);
    EXPECT_TRUE(eventually([held] { return Runs > held; })) << "never ran again after enabling";
    manager().unregister_func(count_run);
}

// A function that uses every operation of the manager from inside its run, as
// the library's own functions do (a sound driver stopping, exit from a
// handler): none may wait for the run it is called from.
std::atomic<int> ReentrantRuns{0};
void reentrant(int)
{
    _bg_man_pthreads.disable_interrupts();
    _bg_man_pthreads.register_func(another_function);
    _bg_man_pthreads.unregister_func(another_function);
    _bg_man_pthreads.enable_interrupts();
    if (++ReentrantRuns == 3)
        _bg_man_pthreads.unregister_func(reentrant);
}

TEST_F(BackgroundManager, OperationsMayBeEnteredFromInsideAFunction)
{
    ReentrantRuns = 0;
    ASSERT_EQ(manager().register_func(reentrant), 0);
    ASSERT_TRUE(eventually([] { return ReentrantRuns >= 3; })) << "stuck after " << ReentrantRuns << " runs";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReentrantRuns, 3) << "ran after unregistering itself";
    EXPECT_EQ(manager().interrupts_disabled(), 0);
}

// A slow function caught in the middle of a run by its unregistration.
std::atomic<bool> InSlowRun{false};
std::atomic<int> SlowRuns{0};
void slow_run(int)
{
    InSlowRun = true;
    ++SlowRuns;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    InSlowRun = false;
}

TEST_F(BackgroundManager, UnregisteringWaitsForARunningFunctionToFinish)
{
    SlowRuns = 0;
    ASSERT_EQ(manager().register_func(slow_run), 0);
    ASSERT_TRUE(eventually([] { return InSlowRun.load(); }));
    ASSERT_EQ(manager().unregister_func(slow_run), 0);
    EXPECT_FALSE(InSlowRun) << "unregister returned while the function ran";
    const int after = SlowRuns;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(SlowRuns, after);
}

// The program ending from inside a background function (the library's exit
// from the display handler): the manager is shut down from its own thread.
std::atomic<bool> ExitedInside{false};
void exit_inside(int)
{
    if (!ExitedInside.exchange(true))
        _bg_man_pthreads.exit();
}

TEST(BackgroundManagerLife, StopsFromOutsideOrFromItsOwnThreadAndStartsAgain)
{
    install_background_manager();
    for (int round = 0; round < 3; ++round) {
        Runs = 0;
        ASSERT_EQ(_bg_man_pthreads.init(), 0) << "round " << round;
        ASSERT_EQ(_bg_man_pthreads.register_func(count_run), 0);
        ASSERT_TRUE(eventually([] { return Runs >= 2; })) << "round " << round;
        _bg_man_pthreads.exit();
        const int after = Runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(Runs, after) << "ran after exit, round " << round;
    }
    _bg_man_pthreads.exit();  // a second exit does nothing

    ExitedInside = false;
    ASSERT_EQ(_bg_man_pthreads.init(), 0);
    ASSERT_EQ(_bg_man_pthreads.register_func(exit_inside), 0);
    EXPECT_TRUE(eventually([] { return ExitedInside.load(); }));
    _bg_man_pthreads.exit();
}

}  // namespace
