// The least that plays a sound on the default ALSA device: 44.1 kHz stereo in
// two periods of 1024 frames, kept full of silence. Each line on standard
// input puts a click at the start of the next period written, and prints the
// CLOCK_REALTIME time in nanoseconds at which it asked for it ("asked NS"),
// the clock of a script's `date +%s%N`.
// What the audio server adds to a sound is then the time from that line to
// the click in a recording of the output.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr unsigned RATE = 44100;
constexpr snd_pcm_uframes_t PERIOD = 1024;
constexpr int CLICK_FRAMES = 441;  // 10 ms of a square wave

long long now_ns()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Whether standard input has a line; reads it. Sets *closed at its end.
bool line_waiting(bool *closed)
{
    pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0)
        return false;
    char c;
    for (;;) {
        const ssize_t n = read(0, &c, 1);
        if (n <= 0) {
            *closed = true;
            return false;
        }
        if (c == '\n')
            return true;
    }
}

}  // namespace

int main()
{
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        std::fprintf(stderr, "sound_probe: no default ALSA device\n");
        return 1;
    }
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(pcm, hw);
    snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    snd_pcm_hw_params_set_channels(pcm, hw, 2);
    unsigned rate = RATE;
    snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr);
    snd_pcm_uframes_t period = PERIOD;
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
    snd_pcm_uframes_t buffer = 2 * PERIOD;
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    if (snd_pcm_hw_params(pcm, hw) < 0) {
        std::fprintf(stderr, "sound_probe: the device refused 44.1 kHz stereo in two periods of 1024\n");
        return 1;
    }
    std::fprintf(stderr, "sound_probe: %u Hz, periods of %lu frames, buffer %lu\n", rate, period, buffer);
    static short frames[PERIOD * 2];
    bool closed = false;
    while (!closed) {
        const bool click = line_waiting(&closed);
        for (snd_pcm_uframes_t i = 0; i < PERIOD; ++i) {
            const short v = click && i < CLICK_FRAMES ? ((i / 20) % 2 ? 20000 : -20000) : 0;
            frames[2 * i] = frames[2 * i + 1] = v;
        }
        if (click) {
            std::printf("asked %lld\n", now_ns());
            std::fflush(stdout);
        }
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames, PERIOD);
        if (written < 0)
            written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
        if (written < 0) {
            std::fprintf(stderr, "sound_probe: %s\n", snd_strerror(static_cast<int>(written)));
            return 1;
        }
    }
    snd_pcm_close(pcm);
    return 0;
}
