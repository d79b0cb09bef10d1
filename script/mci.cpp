/*
 * Plays wave files for multimedia command strings. MciSendString splits a command into words,
 * finds the device by its case-insensitive alias and answers with a value, an empty string or an
 * "Error: " text. Open decodes the whole file through libsndfile into 16-bit samples and opens a
 * wave channel on the sound output. Play hands the output a WaveBuffer that points into those
 * samples. While a device plays, its position is worked out from the frames the output has mixed
 * since the start, and it turns Stopped only when something asks for the position.
 */
#include "mci.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "file_slots.h"
#include "interpreter.h"
#include "platform/files.h"
#include "platform/sound_output.h"

namespace korva::script {

namespace pf = korva::platform;

namespace {

// Wave data larger than this is refused rather than held in memory.
constexpr uint64_t kMaxSampleBytes = 256u << 20;
// How long "wait" keeps waiting beyond the sound's own length when the output stops moving.
constexpr uint32_t kWaitSlackMs = 2000;

// Paused differs from Stopped only in that resume restarts a Paused device.
enum class Mode { Stopped, Playing, Paused };

// The samples are interleaved and frames counts them per channel. While playing, start and end
// bound the frames handed to the output and mixedAtStart holds the output's mixed-frame count at
// that moment. The buffer is replaced on each Play, after Halt has reset the channel.
struct Device {
    int id = 0;
    std::string alias; // lower case
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t frames = 0;
    int channel = 0; // the wave channel of the sound output
    std::unique_ptr<pf::WaveBuffer> buffer;
    Mode mode = Mode::Stopped;
    uint64_t position = 0; // frames, while not playing
    uint64_t start = 0, end = 0, mixedAtStart = 0;
};

// Held through unique_ptr, so a Device pointer from Find stays valid while the vector grows; a
// closed device leaves a null entry that the caller erases.
std::vector<std::unique_ptr<Device>> devices;
// Ids are never reused: each Open takes the next one, starting from 1.
int lastId = 0;

// ASCII only: adding 32 maps 'A' (65) to 'a' (97).
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

std::string Error(std::string_view what) {
    return "Error: " + std::string(what);
}

// Words separated by blanks; a double-quoted word may hold blanks.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i == text.size()) break;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            words.emplace_back(text.substr(
                i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            const size_t end = std::min(text.find_first_of(" \t", i), text.size());
            words.emplace_back(text.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// Aliases are stored in lower case, so the lookup ignores case.
Device* Find(const std::string& name) {
    const std::string alias = Lower(name);
    for (auto& d : devices)
        if (d->alias == alias) return d.get();
    return nullptr;
}

// Both round down; for example, 1500 ms at 22050 Hz gives 33075 frames.
uint64_t ToFrames(const Device& d, uint64_t ms) {
    return ms * d.rate / 1000;
}
uint64_t ToMs(const Device& d, uint64_t frames) {
    return frames * 1000 / d.rate;
}

// Where playback stands: while playing, measured by the frames the output has mixed since.
uint64_t Position(Device& d) {
    if (d.mode != Mode::Playing) return d.position;
    const uint32_t outputRate = pf::SoundOutputRate();
    const uint64_t mixed = pf::SoundOutputFramesMixed() - d.mixedAtStart;
    const uint64_t at =
        outputRate == 0 ? d.end : std::min(d.end, d.start + mixed * d.rate / outputRate);
    if (at >= d.end) {
        d.mode = Mode::Stopped;
        d.position = d.end;
    }
    return at;
}

// The position is read first because Position needs the Playing mode and mixedAtStart that the
// reset and the mode change would leave stale.
void Halt(Device& d, Mode mode) {
    const uint64_t at = Position(d);
    if (d.channel != 0) pf::WaveReset(d.channel); // the buffer is free of the mixer after this
    d.mode = mode;
    d.position = at;
}

// When from is not before to, only the position moves and the device stays Stopped. The buffer is
// not a copy: its data starts at byte from * channels * 2 of samples. mixedAtStart is read before
// WaveWrite, so every frame mixed from this buffer counts. When the write fails, the mode stays
// Stopped as Halt left it.
bool Play(Device& d, uint64_t from, uint64_t to) {
    Halt(d, Mode::Stopped);
    if (from >= to) {
        d.position = from;
        return true;
    }
    d.buffer = std::make_unique<pf::WaveBuffer>();
    d.buffer->data = reinterpret_cast<const uint8_t*>(d.samples.data() + from * d.channels);
    d.buffer->length = uint32_t((to - from) * d.channels * sizeof(int16_t));
    d.buffer->done = false;
    d.start = from;
    d.end = to;
    d.mixedAtStart = pf::SoundOutputFramesMixed();
    if (!pf::WaveWrite(d.channel, d.buffer.get())) return false;
    d.mode = Mode::Playing;
    return true;
}

// The channel is closed before the Device (whose samples the output may read) is released; the
// vector entry is left null.
void Close(std::unique_ptr<Device>& d) {
    if (d->channel != 0) pf::WaveClose(d->channel);
    d.reset();
}

// After the file name come type waveaudio, alias and a name, and wait or shareable, which are
// accepted and ignored. A "waveaudio!" prefix (10 characters) is dropped. Without an alias the
// file name as written is the alias. A name already in use is refused before anything is read. The
// reply is the new id as text.
std::string Open(const std::vector<std::string>& w) {
    if (w.size() < 2) return Error("open needs a file name");
    std::string file = w[1];
    std::string alias;
    for (size_t i = 2; i < w.size(); ++i) {
        const std::string word = Lower(w[i]);
        if (word == "type" && i + 1 < w.size()) {
            if (Lower(w[++i]) != "waveaudio")
                return Error("only the device type waveaudio is supported");
        } else if (word == "alias" && i + 1 < w.size()) {
            alias = w[++i];
        } else if (word != "wait" && word != "shareable") {
            return Error("\"" + w[i] + "\" is not supported by open");
        }
    }
    if (Lower(file).starts_with("waveaudio!")) file.erase(0, 10);
    if (alias.empty()) alias = file;
    if (Find(alias)) return Error("the name \"" + alias + "\" is already in use");
    if (pf::SoundOutputStart() == pf::SoundOutputKind::None)
        return Error("no sound output is available");

    const std::string path = ResolveFileName(file.c_str(), false);
    // Opened as the other files are, so that a pipe or a device is refused without waiting.
    const int fd = path.empty() ? -1 : pf::FileOpenRead(path.c_str());
    SF_INFO info{};
    // SF_FALSE leaves the descriptor open when sf_close runs, so it is closed separately
    // afterwards.
    SNDFILE* sound = fd < 0 ? nullptr : sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!sound) {
        pf::FileClose(fd);
        return Error("cannot open \"" + file + "\" as a wave file");
    }
    auto d = std::make_unique<Device>();
    // One or two channels, and at most 256 MiB of 16-bit data. For example, one minute of 44100 Hz
    // stereo is 2,646,000 frames times 4 bytes, about 10.6 MB.
    const bool fits = info.channels >= 1 && info.channels <= 2 && info.frames >= 0 &&
                      uint64_t(info.frames) * info.channels * 2 <= kMaxSampleBytes;
    if (fits) {
        d->rate = uint32_t(info.samplerate);
        d->channels = uint32_t(info.channels);
        d->samples.resize(size_t(info.frames) * d->channels);
        d->frames = uint64_t(sf_readf_short(sound, d->samples.data(), info.frames));
        // sf_readf_short may read fewer frames than announced; the samples shrink to what was
        // read.
        d->samples.resize(d->frames * d->channels);
    }
    sf_close(sound);
    pf::FileClose(fd);
    if (!fits) return Error("\"" + file + "\" has more channels or data than can be played");
    d->channel = pf::WaveOpen({d->rate, uint8_t(d->channels), 16});
    if (d->channel == 0) return Error("the sound output cannot play \"" + file + "\"");
    d->id = ++lastId;
    d->alias = Lower(alias);
    devices.push_back(std::move(d));
    return std::to_string(lastId);
}

// "from N" / "to N" in milliseconds; false for a word that is neither or a bad number.
bool Range(const Device& d, const std::vector<std::string>& w, size_t i, uint64_t& from,
           uint64_t& to, bool& wait, std::string& error) {
    for (; i < w.size(); ++i) {
        const std::string word = Lower(w[i]);
        if ((word == "from" || word == "to") && i + 1 < w.size()) {
            const std::string& n = w[++i];
            if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos ||
                n.size() > 12) {
                error = Error("\"" + n + "\" is not a position");
                return false;
            }
            const uint64_t frames = ToFrames(d, std::stoull(n));
            if (frames > d.frames) {
                error = Error("the position " + n + " lies beyond the end");
                return false;
            }
            (word == "from" ? from : to) = frames;
        } else if (word == "wait") {
            wait = true;
        } else if (word != "notify") {
            error = Error("\"" + w[i] + "\" is not supported by play");
            return false;
        }
    }
    return true;
}

// Polls every 10 ms and gives up after the play range's length plus 2000 ms; the unsigned
// subtraction stays correct when the timer wraps.
void WaitForEnd(Device& d) {
    const uint32_t begin = SystemTimer();
    const uint64_t lengthMs = ToMs(d, d.end - d.start) + kWaitSlackMs;
    while (Position(d) < d.end && d.mode == Mode::Playing) {
        if (SystemTimer() - begin > lengthMs) break; // an output that stopped moving
        WaitUntil(SystemTimer() + 10);
    }
}

// Mode reads the position first, so a play that has run out reports "stopped". "ready" is always
// true, and the time format is always milliseconds, the only one set accepts.
std::string Status(Device& d, const std::vector<std::string>& w) {
    const std::string what = w.size() > 2 ? Lower(w[2]) : std::string();
    if (what == "mode") {
        Position(d);
        return d.mode == Mode::Playing ? "playing" : d.mode == Mode::Paused ? "paused" : "stopped";
    }
    if (what == "length") return std::to_string(ToMs(d, d.frames));
    if (what == "position") return std::to_string(ToMs(d, Position(d)));
    if (what == "ready") return "true";
    if (what == "time" && w.size() > 3 && Lower(w[3]) == "format") return "milliseconds";
    return Error("status " + (what.empty() ? std::string("without an item") : "\"" + what + "\"") +
                 " is not supported");
}

} // namespace

std::string MciSendString(std::string_view command) {
    const std::vector<std::string> w = Words(command);
    if (w.empty()) return Error("the command string is empty");
    const std::string verb = Lower(w[0]);
    if (verb == "open") return Open(w);
    if (verb != "play" && verb != "stop" && verb != "pause" && verb != "resume" &&
        verb != "close" && verb != "status" && verb != "set" && verb != "seek")
        return Error("the command \"" + w[0] + "\" is not supported");
    if (w.size() < 2) return Error(verb + " needs a device name");
    // "close all" is checked before the device lookup, since "all" names no device.
    if (verb == "close" && Lower(w[1]) == "all") {
        MciCloseAll();
        return {};
    }
    Device* d = Find(w[1]);
    if (!d) return Error("no device is open under the name \"" + w[1] + "\"");

    if (verb == "play") {
        // A Paused or Stopped device plays on from its stored position, a playing one from its
        // live position.
        uint64_t from = d->mode == Mode::Playing ? Position(*d) : d->position;
        if (from >= d->frames) from = 0; // played to its end: from the start again
        uint64_t to = d->frames;
        bool wait = false;
        std::string error;
        if (!Range(*d, w, 2, from, to, wait, error)) return error;
        // Played backwards by nobody: refused rather than taken as an empty play.
        if (from > to) return Error("the start lies after the end");
        if (!Play(*d, from, to)) return Error("the sound output refused the sound");
        if (wait) WaitForEnd(*d);
        return {};
    }
    if (verb == "stop" || verb == "pause") {
        // Only a playing device changes. Pausing a stopped device leaves it Stopped, so a later
        // resume does nothing.
        if (d->mode == Mode::Playing) Halt(*d, verb == "stop" ? Mode::Stopped : Mode::Paused);
        return {};
    }
    if (verb == "resume") {
        // Resume plays from the paused position to the end of the last play range, not necessarily
        // to the end of the sound.
        if (d->mode == Mode::Paused && !Play(*d, d->position, d->end))
            return Error("the sound output refused the sound");
        return {};
    }
    if (verb == "seek") {
        if (w.size() < 4 || Lower(w[2]) != "to") return Error("seek needs \"to\" and a position");
        const std::string where = Lower(w[3]);
        uint64_t frames = 0;
        if (where == "end") {
            frames = d->frames;
        } else if (where != "start") {
            uint64_t from = 0, to = 0;
            bool wait = false;
            std::string error;
            // A number goes through Range as "from N", so it passes the same digit and length
            // checks as play.
            if (!Range(*d, {w[0], w[1], "from", w[3]}, 2, from, to, wait, error)) return error;
            frames = from;
        }
        // Seeking stops a playing device; it stays Stopped at the new position until played again.
        Halt(*d, Mode::Stopped);
        d->position = frames;
        return {};
    }
    if (verb == "status") return Status(*d, w);
    if (verb == "set") {
        // Only the exact five words are accepted; nothing changes, since every time is already in
        // milliseconds.
        const bool ms = w.size() == 5 && Lower(w[2]) == "time" && Lower(w[3]) == "format" &&
                        (Lower(w[4]) == "milliseconds" || Lower(w[4]) == "ms");
        if (!ms) return Error("set supports only \"time format milliseconds\"");
        return {};
    }
    // close
    for (auto& device : devices)
        if (device.get() == d) Close(device);
    // Close leaves a null entry for the one matching device; erasing the nulls drops it.
    std::erase(devices, nullptr);
    return {};
}

// The id counter is not reset, so ids after this still continue upward.
void MciCloseAll() {
    for (auto& device : devices) Close(device);
    devices.clear();
}

} // namespace korva::script
