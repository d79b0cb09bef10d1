// SOUND and MCISENDSTRING heard through the headless output, whose WAV capture holds every
// frame the mixer played.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound_output.h"
#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

namespace fs = std::filesystem;
using test::RunScript;
using test::ScriptFolder;

// Rate used to turn milliseconds into frames, e.g. 100 ms × 44100 / 1000 = 4410 frames.
constexpr uint32_t kRate = 44100;

// Each test starts a headless sound output that writes every mixed frame to a WAV file named after
// this process's id.
class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Stops any output still running, because SetUp is also called again for each case of
        // ToneHasTheFrequencyAndTheLength.
        platform::SoundOutputStop();
        capture_ = fs::temp_directory_path() /
                   ("korvane-script-sound-" + std::to_string(::getpid()) + ".wav");
        platform::SoundOutputOptions options;
        options.forceHeadless = true;
        options.wavPath = capture_.string();
        ASSERT_EQ(platform::SoundOutputStart(options), platform::SoundOutputKind::Headless);
    }
    void TearDown() override {
        platform::SoundOutputStop();
        fs::remove(capture_);
        std::error_code ec;
        // ScriptFolder is one static folder shared by every test, so its contents are cleared to
        // keep one test's files from reaching the next.
        for (const auto& e : fs::directory_iterator(ScriptFolder())) fs::remove_all(e.path(), ec);
    }
    // The left channel of everything played so far (the output is stopped to read it).
    std::vector<int16_t> Heard() {
        // Stopped first so that the whole capture is in the file before it is read.
        platform::SoundOutputStop();
        std::ifstream in(capture_, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<int16_t> left;
        // Skips the 44-byte header and walks 4-byte frames of two 16-bit little-endian channels,
        // keeping only the first channel's two bytes.
        for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
            left.push_back(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
        return left;
    }
    // A mono 16-bit WAV file in the script folder.
    static void WriteWav(const std::string& name, const std::vector<int16_t>& samples,
                         uint32_t rate) {
        std::ofstream out(fs::path(ScriptFolder()) / name, std::ios::binary);
        const auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i)));
        };
        const auto put16 = [&](uint16_t v) {
            out.put(char(v));
            out.put(char(v >> 8));
        };
        // Two bytes per mono sample. The RIFF size, 36 + data, counts everything after the first 8
        // bytes.
        const uint32_t data = uint32_t(samples.size() * 2);
        out << "RIFF";
        put32(36 + data);
        out << "WAVEfmt ";
        // fmt chunk: 16 bytes long, format 1 (PCM), 1 channel, the rate, byte rate = rate × 2,
        // block align 2, 16 bits per sample.
        put32(16);
        put16(1);
        put16(1);
        put32(rate);
        put32(rate * 2);
        put16(2);
        put16(16);
        out << "data";
        put32(data);
        for (int16_t s : samples) put16(uint16_t(s));
    }
    static void Run(const std::string& script) {
        const auto outcome = RunScript(script);
        // On failure, prints the script together with its fatal report.
        EXPECT_EQ(outcome.status, 0) << script << "\n" << outcome.report;
    }

    fs::path capture_;
};

TEST_F(SoundTest, ToneHasTheFrequencyAndTheLength) {
    // Expected falls are frequency × ms / 1000: 440 Hz × 250 ms = 110. The 5 Hz request counts as
    // 19 Hz, giving 19 in a second. 65536 + 2000 keeps only 2000 Hz, giving 100 in 50 ms.
    const struct {
        int32_t frequency, ms;
        int cycles; // whole periods heard
    } cases[] = {
        {1000, 100, 100},
        {440, 250, 110},
        {5, 1000, 19},           // the lowest tone is 19 Hz
        {65536 + 2000, 50, 100}, // the low 16 bits count
    };
    for (const auto& c : cases) {
        // Restarts the output, which Heard() stopped for the previous case.
        SetUp();
        Run("SOUND " + std::to_string(c.frequency) + " " + std::to_string(c.ms) + "\n");
        const std::vector<int16_t> heard = Heard();
        size_t loud = 0;
        int falls = 0;
        for (size_t i = 0; i < heard.size(); ++i) {
            loud += heard[i] != 0;
            // Counts positive-to-negative crossings, one per whole period of the tone.
            if (i > 0 && heard[i - 1] > 0 && heard[i] < 0) ++falls;
        }
        // Silence is zero, so the nonzero frames measure the tone's length: 100 ms gives 4410.
        EXPECT_EQ(loud, size_t(c.ms) * kRate / 1000) << c.frequency;
        EXPECT_EQ(falls, c.cycles) << c.frequency;
    }
}

TEST_F(SoundTest, ToneTakesItsTimeAndANegativeLengthNone) {
    const auto outcome = RunScript("SYSTEMTIMER A\nSOUND 440 300\nSOUND 440 -5\nSYSTEMTIMER B\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    // Under the virtual clock the timer difference is exactly 300. The -5 ms tone adds no time.
    EXPECT_EQ(ToNumber(VarGet("B")) - ToNumber(VarGet("A")), 300);
}

// Under the virtual clock a long tone sounds for its first minute; the rest of its time
// passes in silence, so that skipping days of it costs no more than a minute of sound.
TEST_F(SoundTest, ALongToneUnderTheVirtualClockSoundsForAMinute) {
    // 90000 ms is 90 s, longer than the minute that is actually sounded.
    const auto outcome = RunScript("SYSTEMTIMER A\nSOUND 1000 90000\nSYSTEMTIMER B\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(ToNumber(VarGet("B")) - ToNumber(VarGet("A")), 90000);
    const std::vector<int16_t> heard = Heard();
    const auto first = std::find_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; });
    const auto loud = std::count_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; });
    // 60 s × 44100 = 2,646,000 nonzero frames.
    EXPECT_EQ(loud, 60 * std::ptrdiff_t(kRate));
    // All of it at the start, in one piece.
    ASSERT_NE(first, heard.end());
    // The loud frames form one unbroken run starting at the first nonzero sample.
    EXPECT_TRUE(std::all_of(first, first + loud, [](int16_t s) { return s != 0; }));
}

TEST_F(SoundTest, WaveFilePlaysToTheOutputSampleForSample) {
    std::vector<int16_t> samples(kRate / 5); // 200 ms
    // Values run from -10000 to 9999. Sample 0 is -10000, so the first nonzero sample heard marks
    // where the file begins.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 37) % 20000 - 10000);
    WriteWav("Tone.wav", samples, kRate);
    Run("MCISENDSTRING O 'open tone.wav type waveaudio alias t'\n"
        "MCISENDSTRING F 'set t time format milliseconds'\n"
        "MCISENDSTRING L 'status t length'\nMCISENDSTRING P 'play t wait'\n"
        "MCISENDSTRING M 'status t mode'\nMCISENDSTRING POS 'status t position'\n"
        "MCISENDSTRING C 'close t'\nMCISENDSTRING GONE 'status t mode'\n");
    EXPECT_NE(VarGet("O"), "");
    EXPECT_EQ(VarGet("F"), "");
    // 8820 samples at 44100 Hz last 200 ms.
    EXPECT_EQ(VarGet("L"), "200");
    EXPECT_EQ(VarGet("P"), "");
    EXPECT_EQ(VarGet("M"), "stopped");
    EXPECT_EQ(VarGet("POS"), "200");
    EXPECT_EQ(VarGet("C"), "");
    // After close, the alias is unknown, so the reply starts with "Error: ".
    EXPECT_EQ(VarGet("GONE").rfind("Error: ", 0), 0u) << VarGet("GONE");
    const std::vector<int16_t> heard = Heard();
    // The output may have played silence before the file began (the headless device mixes
    // as time passes, and a loaded machine is slow to get to the play).
    const auto start = std::find_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; });
    ASSERT_GE(heard.end() - start, std::ptrdiff_t(samples.size()));
    // Each sample may differ from the file's by at most one.
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), start,
                           [](int16_t a, int16_t b) { return std::abs(a - b) <= 1; }));
}

TEST_F(SoundTest, PauseResumeAndPositions) {
    // 44100 samples of 1000 at 44100 Hz: one second, nonzero throughout.
    WriteWav("long.wav", std::vector<int16_t>(kRate, 1000), kRate); // one second
    Run("MCISENDSTRING O 'open \"long.wav\" alias song'\nMCISENDSTRING P 'play song'\n"
        "DELAY 100\nMCISENDSTRING M1 'status song mode'\nMCISENDSTRING X 'pause song'\n"
        "MCISENDSTRING M2 'status song mode'\nMCISENDSTRING P1 'status song position'\n"
        "DELAY 200\nMCISENDSTRING P2 'status song position'\nMCISENDSTRING X 'resume song'\n"
        "DELAY 100\nMCISENDSTRING P3 'status song position'\nMCISENDSTRING X 'stop song'\n"
        "MCISENDSTRING X 'play song from 900 wait'\nMCISENDSTRING P4 'status song position'\n"
        "MCISENDSTRING X 'seek song to start'\nMCISENDSTRING P5 'status song position'\n"
        "MCISENDSTRING X 'close all'\n");
    EXPECT_EQ(VarGet("M1"), "playing");
    EXPECT_EQ(VarGet("M2"), "paused");
    EXPECT_EQ(VarGet("P1"), "100");
    // P3 is 200 because resuming adds another 100 ms. Playing from 900 with wait ends at 1000, and
    // seeking to start gives 0.
    EXPECT_EQ(VarGet("P2"), "100"); // paused: time goes on, the sound does not
    EXPECT_EQ(VarGet("P3"), "200");
    EXPECT_EQ(VarGet("P4"), "1000");
    EXPECT_EQ(VarGet("P5"), "0");
    // Heard: 100 ms, 200 ms of silence, 100 ms, then the last 100 ms of the file.
    const std::vector<int16_t> heard = Heard();
    size_t loud = 0;
    for (int16_t s : heard) loud += s != 0;
    // 100 + 100 + 100 ms of sound is 300 ms, or 13230 frames.
    EXPECT_EQ(loud, size_t(kRate) * 300 / 1000);
}

TEST_F(SoundTest, UnsupportedCommandsAnswerWithAnErrorText) {
    WriteWav("a.wav", std::vector<int16_t>(100, 1), kRate);
    // A FIFO with no writer, named like a wave file. Opening it for reading could block, and the
    // watcher turns that hang into a failed test.
    const test::WatchedPipe pipe(fs::path(ScriptFolder()) / "pipe.wav");
    ASSERT_TRUE(pipe.Made());
    Run("MCISENDSTRING A 'record a'\nMCISENDSTRING B 'open a.wav alias a'\n"
        "MCISENDSTRING C 'status a volume'\nMCISENDSTRING D 'set a time format frames'\n"
        "MCISENDSTRING E 'open missing.wav alias m'\nMCISENDSTRING F 'play nobody'\n"
        "MCISENDSTRING G 'open a.wav alias A'\nMCISENDSTRING H 'open a.wav type cdaudio'\n"
        "MCISENDSTRING I 'play a from 5000'\nMCISENDSTRING J ''\n"
        "MCISENDSTRING K 'open pipe.wav alias p'\nMCISENDSTRING L 'play a from 2 to 1'\n"
        "MCISENDSTRING M 'seek a to 2'\nMCISENDSTRING N 'play a to 1'\n");
    // a.wav holds 100 samples, about 2 ms. So 5000 lies beyond the end, while seeking to 2
    // succeeds and leaves N starting at 2, after its end of 1.
    const struct {
        const char* var;
        const char* reply;
    } cases[] = {
        {"A", "Error: the command \"record\" is not supported"},
        {"C", "Error: status \"volume\" is not supported"},
        {"D", "Error: set supports only \"time format milliseconds\""},
        {"E", "Error: cannot open \"missing.wav\" as a wave file"},
        {"F", "Error: no device is open under the name \"nobody\""},
        {"G", "Error: the name \"A\" is already in use"},
        {"H", "Error: only the device type waveaudio is supported"},
        {"I", "Error: the position 5000 lies beyond the end"},
        {"J", "Error: the command string is empty"},
        {"K", "Error: cannot open \"pipe.wav\" as a wave file"}, // not waited on
        {"L", "Error: the start lies after the end"},
        {"M", ""},
        {"N", "Error: the start lies after the end"}, // from where it stands
    };
    for (const auto& c : cases) EXPECT_EQ(VarGet(c.var), c.reply) << c.var;
    EXPECT_NE(VarGet("B"), "");
    // Still false means the run finished within the watcher's 5 s grace period, so the pipe's open
    // never hung.
    EXPECT_FALSE(pipe.Waited());
}

} // namespace
} // namespace korva::script
