// Key=value lines, read from any bytes.
#include "store/key_value.h"

#include <cstring>

static bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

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
        start = end + 1;
        if (line.n == 0 || line.p[0] == '#')
            continue;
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
