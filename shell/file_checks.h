// The checks a data file passes before the library's loader sees its bytes.
// The loaders and the MIDI player trust every length and index they read, so
// each check walks the whole structure they will walk. Each returns 0 when the
// library can use the bytes safely and -1 otherwise; none reads outside
// data[0..size).
#pragma once

#include <allegro.h>

#include <cstddef>

// Images larger than this in either direction are refused before loading.
constexpr int IMAGE_MAX_SIDE = 4096;
// Stored bytes per line of a text file; longer lines are cut.
constexpr int TEXT_LINE_MAX = 254;

// A BMP the library's loader reads completely and correctly: an uncompressed
// image (or 16/32-bit bit fields the loader knows), stored bottom-up, of
// 1..IMAGE_MAX_SIDE pixels a side, whose pixel rows lie within the file and,
// at 8 bits or fewer, whose palette is all there and covers every pixel. Sets
// *w and *h to its size.
int check_bmp_data(const unsigned char *data, std::size_t size, int *w, int *h);

// A standard MIDI file of format 0 or 1 with 1..32 tracks and a positive
// tick division, in which every track lies within the file and every event
// within its track, every data byte is below 128, and every track ends with
// its end-of-track event; at least one track must take time to play.
int check_midi_data(const unsigned char *data, std::size_t size);

// A RIFF WAVE of 8- or 16-bit PCM, mono or stereo, at 4000..96000 Hz, with
// one format chunk that agrees with itself, then one data chunk of whole
// frames, every chunk within the file.
int check_wav_data(const unsigned char *data, std::size_t size);

// The software synth's patch index (default.cfg), which the library reads
// itself: lines the library reads whole, and a drum block ("N begin_multipatch")
// that keeps every drum inside the library's patch table.
int check_patch_index_data(const unsigned char *data, std::size_t size);

// A file's bytes in memory, which open_memory_file opens for the library's _pf
// loaders (read only). The bytes must outlive the PACKFILE; pack_fclose it.
struct MemoryFile {
    const unsigned char *data;
    std::size_t size;
    std::size_t pos;
};
PACKFILE *open_memory_file(MemoryFile *file);

// The intro script's lines: a line ends at a line feed or at the end, bytes
// below 32 are dropped, and the bytes beyond TEXT_LINE_MAX of a line are cut.
// UTF-8 characters are kept; every other byte above 127 becomes a '?'.
// Returns a heap array of heap strings ending with a null pointer, or null
// when memory runs out. free_text_lines releases it.
char **split_text_lines(const unsigned char *data, std::size_t size);
void free_text_lines(char **lines);
