// A WAV file of int16 stereo PCM, written as it is played; the sizes in its header are
// filled in when it is destroyed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace korva::platform {

class WavFile {
  public:
    // Null when the file cannot be created.
    static std::unique_ptr<WavFile> Create(const std::string& path, uint32_t rate);
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    void Append(const int16_t* samples, uint32_t frames);

  private:
    struct Closer {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    explicit WavFile(FILE* file) : file_(file) {}
    std::unique_ptr<FILE, Closer> file_;
    uint32_t rate_ = 0;
    uint64_t dataBytes_ = 0;
};

} // namespace korva::platform
