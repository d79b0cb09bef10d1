// MD5 digests as lowercase hex, for frame and track digests.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korva::tools {

std::string Md5Hex(std::span<const uint8_t> bytes);

// Incremental digest for data that arrives in pieces.
class Md5 {
  public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void Add(std::span<const uint8_t> bytes);
    std::string Hex(); // finishes the digest
  private:
    void* ctx_;
};

} // namespace korva::tools
