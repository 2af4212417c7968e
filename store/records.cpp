// The player's records: the reader of any bytes, the file's place, the
// program's records with their saves, and the text --records prints.
#include "store/records.h"

#include "store/files.h"
#include "store/key_value.h"
#include "store/saves.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Every key: its name in the file, its field, and the largest value it takes.
struct RecordRule {
    const char *name;
    unsigned long long Records::*field;
    unsigned long long max;
};
constexpr RecordRule RecordRules[] = {
    {"games_started", &Records::games_started, RECORD_COUNT_MAX},
    {"games_won", &Records::games_won, RECORD_COUNT_MAX},
    {"games_lost", &Records::games_lost, RECORD_COUNT_MAX},
    {"robots_destroyed", &Records::robots_destroyed, RECORD_COUNT_MAX},
    {"best_ticks", &Records::best_ticks, RECORD_COUNT_MAX},
    {"best_seed", &Records::best_seed, 4294967295ull},
};

// The slowest speed's lines: best_ticks_at_70 and best_seed_at_70.
constexpr const char *SLOW_TICKS_KEY = "best_ticks_at_";
constexpr const char *SLOW_SEED_KEY = "best_seed_at_";

// The slot a slow best's key names after `prefix`, or -1.
int slow_slot_named(TextSpan key, const char *prefix)
{
    const std::size_t n = std::strlen(prefix);
    unsigned long long speed = 0;
    if (key.n <= n || !span_is({key.p, n}, prefix) || !span_number({key.p + n, key.n - n}, 100, &speed))
        return -1;
    return slow_speed_slot(static_cast<int>(speed));
}

// The words of a world's line, each with the numbers after it.
struct SeedWord {
    const char *word;
    int numbers;
    unsigned long long max;
};
constexpr SeedWord SeedWords[] = {
    {"played", 1, RECORD_COUNT_MAX},
    {"best", 1, RUN_TICKS_MAX},
    {"splits", RUN_SPLITS, RUN_TICKS_MAX},
    {"segments", RUN_SPLITS, RUN_TICKS_MAX},
};
constexpr const char *SEED_KEY = "seed_";
constexpr const char *DAILY_KEY = "daily_";

bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

// The next word of `*rest`, blanks before it skipped; empty at the end.
TextSpan next_word(TextSpan *rest)
{
    while (rest->n > 0 && is_blank(rest->p[0])) {
        ++rest->p;
        --rest->n;
    }
    std::size_t n = 0;
    while (n < rest->n && !is_blank(rest->p[n]))
        ++n;
    const TextSpan word = {rest->p, n};
    rest->p += n;
    rest->n -= n;
    return word;
}

// Whether `key` is `prefix` and then digits alone: the key of a family of
// lines this version owns, with those digits in `digits`.
bool family_key(TextSpan key, const char *prefix, TextSpan *digits)
{
    const std::size_t n = std::strlen(prefix);
    if (key.n <= n || !span_is({key.p, n}, prefix))
        return false;
    for (std::size_t i = n; i < key.n; ++i)
        if (key.p[i] < '0' || key.p[i] > '9')
            return false;
    *digits = {key.p + n, key.n - n};
    return true;
}

// A world's line: "played P best B splits S1 .. S6 segments G1 .. G6", each
// word at most once and in any order, "played" always there.
bool read_seed_line(TextSpan value, SeedRecord *out)
{
    bool seen[sizeof SeedWords / sizeof SeedWords[0]] = {};
    TextSpan rest = value;
    for (TextSpan word = next_word(&rest); word.n > 0; word = next_word(&rest)) {
        int w = 0;
        while (w < static_cast<int>(sizeof SeedWords / sizeof SeedWords[0]) && !span_is(word, SeedWords[w].word))
            ++w;
        if (w == static_cast<int>(sizeof SeedWords / sizeof SeedWords[0]) || seen[w])
            return false;
        seen[w] = true;
        unsigned long long numbers[RUN_SPLITS] = {};
        for (int i = 0; i < SeedWords[w].numbers; ++i)
            if (!span_number(next_word(&rest), SeedWords[w].max, &numbers[i]))
                return false;
        if (w == 0)
            out->played = numbers[0];
        else if (w == 1)
            out->best_ticks = static_cast<unsigned>(numbers[0]);
        for (int i = 0; i < RUN_SPLITS && w >= 2; ++i)
            (w == 2 ? out->best_splits : out->best_segments)[i] = static_cast<unsigned>(numbers[i]);
    }
    return seen[0];
}

// A date's digits, YYYYMMDD: a month from 1 to 12, a day from 1 to 31.
bool read_date(TextSpan digits, DateNumber *out)
{
    unsigned long long n = 0;
    if (digits.n != 8 || !span_number(digits, 99991231, &n))
        return false;
    const unsigned month = static_cast<unsigned>(n / 100 % 100), day = static_cast<unsigned>(n % 100);
    if (n < 10000 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    *out = static_cast<DateNumber>(n);
    return true;
}

// Whether world `a` was played more recently than `b` (the smaller seed first
// on a tie): the order the table keeps them in.
bool more_recent(const SeedRecord &a, const SeedRecord &b)
{
    return a.played > b.played || (a.played == b.played && a.seed < b.seed);
}

// `s` into the worlds of `r`, over the world's own line when it has one; a
// full table gives up its least recently played world for a more recent one.
// Returns the world's place, or null when `s` is the one left out.
SeedRecord *put_seed(Records *r, const SeedRecord &s)
{
    for (unsigned i = 0; i < r->seed_count; ++i)
        if (r->seeds[i].seed == s.seed)
            return &(r->seeds[i] = s);
    if (r->seed_count < SEED_RECORDS_MAX)
        return &(r->seeds[r->seed_count++] = s);
    unsigned oldest = 0;
    for (unsigned i = 1; i < r->seed_count; ++i)
        if (more_recent(r->seeds[oldest], r->seeds[i]))
            oldest = i;
    return more_recent(s, r->seeds[oldest]) ? &(r->seeds[oldest] = s) : nullptr;
}

// The same for a day: a full table gives up its earliest date for a later one.
DailyRecord *put_daily(Records *r, const DailyRecord &d)
{
    for (unsigned i = 0; i < r->daily_count; ++i)
        if (r->dailies[i].date == d.date)
            return &(r->dailies[i] = d);
    if (r->daily_count < DAILY_RECORDS_MAX)
        return &(r->dailies[r->daily_count++] = d);
    unsigned earliest = 0;
    for (unsigned i = 1; i < r->daily_count; ++i)
        if (r->dailies[i].date < r->dailies[earliest].date)
            earliest = i;
    return d.date > r->dailies[earliest].date ? &(r->dailies[earliest] = d) : nullptr;
}

// The tables in their order, and nothing past their ends, so that the same
// records are always the same bytes.
void tidy_tables(Records *r)
{
    for (unsigned i = 1; i < r->seed_count; ++i)
        for (unsigned j = i; j > 0 && more_recent(r->seeds[j], r->seeds[j - 1]); --j) {
            const SeedRecord t = r->seeds[j];
            r->seeds[j] = r->seeds[j - 1];
            r->seeds[j - 1] = t;
        }
    for (unsigned i = 1; i < r->daily_count; ++i)
        for (unsigned j = i; j > 0 && r->dailies[j].date > r->dailies[j - 1].date; --j) {
            const DailyRecord t = r->dailies[j];
            r->dailies[j] = r->dailies[j - 1];
            r->dailies[j - 1] = t;
        }
    for (unsigned i = r->seed_count; i < SEED_RECORDS_MAX; ++i)
        r->seeds[i] = {};
    for (unsigned i = r->daily_count; i < DAILY_RECORDS_MAX; ++i)
        r->dailies[i] = {};
}

// A world's and a day's lines; false for one of the family that is not right.
bool apply_family(TextSpan key, TextSpan value, Records *out, bool *taken)
{
    TextSpan digits;
    *taken = true;
    if (family_key(key, SEED_KEY, &digits)) {
        unsigned long long seed = 0;
        SeedRecord s = {};
        if (!span_number(digits, 4294967295ull, &seed) || !read_seed_line(value, &s))
            return false;
        s.seed = static_cast<unsigned>(seed);
        put_seed(out, s);
        return true;
    }
    if (family_key(key, DAILY_KEY, &digits)) {
        DailyRecord d = {};
        unsigned long long ticks = 0;
        if (!read_date(digits, &d.date) || !span_number(value, RUN_TICKS_MAX, &ticks) || ticks == 0)
            return false;
        d.best_ticks = static_cast<unsigned>(ticks);
        put_daily(out, d);
        return true;
    }
    *taken = false;
    return false;
}

bool apply_record(TextSpan key, TextSpan value, void *context)
{
    Records *out = static_cast<Records *>(context);
    bool taken = false;
    const bool understood = apply_family(key, value, out, &taken);
    if (taken)
        return understood;
    const int ticks_slot = slow_slot_named(key, SLOW_TICKS_KEY);
    const int seed_slot = slow_slot_named(key, SLOW_SEED_KEY);
    if (ticks_slot >= 0 || seed_slot >= 0) {
        unsigned long long n = 0;
        if (!span_number(value, ticks_slot >= 0 ? RECORD_COUNT_MAX : 4294967295ull, &n))
            return false;
        if (ticks_slot >= 0)
            out->slow_best[ticks_slot].ticks = n;
        else
            out->slow_best[seed_slot].seed = n;
        return true;
    }
    for (const RecordRule &rule : RecordRules) {
        if (span_is(key, rule.name)) {
            unsigned long long n = 0;
            if (!span_number(value, rule.max, &n))
                return false;
            out->*rule.field = n;
            return true;
        }
    }
    // A key of a newer version is passed over (and kept in the file); one
    // that is no key at all is not understood.
    if (key.n == 0)
        return false;
    for (std::size_t i = 0; i < key.n; ++i) {
        const unsigned char c = key.p[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// The file's first line, and each key's digits at most.
constexpr char RECORDS_HEADER[] = "# crystalcore: the player's records; times are 60ths of a second of play\n";
constexpr std::size_t SEED_DIGITS = 10;

constexpr std::size_t digits_of(unsigned long long n)
{
    std::size_t d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

constexpr std::size_t length_of(const char *s)
{
    std::size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

// The longest value of a world's line: every word, every number at its largest.
constexpr std::size_t longest_seed_line()
{
    std::size_t n = 0;
    for (const SeedWord &w : SeedWords)
        n += 1 + length_of(w.word) + static_cast<std::size_t>(w.numbers) * (1 + digits_of(w.max));
    return n - 1;
}
constexpr std::size_t SEED_LINE_MAX = longest_seed_line();
static_assert(length_of("seed_") + SEED_DIGITS + 1 + SEED_LINE_MAX <= RECORDS_LINE_MAX,
              "a world's longest line is read back");

// The longest text format_records writes: every value at its largest, every
// slower speed with a best ("best_ticks_at_90=..."), every world and day.
constexpr std::size_t longest_records_text()
{
    std::size_t n = sizeof RECORDS_HEADER - 1;
    for (const RecordRule &rule : RecordRules)
        n += length_of(rule.name) + 1 + digits_of(rule.max) + 1;
    const std::size_t speed_digits = 2;
    n += SLOW_SPEEDS * (length_of(SLOW_TICKS_KEY) + speed_digits + 1 + digits_of(RECORD_COUNT_MAX) + 1 +
                        length_of(SLOW_SEED_KEY) + speed_digits + 1 + SEED_DIGITS + 1);
    n += SEED_RECORDS_MAX * (length_of(SEED_KEY) + SEED_DIGITS + 1 + SEED_LINE_MAX + 1);
    n += DAILY_RECORDS_MAX * (length_of(DAILY_KEY) + 8 + 1 + digits_of(RUN_TICKS_MAX) + 1);
    return n;
}
static_assert(longest_records_text() <= RECORDS_TEXT_MAX, "the largest records file fits its buffer");

// Every line of a records file, as key=value pairs to write.
struct RecordLines {
    static constexpr int MOST = 6 + 2 * SLOW_SPEEDS + SEED_RECORDS_MAX + DAILY_RECORDS_MAX;
    KeyValue lines[MOST];
    char names[MOST][32];
    char values[MOST][SEED_LINE_MAX + 1];
    std::size_t count;
};

void add_record_line(RecordLines *out, const char *name, int speed, unsigned long long value)
{
    const std::size_t i = out->count++;
    if (speed > 0)
        std::snprintf(out->names[i], sizeof out->names[i], "%s%d", name, speed);
    else
        std::snprintf(out->names[i], sizeof out->names[i], "%s", name);
    std::snprintf(out->values[i], sizeof out->values[i], "%llu", value);
    out->lines[i] = {out->names[i], out->values[i]};
}

// A word and its numbers, when any of them is not 0 (or always).
std::size_t add_seed_word(char *out, std::size_t size, std::size_t used, const char *word, const unsigned *numbers,
                          int count, bool always = false)
{
    bool any = always;
    for (int i = 0; i < count; ++i)
        any = any || numbers[i] != 0;
    if (!any || used >= size)
        return used;
    int n = std::snprintf(out + used, size - used, "%s%s", used > 0 ? " " : "", word);
    for (int i = 0; i < count && n >= 0 && used + static_cast<std::size_t>(n) < size; ++i) {
        used += static_cast<std::size_t>(n);
        n = std::snprintf(out + used, size - used, " %u", numbers[i]);
    }
    return n < 0 ? size : used + static_cast<std::size_t>(n);
}

void add_seed_line(RecordLines *out, const SeedRecord &s)
{
    const std::size_t i = out->count++;
    std::snprintf(out->names[i], sizeof out->names[i], "%s%u", SEED_KEY, s.seed);
    char *v = out->values[i];
    const std::size_t size = sizeof out->values[i];
    std::size_t used = static_cast<std::size_t>(std::snprintf(v, size, "played %llu", s.played));
    used = add_seed_word(v, size, used, "best", &s.best_ticks, 1);
    used = add_seed_word(v, size, used, "splits", s.best_splits, RUN_SPLITS);
    add_seed_word(v, size, used, "segments", s.best_segments, RUN_SPLITS);
    out->lines[i] = {out->names[i], v};
}

void record_lines(const Records &r, RecordLines *out)
{
    out->count = 0;
    for (const RecordRule &rule : RecordRules)
        add_record_line(out, rule.name, 0, r.*rule.field);
    // A slower speed's lines only once it has a best.
    for (int i = 0; i < SLOW_SPEEDS; ++i) {
        if (r.slow_best[i].ticks == 0 && r.slow_best[i].seed == 0)
            continue;
        const int speed = 90 - 10 * i;
        add_record_line(out, SLOW_TICKS_KEY, speed, r.slow_best[i].ticks);
        add_record_line(out, SLOW_SEED_KEY, speed, r.slow_best[i].seed);
    }
    for (unsigned i = 0; i < r.seed_count && i < SEED_RECORDS_MAX; ++i)
        add_seed_line(out, r.seeds[i]);
    for (unsigned i = 0; i < r.daily_count && i < DAILY_RECORDS_MAX; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%08u", DAILY_KEY, r.dailies[i].date);
        add_record_line(out, name, 0, r.dailies[i].best_ticks);
    }
}

// `text` without the lines of the families this version writes whole (the
// worlds' and the days'): a world that dropped out leaves no line behind.
// Returns the length kept, in place.
std::size_t without_family_lines(unsigned char *text, std::size_t size)
{
    std::size_t kept = 0;
    std::size_t start = 0;
    while (start < size) {
        const void *nl = std::memchr(text + start, '\n', size - start);
        const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const unsigned char *>(nl) - text) + 1 : size;
        TextSpan key = {text + start, end - start};
        while (key.n > 0 && is_blank(key.p[0])) {
            ++key.p;
            --key.n;
        }
        const void *eq = std::memchr(key.p, '=', key.n);
        bool family = false;
        if (eq) {
            key.n = static_cast<std::size_t>(static_cast<const unsigned char *>(eq) - key.p);
            while (key.n > 0 && is_blank(key.p[key.n - 1]))
                --key.n;
            TextSpan digits;
            family = family_key(key, SEED_KEY, &digits) || family_key(key, DAILY_KEY, &digits);
        }
        if (!family) {
            std::memmove(text + kept, text + start, end - start);
            kept += end - start;
        }
        start = end;
    }
    return kept;
}

int parse_records_into(const unsigned char *bytes, std::size_t size, void *out)
{
    return parse_records(bytes, size, static_cast<Records *>(out));
}

const PlayerFileKind RecordsFile = {
    "records",
    RECORDS_FILE_MAX,
    parse_records_into,
    "the records start afresh",
    "what it holds is kept for when it can be read",
    "the records keep what the others say",
    "this run's new counts",
    true,
};

unsigned long long add_counts(unsigned long long a, unsigned long long b)
{
    // Never past what the reader takes back, or the file would read as damaged.
    return b > RECORD_COUNT_MAX - (a < RECORD_COUNT_MAX ? a : RECORD_COUNT_MAX) ? RECORD_COUNT_MAX : a + b;
}

// Set by load_records, while the saving thread is idle; read by it.
char RecordsPath[RECORDS_PATH_SIZE] = "";
// What the file held when this run last read or saved it, with what this run
// has counted since on top: what the game shows. The main thread's alone.
Records PlayerRecords = {};

// What the game and the saving thread hand each other, under HandoverLock.
std::mutex HandoverLock;
struct Handover {
    // What this run counted that no save has taken yet: the counts, and its
    // best games when they are not in the file yet (ticks 0: none). Another
    // copy of the game may have saved meanwhile, so a save adds these to what
    // the file holds then, never writes this run's whole view over it.
    Records unsaved;
    Records saving;  // taken by the save being made
    Records file;    // what the file held after the last save that got through
    bool file_new;   // `file` is newer than what the game shows
} Shared = {};

// The saving thread's own: what it has said.
SaveNotes Notes = {};

// How long a save waits for another copy's: it waits on no frame, and a save
// takes milliseconds, but a disk may stall.
constexpr int LOCK_WAIT_MS = 1000;

bool has_counts(const Records &r)
{
    for (const SlowBest &b : r.slow_best)
        if (b.ticks != 0)
            return true;
    return r.games_started != 0 || r.games_won != 0 || r.games_lost != 0 || r.robots_destroyed != 0 ||
           r.best_ticks != 0 || r.seed_count != 0 || r.daily_count != 0;
}

// One save's work: what it adds to the file, and what the file then holds.
struct RecordsSave {
    Records file;     // read from the file under the lock
    Records unsaved;  // what it adds
    Records merged;
};

// The file with this run's counts added: its own lines (comments, keys of a
// newer version) kept when it was whole; a new file otherwise.
int make_records_text(const PlayerFileText &now, void *context, unsigned char **out, std::size_t *out_size)
{
    RecordsSave *save = static_cast<RecordsSave *>(context);
    save->merged = merge_records(save->file, save->unsaved);
    if (now.state == FILE_WHOLE) {
        static RecordLines lines;  // the saving thread's; kept off its stack
        record_lines(save->merged, &lines);
        const std::size_t kept = without_family_lines(now.text, now.size);
        return set_key_value_lines(now.text, kept, RECORDS_LINE_MAX, lines.lines, lines.count, out, out_size);
    }
    static char text[RECORDS_TEXT_MAX];  // the saving thread's, as above
    const std::size_t size = format_records(save->merged, text, sizeof text);
    *out = static_cast<unsigned char *>(std::malloc(size));
    if (!*out) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(*out, text, size);
    *out_size = size;
    return 0;
}

// On the saving thread: adds what this run counted since its last save to
// what the file holds now. A failed save gives the counts back for the next.
void save_records_now()
{
    RecordsSave save = {};
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        if (RecordsPath[0] == '\0' || !has_counts(Shared.unsaved))
            return;
        save.unsaved = Shared.saving = Shared.unsaved;
        Shared.unsaved = {};
    }
    const int result =
        save_player_file(RecordsFile, RecordsPath, LOCK_WAIT_MS, &save.file, make_records_text, &save, &Notes);
    const std::lock_guard<std::mutex> hold(HandoverLock);
    Shared.saving = {};
    if (result == 0) {
        Shared.file = save.merged;
        Shared.file_new = true;
    } else {
        Shared.unsaved = merge_records(save.unsaved, Shared.unsaved);
    }
}

// Hands a change to the saving thread.
void count(const Records &change)
{
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        Shared.unsaved = merge_records(Shared.unsaved, change);
    }
    save_soon(save_records_now);
}

// What the game shows after a save got through: the file as saved, with
// what this run counted since (being saved, or waiting).
void take_saved()
{
    const std::lock_guard<std::mutex> hold(HandoverLock);
    if (!Shared.file_new)
        return;
    PlayerRecords = merge_records(merge_records(Shared.file, Shared.saving), Shared.unsaved);
    Shared.file_new = false;
}

// Reads the file at `path` over `out`. A missing file leaves `out` as it was;
// an unreadable, empty or damaged one keeps what could be used and prints
// one line naming the file. Returns 0, or -1 after the line.
int read_records_file(const char *path, Records *out)
{
    const FileState state = read_player_file(RecordsFile, path, out, true);
    return state == FILE_WHOLE || state == FILE_MISSING ? 0 : -1;
}

}  // namespace

int parse_records(const unsigned char *bytes, std::size_t size, Records *out)
{
    // Tables whose count says more than they hold (never so from here) start afresh.
    if (out->seed_count > SEED_RECORDS_MAX)
        out->seed_count = 0;
    if (out->daily_count > DAILY_RECORDS_MAX)
        out->daily_count = 0;
    const int bad = read_key_value_lines(bytes, size, RECORDS_LINE_MAX, apply_record, out);
    tidy_tables(out);
    return bad;
}

const SeedRecord *find_seed_record(const Records &r, unsigned seed)
{
    for (unsigned i = 0; i < r.seed_count && i < SEED_RECORDS_MAX; ++i)
        if (r.seeds[i].seed == seed)
            return &r.seeds[i];
    return nullptr;
}

const DailyRecord *find_daily_record(const Records &r, DateNumber date)
{
    for (unsigned i = 0; i < r.daily_count && i < DAILY_RECORDS_MAX; ++i)
        if (r.dailies[i].date == date)
            return &r.dailies[i];
    return nullptr;
}

unsigned long long sum_of_best(const SeedRecord &s)
{
    unsigned long long sum = 0;
    for (unsigned segment : s.best_segments) {
        if (segment == 0)
            return 0;
        sum += segment;
    }
    return sum;
}

std::size_t format_records(const Records &r, char *out, std::size_t size)
{
    static thread_local RecordLines lines;  // tens of kilobytes: off the stack
    record_lines(r, &lines);
    std::size_t used = 0;
    int n = std::snprintf(out, size, "%s", RECORDS_HEADER);
    for (std::size_t i = 0; i < lines.count; ++i) {
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return 0;
        used += static_cast<std::size_t>(n);
        n = std::snprintf(out + used, size - used, "%s=%s\n", lines.lines[i].key, lines.lines[i].value);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= size - used)
        return 0;
    return used + static_cast<std::size_t>(n);
}

int records_path_from(const char *xdg_data_home, const char *home, char *out, std::size_t size)
{
    return xdg_file_path(xdg_data_home, home, ".local/share", "crystalcore/records", out, size);
}

void format_play_time(unsigned long long ticks, char *out, std::size_t size)
{
    const unsigned long long hundredths = ticks * 100 / 60;
    std::snprintf(out, size, "%llu:%02llu.%02llu", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
}

Records merge_records(const Records &file, const Records &unsaved)
{
    Records r = file;
    r.games_started = add_counts(file.games_started, unsaved.games_started);
    r.games_won = add_counts(file.games_won, unsaved.games_won);
    r.games_lost = add_counts(file.games_lost, unsaved.games_lost);
    r.robots_destroyed = add_counts(file.robots_destroyed, unsaved.robots_destroyed);
    // A tie keeps the file's: it was there first.
    if (unsaved.best_ticks != 0 && (file.best_ticks == 0 || unsaved.best_ticks < file.best_ticks)) {
        r.best_ticks = unsaved.best_ticks;
        r.best_seed = unsaved.best_seed;
    }
    for (int i = 0; i < SLOW_SPEEDS; ++i) {
        const SlowBest &mine = unsaved.slow_best[i];
        const SlowBest &theirs = file.slow_best[i];
        if (mine.ticks != 0 && (theirs.ticks == 0 || mine.ticks < theirs.ticks))
            r.slow_best[i] = mine;
    }
    for (unsigned i = 0; i < unsaved.seed_count && i < SEED_RECORDS_MAX; ++i) {
        const SeedRecord &mine = unsaved.seeds[i];
        const SeedRecord *theirs = find_seed_record(r, mine.seed);
        if (!theirs) {
            put_seed(&r, mine);
            continue;
        }
        SeedRecord both = *theirs;
        if (mine.played > both.played)
            both.played = mine.played;
        if (mine.best_ticks != 0 && (both.best_ticks == 0 || mine.best_ticks < both.best_ticks)) {
            both.best_ticks = mine.best_ticks;
            for (int k = 0; k < RUN_SPLITS; ++k)
                both.best_splits[k] = mine.best_splits[k];
        }
        for (int k = 0; k < RUN_SPLITS; ++k)
            if (mine.best_segments[k] != 0 &&
                (both.best_segments[k] == 0 || mine.best_segments[k] < both.best_segments[k]))
                both.best_segments[k] = mine.best_segments[k];
        put_seed(&r, both);
    }
    for (unsigned i = 0; i < unsaved.daily_count && i < DAILY_RECORDS_MAX; ++i) {
        const DailyRecord &mine = unsaved.dailies[i];
        const DailyRecord *theirs = find_daily_record(r, mine.date);
        if (!theirs || (mine.best_ticks != 0 && (theirs->best_ticks == 0 || mine.best_ticks < theirs->best_ticks)))
            put_daily(&r, mine);
    }
    tidy_tables(&r);
    return r;
}

int slow_speed_slot(int speed_percent)
{
    constexpr int STEP = 10;
    if (speed_percent < 100 - STEP * SLOW_SPEEDS || speed_percent >= 100 || speed_percent % STEP != 0)
        return -1;
    return (100 - speed_percent) / STEP - 1;
}

void load_records()
{
    // A save asked before stays the file's it was asked for.
    wait_for_saves();
    PlayerRecords = {};
    Notes = {};
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        Shared = {};
        if (records_path_from(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), RecordsPath, sizeof RecordsPath) != 0)
            return;
    }
    // The damaged file's line is said once: the first save keeps it as
    // records.bad without another.
    Notes.damage_said = read_records_file(RecordsPath, &PlayerRecords) != 0;
}

const Records &records()
{
    take_saved();
    return PlayerRecords;
}

void record_game_started()
{
    take_saved();
    PlayerRecords.games_started = add_counts(PlayerRecords.games_started, 1);
    Records change = {};
    change.games_started = 1;
    count(change);
}

void record_robots_destroyed(unsigned long long count_now)
{
    take_saved();
    // Nothing new: only a save that failed is tried again.
    Records change = {};
    if (count_now != 0) {
        PlayerRecords.robots_destroyed = add_counts(PlayerRecords.robots_destroyed, count_now);
        change.robots_destroyed = count_now;
    }
    count(change);
}

bool record_game_ended(bool won, unsigned long long ticks, unsigned long long seed, int speed_percent)
{
    GameEnd end = {};
    end.won = won;
    end.ticks = ticks;
    end.seed = static_cast<unsigned>(seed);
    end.speed_percent = speed_percent;
    return record_game_end(end, std::time(nullptr)).best;
}

void record_game_started(unsigned seed, std::time_t now)
{
    take_saved();
    Records change = {};
    change.games_started = 1;
    change.seed_count = 1;
    change.seeds[0].seed = seed;
    change.seeds[0].played = now > 0 ? static_cast<unsigned long long>(now) : 0;
    PlayerRecords = merge_records(PlayerRecords, change);
    count(change);
}

GameEndNews record_game_end(const GameEnd &end, std::time_t now)
{
    take_saved();
    // A slower game's best is its speed's own; any other speed is the usual one.
    const int slot = slow_speed_slot(end.speed_percent);
    const bool usual_speed = slot < 0;
    const SlowBest shown =
        slot >= 0 ? PlayerRecords.slow_best[slot] : SlowBest{PlayerRecords.best_ticks, PlayerRecords.best_seed};
    const bool timed = end.won && end.ticks > 0 && end.ticks <= RUN_TICKS_MAX;
    Records change = {};
    GameEndNews news = {};
    if (end.won) {
        change.games_won = 1;
        // A day's world is every player's: its time is the day's, not the best time.
        news.best = end.daily == 0 && end.ticks > 0 && (shown.ticks == 0 || end.ticks < shown.ticks);
        if (news.best && slot >= 0)
            change.slow_best[slot] = {end.ticks, end.seed};
        else if (news.best)
            change.best_ticks = end.ticks, change.best_seed = end.seed;
    } else {
        change.games_lost = 1;
    }
    SeedRecord &world = change.seeds[change.seed_count++];
    world.seed = end.seed;
    world.played = now > 0 ? static_cast<unsigned long long>(now) : 0;
    if (usual_speed) {
        const SeedRecord *known = find_seed_record(PlayerRecords, end.seed);
        if (timed) {
            news.best_on_world = !known || known->best_ticks == 0 || end.ticks < known->best_ticks;
            world.best_ticks = static_cast<unsigned>(end.ticks);
            for (int k = 0; k < RUN_SPLITS; ++k)
                world.best_splits[k] = end.splits[k];
        }
        // Each segment run whole, from the split before it (or the start).
        for (int k = 0; k < RUN_SPLITS; ++k) {
            const unsigned before = k == 0 ? 0 : end.splits[k - 1];
            if (end.splits[k] > before && end.splits[k] <= RUN_TICKS_MAX && (k == 0 || before != 0))
                world.best_segments[k] = end.splits[k] - before;
        }
        if (timed && end.daily != 0) {
            const DailyRecord *day = find_daily_record(PlayerRecords, end.daily);
            news.best_of_day = !day || end.ticks < day->best_ticks;
            change.dailies[change.daily_count++] = {end.daily, static_cast<unsigned>(end.ticks)};
        }
    }
    PlayerRecords = merge_records(PlayerRecords, change);
    count(change);
    return news;
}

void save_unsaved_records()
{
    save_soon(save_records_now);
    wait_for_saves();
    take_saved();
}

int format_seed_record(const SeedRecord &s, char *out, std::size_t size)
{
    if (s.best_ticks == 0)
        return std::snprintf(out, size, "seed %u: not won yet", s.seed);
    char best[32], sum[32];
    format_play_time(s.best_ticks, best, sizeof best);
    const unsigned long long total = sum_of_best(s);
    if (total == 0)
        return std::snprintf(out, size, "seed %u: best %s", s.seed, best);
    format_play_time(total, sum, sizeof sum);
    return std::snprintf(out, size, "seed %u: best %s, sum of best %s", s.seed, best, sum);
}

int format_daily_record(const DailyRecord &d, char *out, std::size_t size)
{
    char date[16], best[32];
    format_date(d.date, date, sizeof date);
    format_play_time(d.best_ticks, best, sizeof best);
    return std::snprintf(out, size, "daily %s (seed %u): best %s", date, daily_seed(d.date), best);
}

int fastest_worlds(const Records &r, const SeedRecord **out, int most)
{
    int n = 0, won = 0;
    for (unsigned i = 0; i < r.seed_count && i < SEED_RECORDS_MAX; ++i) {
        const SeedRecord *s = &r.seeds[i];
        if (s->best_ticks == 0)
            continue;
        ++won;
        // Into its place among the fastest so far; past `most`, the slowest goes.
        int at = n < most ? n++ : most;
        while (at > 0 && (out[at - 1]->best_ticks > s->best_ticks ||
                          (out[at - 1]->best_ticks == s->best_ticks && out[at - 1]->seed > s->seed))) {
            if (at < most)
                out[at] = out[at - 1];
            --at;
        }
        if (at < most)
            out[at] = s;
    }
    return won;
}

int print_records(std::FILE *to)
{
    Records r = {};
    int result = 0;
    bool any = false;
    char path[RECORDS_PATH_SIZE];
    if (records_path_from(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), path, sizeof path) == 0) {
        struct stat st;
        any = stat(path, &st) == 0 || errno != ENOENT;
        result = read_records_file(path, &r);
    }
    if (!any) {
        std::fputs("no games yet\n", to);
        return result;
    }
    std::fprintf(to, "games started: %llu\ngames won: %llu\ngames lost: %llu\nrobots destroyed: %llu\n",
                 r.games_started, r.games_won, r.games_lost, r.robots_destroyed);
    if (r.best_ticks > 0) {
        char time[32];
        format_play_time(r.best_ticks, time, sizeof time);
        std::fprintf(to, "best time to the crystal: %s (seed %llu)\n", time, r.best_seed);
    } else {
        std::fputs("best time to the crystal: none yet\n", to);
    }
    for (int i = 0; i < SLOW_SPEEDS; ++i) {
        if (r.slow_best[i].ticks == 0)
            continue;
        char time[32];
        format_play_time(r.slow_best[i].ticks, time, sizeof time);
        std::fprintf(to, "best time at %d %%: %s (seed %llu)\n", 90 - 10 * i, time, r.slow_best[i].seed);
    }
    const SeedRecord *fastest[RECORDS_PRINTED];
    const int won = fastest_worlds(r, fastest, RECORDS_PRINTED);
    std::fprintf(to, "worlds played: %u (the %d played last are kept), %d won\n", r.seed_count, SEED_RECORDS_MAX, won);
    char line[160];
    for (int i = 0; i < won && i < RECORDS_PRINTED; ++i) {
        format_seed_record(*fastest[i], line, sizeof line);
        std::fprintf(to, "  %s\n", line);
    }
    if (won > RECORDS_PRINTED)
        std::fprintf(to, "  ... and %d more\n", won - RECORDS_PRINTED);
    if (r.daily_count > 0)
        std::fprintf(to, "days won: %u (the latest %d are kept)\n", r.daily_count, DAILY_RECORDS_MAX);
    for (unsigned i = 0; i < r.daily_count && i < static_cast<unsigned>(RECORDS_PRINTED); ++i) {
        format_daily_record(r.dailies[i], line, sizeof line);
        std::fprintf(to, "  %s\n", line);
    }
    if (r.daily_count > static_cast<unsigned>(RECORDS_PRINTED))
        std::fprintf(to, "  ... and %u more\n", r.daily_count - RECORDS_PRINTED);
    return result;
}
