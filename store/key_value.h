// Files of key=value lines a person can read and edit (the settings, the
// records): the lines split into keys and values, read from any bytes.
#pragma once

#include <cstddef>

// A span of bytes; never a C string, so a NUL in a line is just a byte that
// matches nothing.
struct TextSpan {
    const unsigned char *p;
    std::size_t n;
};

// Whether `s` is `word`, not caring for case.
bool span_is(TextSpan s, const char *word);

// A whole number of `s`, digits alone, at most `max`; false for anything else.
bool span_number(TextSpan s, unsigned long long max, unsigned long long *out);

// Calls apply(key, value, context) for every line of `bytes` with a '=' in
// it, the key and the value trimmed of blanks; blank lines and lines
// starting with '#' are skipped. Returns the number of lines not understood:
// longer than `line_max`, without a '=', or refused by apply.
int read_key_value_lines(const unsigned char *bytes, std::size_t size, std::size_t line_max,
                         bool (*apply)(TextSpan key, TextSpan value, void *context), void *context);
