// The two sound effects, synthesised: a metal footstep and a laser shot. Both
// are 16-bit mono PCM at 22050 Hz. The robots play the shot as low as a tenth
// of its pitch, so it is short, starts high and keeps its energy in the
// mid-range, where it still sounds like a shot ten times slower.
#include "datagen.h"

#include "bytes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int RATE = 22050;
constexpr double PI = 3.14159265358979323846;

// Scales the samples to `peak` of full range and packs them as a WAV file.
std::string wav_bytes(const std::vector<double> &samples, double peak)
{
    double top = 1e-9;
    for (double v : samples)
        top = std::max(top, std::fabs(v));
    std::string s = "RIFF";
    std::uint32_t data_size = static_cast<std::uint32_t>(samples.size() * 2);
    put_le(s, 36 + data_size, 4);
    s += "WAVEfmt ";
    put_le(s, 16, 4);
    put_le(s, 1, 2);  // PCM
    put_le(s, 1, 2);  // mono
    put_le(s, RATE, 4);
    put_le(s, RATE * 2, 4);
    put_le(s, 2, 2);   // block align
    put_le(s, 16, 2);  // bits
    s += "data";
    put_le(s, data_size, 4);
    for (double v : samples) {
        long q = std::lround(v / top * peak * 32767.0);
        q = std::clamp(q, -32768L, 32767L);
        put_le(s, static_cast<std::uint32_t>(q) & 0xffff, 2);
    }
    return s;
}

}  // namespace

std::string make_step_wav()
{
    // A heavy foot: a falling low thump, a short clank of steel partials and a
    // scrape of noise.
    const int n = RATE * 110 / 1000;
    std::vector<double> out(n);
    Noise noise = make_noise(0x57e9u);
    double phase = 0, low = 0;
    const double partials[4] = {610, 1070, 1730, 2590};
    for (int i = 0; i < n; ++i) {
        double t = double(i) / RATE;
        double f = 55 + 75 * std::exp(-t / 0.02);
        phase += 2 * PI * f / RATE;
        double thump = std::sin(phase) * std::exp(-t / 0.035);
        double clank = 0;
        for (int k = 0; k < 4; ++k)
            clank += std::sin(2 * PI * partials[k] * t) * std::exp(-t / (0.018 - 0.003 * k)) / (k + 1);
        double white = next_unit(noise) * 2 - 1;
        low += (white - low) * 0.25;  // soften the noise into a scrape
        double scrape = low * std::exp(-t / 0.01);
        double attack = std::min(1.0, t / 0.002);
        out[i] = attack * (0.9 * thump + 0.35 * clank + 0.5 * scrape);
    }
    return wav_bytes(out, 0.85);
}

std::string make_fire_wav()
{
    // A falling zap: a square-ish tone sweeping from 2.8 kHz to about 330 Hz,
    // a faster wobble on top, and a crack of noise at the start.
    const int n = RATE * 190 / 1000;
    std::vector<double> out(n);
    Noise noise = make_noise(0xf12eu);
    double phase = 0;
    const double length = double(n) / RATE;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / RATE;
        double f = 2800 * std::pow(330.0 / 2800.0, t / length);
        f *= 1 + 0.06 * std::sin(2 * PI * 38 * t);
        phase += 2 * PI * f / RATE;
        double s = std::sin(phase);
        // Soft-clipped sine: square-like edges without the harshest harmonics.
        double tone = std::tanh(3.0 * s) / std::tanh(3.0);
        double crack = (next_unit(noise) * 2 - 1) * std::exp(-t / 0.006);
        double attack = std::min(1.0, t / 0.002);
        double decay = std::pow(1 - t / length, 1.6);
        out[i] = attack * decay * (0.8 * tone + 0.4 * crack);
    }
    return wav_bytes(out, 0.8);
}
