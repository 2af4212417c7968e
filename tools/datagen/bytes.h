// Whole numbers appended to a file's bytes: little-endian for BMP and WAV,
// big-endian for MIDI and PNG. `bytes` is 1 to 4.
#pragma once

#include <cstdint>
#include <string>

inline void put_le(std::string &s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 255);
}

inline void put_be(std::string &s, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 255);
}
