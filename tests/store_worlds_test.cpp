// Which world is played: the world of the day from a table of dates (the
// hash is fixed, and anyone can work it out), the UTC date of a moment
// whatever the local time zone, and the player's choice of the next world,
// taken once.
#include "store/worlds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(WorldOfTheDay, IsTheHashOfItsDate)
{
    // FNV-1a of the date's text, worked out apart from the game's code.
    const struct {
        DateNumber date;
        const char *text;
        unsigned seed;
    } cases[] = {
        {19700101, "1970-01-01", 1421751008u}, {20000229, "2000-02-29", 4125131930u},
        {20261218, "2026-12-18", 3391171741u}, {20261219, "2026-12-19", 3374394122u},
        {99991231, "9999-12-31", 187631482u},
    };
    for (const auto &c : cases) {
        char text[16];
        format_date(c.date, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(daily_seed(c.date), c.seed) << c.text;
    }
    char none[16] = "stale";
    format_date(0, none, sizeof none);
    EXPECT_STREQ(none, "");
}

// The date is the UTC one, the same for every player on one day wherever
// they are: a local time zone far from UTC changes nothing.
TEST(WorldOfTheDay, TakesTheUtcDate)
{
    const char *zone = std::getenv("TZ");
    const std::string was = zone ? zone : "";
    for (const char *tz : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        setenv("TZ", tz, 1);
        tzset();
        const struct {
            std::time_t when;
            DateNumber date;
        } cases[] = {
            {0, 19700101},          {951782400, 20000229},  // its first second
            {951868799, 20000229},                          // its last
            {1797638399, 20261218},                         // the last second of one day
            {1797638400, 20261219},                         // the first of the next
        };
        for (const auto &c : cases)
            EXPECT_EQ(utc_date(c.when), c.date) << tz << " " << c.when;
    }
    if (zone)
        setenv("TZ", was.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A choice is taken once, by the next game; Again is the world in play (a
// day's world stays its day's), and there is none before a first game.
TEST(WorldChoice, IsTakenOnceByTheNextGame)
{
    WorldId taken = {};
    EXPECT_FALSE(take_world_choice(&taken));
    EXPECT_EQ(start_again(), -1) << "no game yet";
    EXPECT_FALSE(take_world_choice(&taken));

    choose_seed(42);
    ASSERT_TRUE(take_world_choice(&taken));
    EXPECT_EQ(taken.seed, 42u);
    EXPECT_EQ(taken.daily, 0u);
    EXPECT_FALSE(take_world_choice(&taken)) << "taken twice";

    EXPECT_EQ(choose_daily(1797638400), 20261219u);
    choose_seed(7);  // the last choice wins
    ASSERT_TRUE(take_world_choice(&taken));
    EXPECT_EQ(taken.seed, 7u);
    EXPECT_EQ(choose_daily(1797638399), 20261218u);
    ASSERT_TRUE(take_world_choice(&taken));
    EXPECT_EQ(taken.seed, 3391171741u);
    EXPECT_EQ(taken.daily, 20261218u);

    set_world_in_play({3391171741u, 20261218});
    WorldId playing = {};
    ASSERT_TRUE(world_in_play(&playing));
    EXPECT_EQ(playing.seed, 3391171741u);
    ASSERT_EQ(start_again(), 0);
    ASSERT_TRUE(take_world_choice(&taken));
    EXPECT_EQ(taken.seed, 3391171741u);
    EXPECT_EQ(taken.daily, 20261218u) << "again, the day's world is still the day's";
}

}  // namespace
