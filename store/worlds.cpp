// The world of the day from the UTC date, and the player's choice of the next
// world, handed from the options to the game scene.
#include "store/worlds.h"

#include <cstdint>
#include <cstdio>

namespace {

// Choice means something only while Chosen is true, and Played only while InPlay is. The flags are
// needed because a seed of 0 is a world like the others.
bool Chosen = false;
WorldId Choice = {};
bool InPlay = false;
WorldId Played = {};

}  // namespace

DateNumber utc_date(std::time_t when)
{
    std::tm t;
    if (!gmtime_r(&when, &t))
        return 0;
    const long year = 1900L + t.tm_year;
    // Years outside 1 to 9999 would not fit the four year digits of YYYYMMDD.
    if (year < 1 || year > 9999)
        return 0;
    // tm_mon counts from 0, hence the + 1: 18 December 2026 gives 20260000 + 1200 + 18 = 20261218.
    return static_cast<DateNumber>(year * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
}

void format_date(DateNumber date, char *out, std::size_t size)
{
    if (size == 0)
        return;
    if (date == 0) {
        out[0] = '\0';
        return;
    }
    std::snprintf(out, size, "%04u-%02u-%02u", date / 10000 % 10000, date / 100 % 100, date % 100);
}

unsigned daily_seed(DateNumber date)
{
    char text[16];
    format_date(date, text, sizeof text);
    std::uint32_t h = 2166136261u;
    for (const char *p = text; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 16777619u;
    }
    return h;
}

void choose_world(WorldId world)
{
    Choice = world;
    Chosen = true;
}

void choose_seed(unsigned seed)
{
    choose_world({seed, 0});
}

DateNumber choose_daily(std::time_t now)
{
    const DateNumber today = utc_date(now);
    // Without a date nothing is chosen, and a choice made earlier stays in force.
    if (today != 0)
        choose_world({daily_seed(today), today});
    return today;
}

int start_again()
{
    if (!InPlay)
        return -1;
    choose_world(Played);
    return 0;
}

bool take_world_choice(WorldId *out)
{
    if (!Chosen)
        return false;
    *out = Choice;
    // Taking the choice uses it up, so the next call returns false until another is made.
    Chosen = false;
    return true;
}

void set_world_in_play(WorldId world)
{
    Played = world;
    InPlay = true;
}

bool world_in_play(WorldId *out)
{
    if (InPlay)
        *out = Played;
    return InPlay;
}
