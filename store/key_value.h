// Files of key=value lines a person can read and edit (the settings, the
// records): the lines split into keys and values, read from any bytes, and
// given keys written into a file's text with the rest of it kept.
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

// One line to write: `key`=`value`.
struct KeyValue {
    const char *key;
    const char *value;
};

// The text of `bytes` with each of the `count` given keys set: the first line
// of a key (as read_key_value_lines finds it, not caring for case) becomes
// "key=value", its later lines go, and a key the text lacks is added at the
// end. Every other line (comments, keys not given, lines not understood) is
// kept byte for byte. The result is malloc'ed (the caller frees it). Returns
// 0, or -1 with errno ENOMEM (and *out null).
int set_key_value_lines(const unsigned char *bytes, std::size_t size, std::size_t line_max, const KeyValue *lines,
                        std::size_t count, unsigned char **out, std::size_t *out_size);
