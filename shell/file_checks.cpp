// What a data file must be before the library sees it, how its checked bytes
// are handed to the library, and the intro script's line rules. Everything
// here works on bytes in memory, so the fuzz targets run these very functions.
//
// The library's BMP, WAV and MIDI code believes every size, offset and length
// it reads, and its MIDI player walks the tracks from a timer thread long after
// loading. So a check here does not stop at the header: it walks whatever the
// library will walk, the way the library walks it, and refuses anything that
// would send it outside the file or its own tables.
//
//   - BMP:   check_bmp_data
//   - MIDI:  check_midi_data and its track walk
//   - WAV:   check_wav_data
//   - the software synth's patch index: check_patch_index_data
//   - text:  split_text_lines
//   - the bytes as a file for the library: open_memory_file
#include "shell/file_checks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

static std::uint32_t le16(const unsigned char *p)
{
    return p[0] | (p[1] << 8);
}

static std::uint32_t le32(const unsigned char *p)
{
    return le16(p) | (le16(p + 2) << 16);
}

static std::uint32_t be16(const unsigned char *p)
{
    return (p[0] << 8) | p[1];
}

static std::uint32_t be32(const unsigned char *p)
{
    return (be16(p) << 16) | be16(p + 2);
}

// ---------------------------------------------------------------------------
// BMP
// ---------------------------------------------------------------------------

static constexpr std::uint32_t BI_RGB = 0;
static constexpr std::uint32_t BI_BITFIELDS = 3;  // RLE8 (1) and RLE4 (2) are refused
static constexpr std::size_t FILE_HEADER = 14;
static constexpr std::uint32_t WIN_INFO = 40;
static constexpr std::uint32_t OS2_INFO = 12;

// The largest palette index used by the rows of a 1-, 4- or 8-bit image.
static int highest_index(const unsigned char *rows, std::size_t stride, int w, int h, int bpp)
{
    int highest = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = rows + stride * y;
        for (int x = 0; x < w; ++x) {
            int index;
            if (bpp == 8)
                index = row[x];
            else if (bpp == 4)
                index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            else
                index = (row[x / 8] >> (7 - x % 8)) & 1;
            if (index > highest)
                highest = index;
        }
    }
    return highest;
}

int check_bmp_data(const unsigned char *data, std::size_t size, int *w_out, int *h_out)
{
    if (size < FILE_HEADER + 4 || data[0] != 'B' || data[1] != 'M')
        return -1;
    const std::uint32_t offset = le32(data + 10);
    const std::uint32_t info = le32(data + 14);

    std::int64_t w, h;
    std::uint32_t planes, bpp, compression = BI_RGB, colours_used = 0;
    std::size_t header_end, entry_size;
    if (info == WIN_INFO && size >= FILE_HEADER + WIN_INFO) {
        w = static_cast<std::int32_t>(le32(data + 18));
        h = static_cast<std::int32_t>(le32(data + 22));
        planes = le16(data + 26);
        bpp = le16(data + 28);
        compression = le32(data + 30);
        colours_used = le32(data + 46);
        header_end = FILE_HEADER + WIN_INFO;
        entry_size = 4;
    } else if (info == OS2_INFO && size >= FILE_HEADER + OS2_INFO) {
        w = le16(data + 18);
        h = le16(data + 20);
        planes = le16(data + 22);
        bpp = le16(data + 24);
        header_end = FILE_HEADER + OS2_INFO;
        entry_size = 3;
    } else {
        return -1;  // the loader knows only these two headers
    }

    // A negative height (rows stored top-down) the loader refuses.
    if (planes != 1 || w < 1 || h < 1 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE)
        return -1;

    // Where the rows begin, and how many bytes a pixel takes there. The loader
    // does not seek to the offset: it reads offset - header_end bytes as the
    // palette and the rows follow, except with bit fields, whose three masks
    // follow the header and whose rows follow the masks.
    std::size_t rows_at;
    if (compression == BI_RGB) {
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return -1;
        rows_at = offset;
        if (rows_at < header_end)
            return -1;
    } else if (compression == BI_BITFIELDS && info == WIN_INFO) {
        rows_at = header_end + 12;
        if (offset != rows_at || size < rows_at)
            return -1;
        const std::uint32_t red = le32(data + header_end), blue = le32(data + header_end + 8);
        const bool is16 = blue == 0x1f && (red == 0x7c00 || red == 0xf800);
        const bool is32 = blue == 0xff && red == 0xff0000;
        // The loader takes the pixel size from the masks alone; they must agree.
        if (!(bpp == 16 && is16) && !(bpp == 32 && is32))
            return -1;
    } else {
        return -1;  // run-length images: the library's decoder has no bounds
    }

    const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    if (rows_at > size || stride * static_cast<std::size_t>(h) > size - rows_at)
        return -1;

    // Images of 8 bits or fewer show their palette: every entry the header
    // promises must be there, and every pixel must name an entry that is. A
    // count beyond what the depth allows is harmless: the loader ignores it.
    if (bpp <= 8) {
        const std::size_t bytes = rows_at - header_end;
        std::size_t present = entry_size == 4 ? (bytes + 1) / 4 : bytes / 3;
        if (present > 256)
            present = 256;
        const std::size_t full = std::size_t(1) << bpp;
        const std::size_t promised = colours_used >= 1 && colours_used < full ? colours_used : full;
        if (present < promised)
            return -1;
        if (static_cast<std::size_t>(highest_index(data + rows_at, stride, static_cast<int>(w), static_cast<int>(h),
                                                   static_cast<int>(bpp))) >= present)
            return -1;
    }

    if (w_out)
        *w_out = static_cast<int>(w);
    if (h_out)
        *h_out = static_cast<int>(h);
    return 0;
}

// ---------------------------------------------------------------------------
// MIDI
// ---------------------------------------------------------------------------

static constexpr int MIDI_TRACK_LIMIT = 32;  // the library's MIDI_TRACKS

// Reads a variable-length number of at most four bytes, as the player reads
// it, without passing `end`. Returns 0, or -1 when it runs out or runs on.
static int read_var_len(const unsigned char **p, const unsigned char *end, std::uint32_t *value)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (*p >= end)
            return -1;
        const unsigned char c = *(*p)++;
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80)) {
            *value = v;
            return 0;
        }
    }
    return -1;
}

// Walks one track the way the player does. Returns 0 when every event lies
// within [p, end) and the track ends exactly with its end-of-track event, and
// adds the track's length in ticks to *ticks; -1 otherwise.
static int walk_track(const unsigned char *p, const unsigned char *end, std::uint64_t *ticks)
{
    // The player keeps the running status across meta and system exclusive
    // events, so this walk does too.
    unsigned char running = 0;
    for (;;) {
        std::uint32_t delta, length;
        if (read_var_len(&p, end, &delta) != 0 || p >= end)
            return -1;
        *ticks += delta;

        unsigned char status = *p;
        if (status & 0x80) {
            ++p;
            if (status == 0xf0 || status == 0xf7) {
                if (read_var_len(&p, end, &length) != 0 || length > static_cast<std::size_t>(end - p))
                    return -1;
                p += length;
                continue;
            }
            if (status == 0xff) {
                if (p >= end)
                    return -1;
                const unsigned char type = *p++;
                if (read_var_len(&p, end, &length) != 0 || length > static_cast<std::size_t>(end - p))
                    return -1;
                if (type == 0x2f)  // the player stops here; its scan of the patches goes on to `end`
                    return length == 0 && p == end ? 0 : -1;
                if (type == 0x51 && length != 3)  // the player reads a tempo's three bytes
                    return -1;
                p += length;
                continue;
            }
            // System common and real-time bytes have no place in a file, and
            // the player would take them as a running status.
            if (status >= 0xf0)
                return -1;
            running = status;
        } else if (running == 0) {
            return -1;  // data with no status to run on
        } else {
            status = running;
        }

        // Notes, controllers and programs index 128-entry tables.
        const int data_bytes = (status >> 4) == 0xc || (status >> 4) == 0xd ? 1 : 2;
        if (data_bytes > end - p)
            return -1;
        for (int i = 0; i < data_bytes; ++i)
            if (p[i] & 0x80)
                return -1;
        p += data_bytes;
    }
}

int check_midi_data(const unsigned char *data, std::size_t size)
{
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0 || be32(data + 4) != 6)
        return -1;
    const std::uint32_t format = be16(data + 8), tracks = be16(data + 10), division = be16(data + 12);
    // Division 0 divides by zero in the player; the top bit means SMPTE time,
    // which it does not know.
    if (format > 1 || tracks < 1 || tracks > MIDI_TRACK_LIMIT || (format == 0 && tracks != 1) || division == 0 ||
        (division & 0x8000))
        return -1;

    std::size_t pos = 14;
    std::uint64_t longest = 0;
    for (std::uint32_t t = 0; t < tracks; ++t) {
        if (size - pos < 8 || std::memcmp(data + pos, "MTrk", 4) != 0)
            return -1;
        const std::uint32_t length = be32(data + pos + 4);
        pos += 8;
        if (length > size - pos)
            return -1;
        std::uint64_t ticks = 0;
        if (walk_track(data + pos, data + pos + length, &ticks) != 0)
            return -1;
        if (ticks > longest)
            longest = ticks;
        pos += length;
    }
    // A tune that takes no time at all, played in a loop, keeps the player's
    // timer callback restarting it for ever.
    return longest > 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------
// WAV
// ---------------------------------------------------------------------------

static constexpr std::uint32_t WAV_RATE_MIN = 4000;
static constexpr std::uint32_t WAV_RATE_MAX = 96000;

int check_wav_data(const unsigned char *data, std::size_t size)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return -1;

    // The loader reads chunk after chunk until fewer than four bytes are left,
    // with no pad byte after a chunk of odd length; so does this walk.
    bool have_format = false, have_data = false;
    std::uint32_t frame_bytes = 0;
    std::size_t pos = 12;
    while (size - pos >= 4) {
        if (size - pos < 8)
            return -1;
        const unsigned char *id = data + pos;
        const std::uint32_t length = le32(data + pos + 4);
        pos += 8;
        if (length > size - pos)
            return -1;
        const unsigned char *body = data + pos;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (have_format || have_data || length < 16)
                return -1;
            const std::uint32_t format = le16(body), channels = le16(body + 2), rate = le32(body + 4),
                                bytes_per_second = le32(body + 8), align = le16(body + 12), bits = le16(body + 14);
            if (format != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < WAV_RATE_MIN ||
                rate > WAV_RATE_MAX)
                return -1;
            frame_bytes = channels * bits / 8;
            if (align != frame_bytes || bytes_per_second != rate * frame_bytes)
                return -1;
            have_format = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // A second data chunk would make the loader start over with a new sample.
            if (!have_format || have_data || length == 0 || length % frame_bytes != 0)
                return -1;
            have_data = true;
        }
        pos += length;
    }
    return have_data ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Patch index
// ---------------------------------------------------------------------------

// The library's own line buffer; a longer line it would read as two.
static constexpr std::size_t PATCH_LINE_MAX = 1023;
// Drum patches sit at the block's start - 1 + their key (0..127) in a table of 256.
static constexpr long DRUM_BLOCK_MAX = 129;

static bool is_separator(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '=' || c == '\r';
}

static bool same_word(const unsigned char *word, std::size_t len, const char *text)
{
    if (std::strlen(text) != len)
        return false;
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(text[i]))
            return false;
    }
    return true;
}

int check_patch_index_data(const unsigned char *data, std::size_t size)
{
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && data[end] != '\n')
            ++end;
        if (end - pos > PATCH_LINE_MAX)
            return -1;

        // The first two words, as the library splits them; a word that starts
        // with '#' ends the line.
        const unsigned char *word[2] = {nullptr, nullptr};
        std::size_t length[2] = {0, 0};
        int words = 0;
        std::size_t i = pos;
        while (words < 2) {
            while (i < end && is_separator(data[i]))
                ++i;
            if (i == end || data[i] == '#')
                break;
            word[words] = data + i;
            while (i < end && !is_separator(data[i]))
                ++i;
            length[words] = static_cast<std::size_t>(data + i - word[words]);
            ++words;
        }

        // "N begin_multipatch": the drum block's place, which the library
        // uses as an index without looking at it.
        if (words == 2 && same_word(word[1], length[1], "begin_multipatch")) {
            long block = 0;
            for (std::size_t k = 0; k < length[0]; ++k) {
                const unsigned char c = word[0][k];
                if (c < '0' || c > '9' || block > DRUM_BLOCK_MAX)
                    return -1;
                block = block * 10 + (c - '0');
            }
            if (length[0] == 0 || block < 1 || block > DRUM_BLOCK_MAX)
                return -1;
        }
        pos = end + 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void free_text_lines(char **lines)
{
    if (!lines)
        return;
    for (char **p = lines; *p; ++p)
        std::free(*p);
    std::free(lines);
}

// How many bytes of `s` (n left) form one well-formed UTF-8 character that
// starts with a byte of 128 or more, or 0 when they form none.
static std::size_t utf8_sequence(const unsigned char *s, std::size_t n)
{
    const unsigned char lead = s[0];
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (n < need || s[1] < low || s[1] > high)
        return 0;
    for (std::size_t k = 2; k < need; ++k)
        if (s[k] < 0x80 || s[k] > 0xBF)
            return 0;
    return need;
}

// The library reads text as UTF-8 and trusts it: some malformed sequences make
// its formatter loop forever. Each byte that is not part of a well-formed
// character (a cut one at the end of a line included) becomes a '?'.
static void mark_malformed_utf8(char *line, std::size_t len)
{
    unsigned char *s = reinterpret_cast<unsigned char *>(line);
    for (std::size_t i = 0; i < len;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t run = utf8_sequence(s + i, len - i);
        if (run == 0)
            s[i++] = '?';
        else
            i += run;
    }
}

char **split_text_lines(const unsigned char *data, std::size_t size)
{
    // One line more than there are line feeds: the array is made once, at its
    // final size, however many lines there are.
    std::size_t count = 1;
    for (std::size_t i = 0; i < size; ++i)
        count += data[i] == '\n';
    char **lines = static_cast<char **>(std::calloc(count + 1, sizeof(char *)));
    if (!lines)
        return nullptr;

    char line[TEXT_LINE_MAX + 1];
    std::size_t n = 0, len = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            char *copy = static_cast<char *>(std::malloc(len + 1));
            if (!copy) {
                free_text_lines(lines);
                return nullptr;
            }
            std::memcpy(copy, line, len);
            copy[len] = '\0';
            mark_malformed_utf8(copy, len);
            lines[n++] = copy;
            len = 0;
        } else if (data[i] >= 32 && len < TEXT_LINE_MAX) {
            line[len++] = static_cast<char>(data[i]);
        }
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Checked bytes as a file for the library
// ---------------------------------------------------------------------------

static int memory_fclose(void *)
{
    return 0;
}

static int memory_getc(void *f)
{
    MemoryFile *m = static_cast<MemoryFile *>(f);
    return m->pos < m->size ? m->data[m->pos++] : EOF;
}

static int memory_ungetc(int c, void *f)
{
    MemoryFile *m = static_cast<MemoryFile *>(f);
    if (m->pos == 0 || m->data[m->pos - 1] != c)
        return EOF;
    --m->pos;
    return c;
}

static long memory_fread(void *p, long n, void *f)
{
    MemoryFile *m = static_cast<MemoryFile *>(f);
    const std::size_t left = m->size - m->pos;
    const std::size_t count = n <= 0 ? 0 : static_cast<std::size_t>(n) < left ? static_cast<std::size_t>(n) : left;
    if (count)
        std::memcpy(p, m->data + m->pos, count);
    m->pos += count;
    return static_cast<long>(count);
}

// Read only: the library never writes to a data file.
static int memory_putc(int, void *)
{
    return EOF;
}
static long memory_fwrite(const void *, long, void *)
{
    return 0;
}

static int memory_fseek(void *f, int offset)
{
    MemoryFile *m = static_cast<MemoryFile *>(f);
    if (offset < 0 || static_cast<std::size_t>(offset) > m->size - m->pos)
        return -1;
    m->pos += static_cast<std::size_t>(offset);
    return 0;
}

static int memory_feof(void *f)
{
    MemoryFile *m = static_cast<MemoryFile *>(f);
    return m->pos >= m->size;
}

static int memory_ferror(void *)
{
    return 0;
}

static const PACKFILE_VTABLE MemoryFileMethods = {
    memory_fclose, memory_getc,  memory_ungetc, memory_fread,  memory_putc,
    memory_fwrite, memory_fseek, memory_feof,   memory_ferror,
};

PACKFILE *open_memory_file(MemoryFile *file)
{
    return pack_fopen_vtable(&MemoryFileMethods, file);
}
