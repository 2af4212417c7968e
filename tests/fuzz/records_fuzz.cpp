// The records reader on any bytes: every count stays within its bounds, the
// worlds and days within theirs and in their order, no more lines are
// refused than there are, and what it read survives the writer and the
// reader again unchanged.
#include "fuzz_support.h"
#include "store/records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// Input bytes go through parse_records into r, whose fields are checked one by one. Then
// format_records turns r into text and a second parse_records must rebuild the same struct from it
// without refusing a line. The checks come first, so a bad value is reported as itself and not as
// a failed round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Records r;
    // r is static and still holds the previous input's records, so it is emptied before each
    // reading.
    r = {};
    const int bad = parse_records(data, size, &r);
    // Counting starts at 1 because text without a line feed is still one line: "a\nb" gives 2,
    // empty input 1.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    if (bad < 0 || static_cast<std::size_t>(bad) > lines)
        broken_promise("more lines refused than there are");
    for (unsigned long long v : {r.games_started, r.games_won, r.games_lost, r.robots_destroyed, r.best_ticks})
        if (v > RECORD_COUNT_MAX)
            broken_promise("a count past its bound");
    if (r.best_seed > 4294967295ull)
        broken_promise("a seed past 32 bits");
    for (const SlowBest &b : r.slow_best)
        if (b.ticks > RECORD_COUNT_MAX || b.seed > 4294967295ull)
            broken_promise("a slower speed's best past its bounds");
    // Checked ahead of the loops below, which use both counts as limits when indexing seeds and
    // dailies.
    if (r.seed_count > SEED_RECORDS_MAX || r.daily_count > DAILY_RECORDS_MAX)
        broken_promise("more worlds or days than are kept");
    for (unsigned i = 0; i < r.seed_count; ++i) {
        const SeedRecord &s = r.seeds[i];
        if (s.played > RECORD_COUNT_MAX || s.best_ticks > RUN_TICKS_MAX)
            broken_promise("a world's line past its bounds");
        for (int k = 0; k < RUN_SPLITS; ++k)
            if (s.best_splits[k] > RUN_TICKS_MAX || s.best_segments[k] > RUN_TICKS_MAX)
                broken_promise("a world's split or segment past its bound");
        // Most played first, equal counts by rising seed. With 5 games each, seed 9 then 12
        // passes, while 12 then 9, or 9 next to 9, fails.
        if (i > 0 &&
            (r.seeds[i - 1].played < s.played || (r.seeds[i - 1].played == s.played && r.seeds[i - 1].seed >= s.seed)))
            broken_promise("the worlds out of their order, or one twice");
    }
    // Dates must strictly fall, newest first, and a day needs a time: 0 ticks fails here, though a
    // world's best_ticks may be 0.
    for (unsigned i = 0; i < r.daily_count; ++i)
        if (r.dailies[i].best_ticks == 0 || r.dailies[i].best_ticks > RUN_TICKS_MAX ||
            (i > 0 && r.dailies[i - 1].date <= r.dailies[i].date))
            broken_promise("a day's line past its bounds or out of order");

    static char text[RECORDS_FILE_MAX];
    const std::size_t n = format_records(r, text, sizeof text);
    if (n == 0)
        broken_promise("the writer could not write what was read");
    static Records again;
    // The first six fields start as sevens, which the reader must replace. memcmp covers the whole
    // struct, including entries past the two counts, so leftovers there count as a difference too.
    again = {7, 7, 7, 7, 7, 7, {}};
    if (parse_records(reinterpret_cast<const unsigned char *>(text), n, &again) != 0 ||
        std::memcmp(&again, &r, sizeof r) != 0)
        broken_promise("what was written does not read back the same");

    char time[32];
    format_play_time(r.best_ticks, time, sizeof time);
    // A text of 31 characters fills the buffer up to its terminator and may have been cut, so 30
    // is the longest that passes.
    if (std::strlen(time) >= sizeof time - 1)
        broken_promise("a play time that does not fit its text");
    return 0;
}
