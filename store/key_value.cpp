// Key=value lines, read from any bytes.
#include "store/key_value.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Splits text into key=value lines and rewrites chosen ones, working on pointers and lengths so
// that no input needs a closing NUL. read_key_value_lines hands the two halves of a line to a
// callback; set_key_value_lines builds a new text in a buffer of its own and leaves the input
// untouched. Both trim the same blanks, cut at the first '=' and apply the same length limit, so
// the writer finds a key on the lines where the reader would.
static bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Moves the ends of the span inwards without copying, so the result points into the caller's bytes
// and lives no longer than they do. With '\r' counted as a blank, CRLF files read the same; a span
// of blanks alone comes back with n 0.
static TextSpan trimmed(TextSpan s)
{
    while (s.n > 0 && is_blank(s.p[0])) {
        ++s.p;
        --s.n;
    }
    while (s.n > 0 && is_blank(s.p[s.n - 1]))
        --s.n;
    return s;
}

// Only `s` is folded, so `word` must be in lower case: the text "Music" matches the word "music",
// but no text matches the word "Music".
bool span_is(TextSpan s, const char *word)
{
    const std::size_t n = std::strlen(word);
    if (s.n != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = s.p[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}

bool span_number(TextSpan s, unsigned long long max, unsigned long long *out)
{
    // Without this an empty value would pass the loop and read as 0.
    if (s.n == 0)
        return false;
    unsigned long long n = 0;
    for (std::size_t i = 0; i < s.n; ++i) {
        if (s.p[i] < '0' || s.p[i] > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(s.p[i] - '0');
        if (n > (max - digit) / 10)
            return false;  // past max (and never past what the type holds)
        n = n * 10 + digit;
    }
    *out = n;
    return true;
}

int read_key_value_lines(const unsigned char *bytes, std::size_t size, std::size_t line_max,
                         bool (*apply)(TextSpan key, TextSpan value, void *context), void *context)
{
    int bad = 0;
    std::size_t start = 0;
    while (start < size) {
        const void *nl = std::memchr(bytes + start, '\n', size - start);
        const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const unsigned char *>(nl) - bytes) : size;
        const TextSpan line = trimmed({bytes + start, end - start});
        // For a last line without a line feed this is size + 1, which ends the loop as well.
        start = end + 1;
        if (line.n == 0 || line.p[0] == '#')
            continue;
        // The limit counts the trimmed line. The first '=' splits, so "a=b=c" gives the key "a"
        // and the value "b=c".
        const void *eq = line.n <= line_max ? std::memchr(line.p, '=', line.n) : nullptr;
        if (!eq) {
            ++bad;
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char *>(eq) - line.p);
        if (!apply(trimmed({line.p, at}), trimmed({line.p + at + 1, line.n - at - 1}), context))
            ++bad;
    }
    return bad;
}

// The given key a line sets, or `count` when it sets none of them.
static std::size_t key_of_line(TextSpan line, std::size_t line_max, const KeyValue *lines, std::size_t count)
{
    const TextSpan t = trimmed(line);
    // Such a line sets no key for the reader either, so the caller keeps it as it stands.
    if (t.n == 0 || t.p[0] == '#' || t.n > line_max)
        return count;
    const void *eq = std::memchr(t.p, '=', t.n);
    if (!eq)
        return count;
    const TextSpan key = trimmed({t.p, static_cast<std::size_t>(static_cast<const unsigned char *>(eq) - t.p)});
    for (std::size_t i = 0; i < count; ++i)
        if (span_is(key, lines[i].key))
            return i;
    return count;
}

static void put_bytes(unsigned char *out, std::size_t *used, const void *bytes, std::size_t n)
{
    std::memcpy(out + *used, bytes, n);
    *used += n;
}

static void put_line(unsigned char *out, std::size_t *used, const KeyValue &kv)
{
    put_bytes(out, used, kv.key, std::strlen(kv.key));
    put_bytes(out, used, "=", 1);
    put_bytes(out, used, kv.value, std::strlen(kv.value));
    put_bytes(out, used, "\n", 1);
}

int set_key_value_lines(const unsigned char *bytes, std::size_t size, std::size_t line_max, const KeyValue *lines,
                        std::size_t count, unsigned char **out, std::size_t *out_size)
{
    *out = nullptr;
    *out_size = 0;
    // At most the old text, a line feed after its last line, and every new line.
    std::size_t room = size + 1;
    // The 2 is for the '=' and the line feed. Adding b=2 to "a=1" needs 3 + 1 + 4 = 8 bytes, which
    // the two finished lines fill exactly. put_bytes checks no bounds, so this sum must cover
    // whatever is written below.
    for (std::size_t i = 0; i < count; ++i)
        room += std::strlen(lines[i].key) + std::strlen(lines[i].value) + 2;
    unsigned char *text = static_cast<unsigned char *>(std::malloc(room));
    // One more than `count`, as calloc may return null for zero bytes and that would look like a
    // failure.
    bool *written = static_cast<bool *>(std::calloc(count + 1, sizeof(bool)));
    if (!text || !written) {
        std::free(text);
        std::free(written);
        // Set after the frees, which may change errno.
        errno = ENOMEM;
        return -1;
    }
    std::size_t used = 0;
    std::size_t start = 0;
    while (start < size) {
        const void *nl = std::memchr(bytes + start, '\n', size - start);
        const std::size_t end =
            nl ? static_cast<std::size_t>(static_cast<const unsigned char *>(nl) - bytes) + 1 : size;
        const std::size_t body = nl ? end - start - 1 : end - start;  // without its line feed
        const std::size_t k = key_of_line({bytes + start, body}, line_max, lines, count);
        // A later line of a key already written matches neither branch and is dropped. Left in,
        // the reader would hand its old value to apply after the new one.
        if (k == count) {
            put_bytes(text, &used, bytes + start, end - start);
        } else if (!written[k]) {
            put_line(text, &used, lines[k]);
            written[k] = true;
        }
        start = end;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (written[i])
            continue;
        // The last kept line may lack its line feed, and the new key would then run on into its
        // value.
        if (used > 0 && text[used - 1] != '\n')
            put_bytes(text, &used, "\n", 1);
        put_line(text, &used, lines[i]);
    }
    std::free(written);
    *out = text;
    *out_size = used;
    return 0;
}
