// Screenshots: the key, the pictures folder, and the PNG written with libpng.
#include "shell/screenshot.h"

#include "store/files.h"

#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns a request flag into a PNG of the picture at twice its width and height, under a dated name
// in the user's pictures folder. The request is only noted here; taking it clears it, and saving
// is a separate call given the picture. Saving reads the user's folder settings, works out the
// folder from them and the home folder, makes it, and has the dated-name helper call the PNG
// writer back with a path. Failures travel as -1 with the cause in errno, so the writer keeps
// errno intact through its cleanup for the message on stderr.
static bool ScreenshotWanted = false;

void request_screenshot()
{
    ScreenshotWanted = true;
}

// Reading clears the flag, so several requests before one take give a single screenshot.
bool take_screenshot_request()
{
    const bool wanted = ScreenshotWanted;
    ScreenshotWanted = false;
    return wanted;
}

// Tries the configured folder first, then "Pictures" under an absolute `home`. An absolute
// configured path works even without a home. Gives -1 and an empty `out` when neither applies or
// the path does not fit. `user_dirs` may be null or empty, but must end in a NUL.
int pictures_dir_from(const char *user_dirs, const char *home, char *out, std::size_t size)
{
    const bool has_home = home && home[0] == '/';
    // Without the home's trailing slashes, so that messages name a plain path.
    int home_len = has_home ? static_cast<int>(std::strlen(home)) : 0;
    while (home_len > 1 && home[home_len - 1] == '/')
        --home_len;
    int n = -1;
    // The line XDG_PICTURES_DIR="..." of user-dirs.dirs, the last one winning.
    const char *found = nullptr;
    std::size_t found_len = 0;
    for (const char *line = user_dirs; line && *line;) {
        const char *end = std::strchr(line, '\n');
        const std::size_t len = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
        static const char key[] = "XDG_PICTURES_DIR=\"";
        // `sizeof key` is 19: the key's 18 characters and its NUL, which stands in for the closing
        // quote in the length sums. A value of "$HOME/Pics" makes a line of 29, and 29 - 19 gives
        // its 10 characters. An empty value makes exactly 19 and is passed over, so it does not
        // displace an earlier line.
        if (len > sizeof key && std::strncmp(line, key, sizeof key - 1) == 0 && line[len - 1] == '"') {
            found = line + sizeof key - 1;
            found_len = len - sizeof key;
        }
        line = end ? end + 1 : nullptr;
    }
    if (found) {
        static const char home_word[] = "$HOME";
        // The name must end there or be followed by a slash: "$HOME/Pics" with home "/home/u/"
        // gives "/home/u/Pics", while "$HOMEWORK" is not taken for the home and falls through to
        // the default folder.
        if (found_len >= sizeof home_word - 1 && std::strncmp(found, home_word, sizeof home_word - 1) == 0 &&
            (found_len == sizeof home_word - 1 || found[sizeof home_word - 1] == '/')) {
            if (has_home)
                n = std::snprintf(out, size, "%.*s%.*s", home_len, home,
                                  static_cast<int>(found_len - (sizeof home_word - 1)), found + sizeof home_word - 1);
        } else if (found_len > 0 && found[0] == '/') {
            n = std::snprintf(out, size, "%.*s", static_cast<int>(found_len), found);
        }
    }
    if (n < 0 && has_home)
        n = std::snprintf(out, size, "%.*s/Pictures", home_len, home);
    // snprintf returns the length it needed, so `n >= size` means the path was cut short; a cut
    // path could name another folder and is refused.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        if (size > 0)
            out[0] = '\0';
        return -1;
    }
    // A folder "$HOME/" means the home folder itself: no trailing slash.
    for (std::size_t len = std::strlen(out); len > 1 && out[len - 1] == '/'; --len)
        out[len - 1] = '\0';
    return 0;
}

// libpng's errors end the write through longjmp, back into write_doubled_png.
static void png_failed(png_structp png, png_const_charp)
{
    // libpng's error handler must not return to its caller.
    png_longjmp(png, 1);
}

static void png_warned(png_structp, png_const_charp) {}

int write_doubled_png(BITMAP *picture, const char *path)
{
    // O_EXCL makes an existing file fail with EEXIST instead of being overwritten. It also means
    // that the unlinks below only remove a file created here.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    std::FILE *file = fdopen(fd, "wb");
    if (!file) {
        const int why = errno;
        close(fd);
        unlink(path);
        errno = why;
        return -1;
    }
    const int w = picture->w * 2;
    const int h = picture->h * 2;
    // One row of the doubled picture, 8-bit RGB.
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    // `row` is built before the setjmp, so a longjmp skips no destructor and the vector is still
    // freed on return.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;  // read again after a longjmp from libpng
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int depth = bitmap_color_depth(picture);
        for (int y = 0; y < picture->h; ++y) {
            for (int x = 0; x < picture->w; ++x) {
                const int c = getpixel(picture, x, y);
                // Two pixels of three bytes each: picture pixel 5 fills bytes 30 to 35.
                png_byte *out = &row[static_cast<std::size_t>(x) * 6];
                out[0] = out[3] = static_cast<png_byte>(getr_depth(depth, c));
                out[1] = out[4] = static_cast<png_byte>(getg_depth(depth, c));
                out[2] = out[5] = static_cast<png_byte>(getb_depth(depth, c));
            }
            png_write_row(png, row.data());
            // The same row a second time doubles the height.
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A libpng failure need not leave a useful errno, so EIO stands in unless the flush or sync
    // below reports its own.
    int why = written ? 0 : EIO;
    // The data has to reach the disk before success is reported; a full disk may show only here.
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
        written = false;
        why = errno;
    }
    // fclose runs in either case, but its error counts only if nothing failed earlier, so the
    // first cause is kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        why = errno;
    }
    if (!written) {
        unlink(path);
        errno = why;
        return -1;
    }
    return 0;
}

// The text of $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/...), or empty.
static std::vector<char> read_user_dirs()
{
    // Starts as a lone NUL, so each early return still hands out a valid empty string.
    std::vector<char> text(1, '\0');
    char path[PATH_MAX];
    if (xdg_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config", "user-dirs.dirs", path,
                      sizeof path) != 0)
        return text;
    FileRead file;
    if (read_file_bounded(path, 64 * 1024, &file) != 0)
        return text;
    text.assign(file.data, file.data + file.size);
    // The file's bytes carry no terminator of their own to rely on, and the parser searches with
    // strchr and strlen.
    text.push_back('\0');
    std::free(file.data);
    return text;
}

// Writes the screenshot under a name make_dated_file chose (EEXIST when taken).
static int write_picture(const char *path, void *picture)
{
    return write_doubled_png(static_cast<BITMAP *>(picture), path);
}

int save_screenshot(BITMAP *picture)
{
    char dir[PATH_MAX];
    const std::vector<char> user_dirs = read_user_dirs();
    if (!picture || pictures_dir_from(user_dirs.data(), std::getenv("HOME"), dir, sizeof dir) != 0) {
        std::fprintf(stderr, "crystalcore: no pictures folder to save the screenshot in\n");
        return -1;
    }
    if (make_folders(dir) != 0) {
        std::fprintf(stderr, "crystalcore: cannot save the screenshot in %s (%s)\n", dir, std::strerror(errno));
        return -1;
    }
    char path[PATH_MAX];
    if (make_dated_file(dir, "crystalcore-", "", ".png", write_picture, picture, path, sizeof path) == 0)
        return 0;
    std::fprintf(stderr, "crystalcore: cannot save the screenshot in %s (%s)\n", dir, std::strerror(errno));
    return -1;
}
