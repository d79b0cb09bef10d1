#include "platform/sdl/sound_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include "platform/settings.h"

namespace korva::platform {
namespace {

// ALSA's messages about what it tried, as SDL probes it, go to the debug output: on a
// machine without a sound card they are a page of noise before the one line that matters.
void AlsaMessage(const char* file, int line, const char* function, int error, const char* format,
                 ...) {
    if ((ProfileInt("Korvane", "Debug", 0) & 0xFF) != 1) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char message[768];
    std::snprintf(message, sizeof message, "ALSA: %s (%s:%d %s, error %d)\n", text, file, line,
                  function, error);
    DebugText(message);
}

// SDL loads ALSA's library itself; loaded first and kept, it is the same one SDL gets, with
// our handler in place. Without the library there is nothing to quieten.
void QuietenAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static void* const alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    auto* setHandler =
        reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(AlsaMessage);
}

class SdlSoundDevice final : public SoundDevice {
  public:
    explicit SdlSoundDevice(SDL_AudioDeviceID device) : device_(device) {}
    ~SdlSoundDevice() override {
        SDL_CloseAudioDevice(device_); // returns once the callback has finished
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlSoundDevice(const SdlSoundDevice&) = delete;
    SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

// Runs on SDL's audio thread.
void Fill(void* mixer, Uint8* stream, int length) {
    static_cast<SoundMixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(length) / 4);
}

} // namespace

std::unique_ptr<SoundDevice> OpenSdlSoundDevice(SoundMixer& mixer, std::string& error) {
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = int(mixer.OutputRate());
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    // A short pull (11.6 ms at 44.1 kHz): what must be queued ahead of the ear is two pulls.
    wanted.samples = 512;
    wanted.callback = Fill;
    wanted.userdata = &mixer;
    // No changes allowed: SDL converts to whatever the hardware wants, so the callback
    // always gets the mixer's own format.
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    mixer.SetDeviceBuffer(obtained.samples ? obtained.samples : wanted.samples);
    auto output = std::make_unique<SdlSoundDevice>(device);
    SDL_PauseAudioDevice(device, 0); // devices open paused
    return output;
}

} // namespace korva::platform
