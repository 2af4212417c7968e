// The replay reader on any bytes: it accepts or refuses with a reason, and
// what it accepts holds together: runs of 1 to a day's ticks whose sum is the
// replay's ticks, checkpoints and splits in order within them, what the
// world kept within the shot table, an ending that fits, and keys that read
// at every tick it holds. The replays list's summary reads the same bytes
// the same.
#include "fuzz_support.h"
#include "store/replay_file.h"
#include "store/replay_list.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Replay r;
    char why[200] = "";
    ReplaySummary summary;
    char summary_why[80] = "";
    const bool summarised = summarize_replay(data, size, &summary, summary_why, sizeof summary_why) == 0;
    if (parse_replay(data, size, &r, why, sizeof why) != 0) {
        if (why[0] == '\0')
            broken_promise("a refusal without a reason");
        if (summarised)
            broken_promise("the replays list reads what the game refuses");
        free_replay(&r);
        return 0;
    }
    if (!summarised || summary.ticks != r.ticks || summary.seed != r.seed ||
        summary.ending != (r.has_ending ? r.ending : REPLAY_ENDING_NONE) ||
        std::strcmp(summary.version, r.version) != 0)
        broken_promise("the replays list reads another game than the game does");
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < r.run_count; ++i) {
        if (r.runs[i].ticks == 0 || r.runs[i].held > 31)
            broken_promise("an empty run, or keys that are no HeldKey bits");
        sum += r.runs[i].ticks;
    }
    if (sum != r.ticks || r.ticks > REPLAY_TICKS_MAX)
        broken_promise("the runs do not add up to the replay's ticks");
    for (std::size_t i = 0; i < r.check_count; ++i)
        if (r.checks[i].tick > r.ticks || (i > 0 && r.checks[i].tick < r.checks[i - 1].tick))
            broken_promise("a checkpoint out of order or past the end");
    if (r.split_count < 0 || r.split_count > REPLAY_SPLITS_MAX)
        broken_promise("more splits than gaps");
    for (int k = 0; k < r.split_count; ++k)
        if (r.split_ticks[k] > r.ticks || (k > 0 && r.split_ticks[k] < r.split_ticks[k - 1]))
            broken_promise("a split out of order or past the end");
    if (r.carry.shot_count < 0 || r.carry.shot_count >= CARRY_SHOT_SLOTS)
        broken_promise("more shots kept than the table holds");
    for (int i = 0; i < r.carry.shot_count; ++i)
        if (r.carry.shot_slot[i] <= (i > 0 ? r.carry.shot_slot[i - 1] : 0) || r.carry.shot_slot[i] >= CARRY_SHOT_SLOTS)
            broken_promise("a shot kept outside the table or out of order");
    if (r.has_ending && (r.ending < REPLAY_UNFINISHED || r.ending > REPLAY_LOST))
        broken_promise("an ending of no kind");
    if (std::strlen(r.version) >= sizeof r.version)
        broken_promise("a version that fills its buffer");
    why[0] = '\0';
    if (replay_is_playable(r, why, sizeof why) != 0 && why[0] == '\0')
        broken_promise("a replay refused for play without a reason");
    ReplayCursor cursor = {};
    for (std::uint64_t t = 0; t < r.ticks && t < 4096; t += 7)
        if (replay_keys_at(r, t, &cursor) > 31)
            broken_promise("keys that are no HeldKey bits");
    free_replay(&r);
    return 0;
}
