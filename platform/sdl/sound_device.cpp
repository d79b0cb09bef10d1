#include "platform/sdl/sound_device.h"

#include <SDL.h>

namespace korva::platform {
namespace {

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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = int(mixer.OutputRate());
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = Fill;
    wanted.userdata = &mixer;
    // No changes allowed: SDL converts to whatever the hardware wants, so the callback
    // always gets the mixer's own format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto output = std::make_unique<SdlSoundDevice>(device);
    SDL_PauseAudioDevice(device, 0); // devices open paused
    return output;
}

} // namespace korva::platform
