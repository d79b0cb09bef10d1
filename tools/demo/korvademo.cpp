// korvademo: draws the demo video's frames (palette PNGs, a small deterministic scene with
// colour cycling) and its tune (a WAV file) into the folder given as its argument, for
// korvaenc to encode.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "tools/common/png_file.h"
#include "tools/common/sound_file.h"
#include "tools/writer/colour_quantiser.h"
#include "tools/writer/picture_encoder.h"

namespace {

using korva::writer::Picture;

constexpr uint32_t kWidth = 320, kHeight = 200;
constexpr int kFrames = 60; // 4 seconds at 67 ms a frame
constexpr int32_t kFrameTiming = 67;
constexpr uint32_t kSampleRate = 11025;
constexpr double kPi = 3.14159265358979323846;

// Palette layout.
constexpr uint8_t kBlack = 0, kWhite = 1, kSunCore = 2, kSunRim = 3, kHull = 4, kMast = 5;
constexpr int kSky = 16, kSkyShades = 64;    // static gradient
constexpr int kSea = 80, kSeaShades = 32;    // cycles one step a frame
constexpr int kBand = 112, kBandShades = 32; // rainbow band, cycles two steps a frame
constexpr int kHorizon = 120, kBandTop = 192;

// Sine from + and * only, so that the video comes out byte for byte the same everywhere.
double Sine(double x) {
    x -= 2 * kPi * static_cast<double>(static_cast<long long>(x / (2 * kPi)));
    if (x < 0) x += 2 * kPi;
    double sign = 1;
    if (x > kPi) {
        x -= kPi;
        sign = -1;
    }
    if (x > kPi / 2) x = kPi - x;
    double x2 = x * x, term = x, sum = x;
    for (int n = 1; n < 10; ++n) {
        term *= -x2 / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sign * sum;
}

uint8_t Component(double v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 63 ? 63 : v + 0.5);
}

void SetColour(Picture& p, int index, double r, double g, double b) {
    p.palette6[3 * index] = Component(r);
    p.palette6[3 * index + 1] = Component(g);
    p.palette6[3 * index + 2] = Component(b);
}

void Palette(Picture& p, int frame) {
    SetColour(p, kBlack, 0, 0, 0);
    SetColour(p, kWhite, 63, 63, 63);
    SetColour(p, kSunCore, 63, 60, 30);
    SetColour(p, kSunRim, 63, 40, 8);
    SetColour(p, kHull, 30, 16, 6);
    SetColour(p, kMast, 20, 12, 4);
    for (int i = 0; i < kSkyShades; ++i) {
        double t = i / double(kSkyShades - 1); // 0 at the top, 1 at the horizon
        SetColour(p, kSky + i, 6 + 57 * t * t, 10 + 30 * t, 40 - 12 * t);
    }
    // The band's pixels never change; rotating its colours makes the waves and the rainbow
    // move, so those blocks are skipped and only the palette chunk changes.
    for (int i = 0; i < kSeaShades; ++i) {
        double w = 0.5 + 0.5 * Sine(2 * kPi * (i + frame) / kSeaShades);
        SetColour(p, kSea + i, 4 + 10 * w, 18 + 22 * w, 34 + 24 * w);
    }
    for (int i = 0; i < kBandShades; ++i) {
        double h = 2 * kPi * (i + 2 * frame) / kBandShades;
        SetColour(p, kBand + i, 32 + 31 * Sine(h), 32 + 31 * Sine(h + 2 * kPi / 3),
                  32 + 31 * Sine(h + 4 * kPi / 3));
    }
}

void Scene(Picture& p, int frame) {
    auto at = [&](int x, int y) -> uint8_t& { return p.pixels[size_t(y) * kWidth + size_t(x)]; };
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            if (y < kHorizon) {
                at(x, y) = uint8_t(kSky + y * kSkyShades / kHorizon);
            } else if (y < kBandTop) {
                double wave = 3 * Sine(x * 0.05 + y * 0.3) + (y - kHorizon) * 0.8 + x * 0.15;
                at(x, y) = uint8_t(kSea + (int(wave) & (kSeaShades - 1)));
            } else {
                at(x, y) = uint8_t(kBand + (x / 10) % kBandShades);
            }
        }

    // The sun rises and sets across the sky.
    double t = frame / double(kFrames - 1);
    int sunX = int(40 + 240 * t), sunY = int(100 - 70 * Sine(kPi * t));
    for (int y = sunY - 18; y <= sunY + 18; ++y)
        for (int x = sunX - 18; x <= sunX + 18; ++x) {
            int d2 = (x - sunX) * (x - sunX) + (y - sunY) * (y - sunY);
            if (y >= 0 && y < kHorizon && x >= 0 && x < int(kWidth) && d2 <= 18 * 18)
                at(x, y) = d2 <= 13 * 13 ? kSunCore : kSunRim;
        }

    // A boat sails from right to left along the horizon.
    int boatX = 300 - frame * 4;
    for (int y = 0; y < 8; ++y) // hull, wider at the deck
        for (int x = -24 + (7 - y); x <= 24 - (7 - y); ++x)
            if (boatX + x >= 0 && boatX + x < int(kWidth)) at(boatX + x, kHorizon + y - 2) = kHull;
    for (int y = 1; y <= 30; ++y) {
        if (boatX >= 0 && boatX < int(kWidth)) at(boatX, kHorizon - 2 - y) = kMast;
        for (int x = 1; x <= y * 2 / 3; ++x) // the sail
            if (boatX + x < int(kWidth) && boatX + x >= 0)
                at(boatX + x, kHorizon - 3 - 30 + y) = kWhite;
    }
}

// A short melody, each note a sine with an overtone under a plucked envelope.
std::vector<uint8_t> Tune(size_t samples) {
    static constexpr double kNotes[] = {523.25,  659.25, 783.99, 880.00, 783.99, 659.25,
                                        587.33,  523.25, 392.00, 523.25, 659.25, 783.99,
                                        1046.50, 783.99, 659.25, 523.25};
    constexpr size_t kPerNote = kSampleRate / 4;
    constexpr double kDecay = 0.9996; // per sample: about -2 dB every 50 ms
    std::vector<uint8_t> out(samples);
    double envelope = 1;
    for (size_t i = 0; i < samples; ++i) {
        size_t n = i % kPerNote;
        envelope = n == 0 ? 1 : envelope * kDecay;
        double attack = n < 110 ? n / 110.0 : 1.0; // 10 ms, against clicks
        double phase = 2 * kPi * kNotes[(i / kPerNote) % std::size(kNotes)] * n / kSampleRate;
        double v = (Sine(phase) + 0.3 * Sine(2 * phase)) / 1.3;
        out[i] = uint8_t(128 + int(44 * attack * envelope * v));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvademo FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::filesystem::create_directories(folder / "frames");
        for (int f = 0; f < kFrames; ++f) {
            Picture p;
            p.pixels.assign(size_t(kWidth) * kHeight, 0);
            Palette(p, f);
            Scene(p, f);
            std::array<uint8_t, 768> palette8{};
            for (size_t i = 0; i < palette8.size(); ++i)
                palette8[i] = korva::writer::Scale6(p.palette6[i]);
            char name[48];
            std::snprintf(name, sizeof name, "frame%03d.png", f);
            korva::tools::WriteIndexedPng((folder / "frames" / name).string(), kWidth, kHeight,
                                          p.pixels, palette8);
        }
        // As long as the frames show: korvaenc gives each frame the samples that play while
        // it shows.
        korva::tools::Sound tune{
            kSampleRate, 1, 8, Tune(size_t(uint64_t(kFrames) * kSampleRate * kFrameTiming / 1000))};
        korva::tools::WriteWav((folder / "tune.wav").string(), tune);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvademo: %s\n", e.what());
        return 1;
    }
    return 0;
}
