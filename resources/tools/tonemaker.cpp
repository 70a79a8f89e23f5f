// Writes the client's call sounds into a folder, as 16-bit mono WAV files,
// from the Japanese telephone cadences:
//   ring.wav      incoming ring: 1 s of a 16 Hz warble of two tones, 2 s quiet
//   ringback.wav  ringback: 400 Hz swinging at 16 Hz, 1 s on, 2 s off
//   hold.wav      hold: a short, soft chime melody, played over and over
//   hangup.wav    end of a call: 400 Hz, 0.5 s on / 0.5 s off, three times
//   failed.wav    refused or busy: 400 Hz, 0.25 s on / 0.25 s off, six times
//   dtmf-1.wav … dtmf-9.wav, dtmf-star.wav, dtmf-0.wav, dtmf-pound.wav
//                 the keypad tones: each key's pair of DTMF frequencies, 0.15 s
// Usage: tonemaker <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr int kRate = 16000;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>; // -1 .. 1

// A 10 ms rise and fall keeps the bursts from clicking.
double edge(int i, int n)
{
    const int ramp = kRate / 100;
    if (i < ramp)
        return double(i) / ramp;
    if (n - i < ramp)
        return double(n - i) / ramp;
    return 1.0;
}

void silence(Samples& out, double seconds)
{
    out.insert(out.end(), size_t(seconds * kRate), 0.0);
}

void tone(Samples& out, double seconds, double hz, double level)
{
    const int n = int(seconds * kRate);
    for (int i = 0; i < n; ++i)
        out.push_back(level * edge(i, n) * std::sin(2 * kPi * hz * i / kRate));
}

// Two tones at once, as a telephone key sounds.
void dual(Samples& out, double seconds, double hzLow, double hzHigh, double level)
{
    const int n = int(seconds * kRate);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        out.push_back(level * edge(i, n) * 0.5 * (std::sin(2 * kPi * hzLow * t) + std::sin(2 * kPi * hzHigh * t)));
    }
}

// A carrier whose loudness swings at `swingHz` (the Japanese ringback).
void swinging(Samples& out, double seconds, double hz, double swingHz, double level)
{
    const int n = int(seconds * kRate);
    for (int i = 0; i < n; ++i) {
        const double swing = 0.5 + 0.5 * std::sin(2 * kPi * swingHz * i / kRate);
        out.push_back(level * edge(i, n) * swing * std::sin(2 * kPi * hz * i / kRate));
    }
}

// Two tones taking turns `rateHz` times a second, like a bell.
void warble(Samples& out, double seconds, double hzA, double hzB, double rateHz, double level)
{
    const int n = int(seconds * kRate);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const bool first = std::fmod(double(i) * rateHz / kRate, 1.0) < 0.5;
        phase += 2 * kPi * (first ? hzA : hzB) / kRate;
        out.push_back(level * edge(i, n) * std::sin(phase));
    }
}

// A struck note: quick attack, slow exponential fade, a little octave shine.
void chime(Samples& out, double seconds, double hz, double level)
{
    const int n = int(seconds * kRate);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double env = std::exp(-3.0 * t) * edge(i, n);
        const double v = std::sin(2 * kPi * hz * t) + 0.25 * std::sin(4 * kPi * hz * t);
        out.push_back(level * env * v / 1.25);
    }
}

void put16(std::FILE* f, uint16_t v)
{
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE* f, uint32_t v)
{
    put16(f, uint16_t(v));
    put16(f, uint16_t(v >> 16));
}

bool writeWav(const std::string& path, const Samples& s)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t bytes = uint32_t(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, 1); // mono
    put32(f, kRate);
    put32(f, kRate * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (double v : s) {
        const double c = v > 1 ? 1 : (v < -1 ? -1 : v);
        put16(f, uint16_t(int16_t(std::lround(c * 32767))));
    }
    return std::fclose(f) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];

    Samples ring;
    warble(ring, 1.0, 1000, 1333, 16, 0.5);
    silence(ring, 2.0);

    Samples ringback;
    swinging(ringback, 1.0, 400, 16, 0.5);
    silence(ringback, 2.0);

    Samples hold;
    const double notes[] = {523.25, 659.25, 783.99, 659.25, 587.33, 698.46, 880.00, 698.46};
    for (double hz : notes)
        chime(hold, 0.5, hz, 0.3);
    silence(hold, 0.5);

    Samples hangup;
    for (int i = 0; i < 3; ++i) {
        tone(hangup, 0.5, 400, 0.5);
        silence(hangup, 0.5);
    }

    Samples failed;
    for (int i = 0; i < 6; ++i) {
        tone(failed, 0.25, 400, 0.5);
        silence(failed, 0.25);
    }

    const std::pair<const char*, const Samples*> files[] = {
        {"ring.wav", &ring}, {"ringback.wav", &ringback}, {"hold.wav", &hold},
        {"hangup.wav", &hangup}, {"failed.wav", &failed}};
    for (const auto& [name, samples] : files) {
        if (!writeWav(dir + "/" + name, *samples)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }

    // The keypad: rows 697/770/852/941 Hz, columns 1209/1336/1477 Hz.
    const double rows[] = {697, 770, 852, 941};
    const double columns[] = {1209, 1336, 1477};
    const char* keys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"star", "0", "pound"}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            Samples key;
            dual(key, 0.15, rows[r], columns[c], 0.5);
            const std::string name = std::string("dtmf-") + keys[r][c] + ".wav";
            if (!writeWav(dir + "/" + name, key)) {
                std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
                return 1;
            }
        }
    }
    return 0;
}
