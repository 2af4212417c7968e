// The records reader on any bytes: every count stays within its bounds, no
// more lines are refused than there are, and what it read survives the
// writer and the reader again unchanged.
#include "fuzz_support.h"
#include "store/records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Records r = {};
    const int bad = parse_records(data, size, &r);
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

    char text[RECORDS_FILE_MAX];
    const std::size_t n = format_records(r, text, sizeof text);
    if (n == 0)
        broken_promise("the writer could not write what was read");
    Records again = {7, 7, 7, 7, 7, 7, {}};
    if (parse_records(reinterpret_cast<const unsigned char *>(text), n, &again) != 0 ||
        std::memcmp(&again, &r, sizeof r) != 0)
        broken_promise("what was written does not read back the same");

    char time[32];
    format_play_time(r.best_ticks, time, sizeof time);
    if (std::strlen(time) >= sizeof time - 1)
        broken_promise("a play time that does not fit its text");
    return 0;
}
