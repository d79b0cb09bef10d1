/*
 * Wraps an OpenSSL MD5 context. Construction starts the digest, Add feeds pieces in order, and Hex
 * finishes it and writes the 16 bytes as 32 lowercase hex digits.
 */
#include "tools/common/md5.h"

#include <openssl/evp.h>

namespace korva::tools {

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_md5(), nullptr);
}

Md5::~Md5() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}

void Md5::Add(std::span<const uint8_t> bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

std::string Md5::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        // The high nibble comes first, so the byte 0x3c becomes "3c".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// The one-shot form, for a buffer that is whole at once.
std::string Md5Hex(std::span<const uint8_t> bytes) {
    Md5 md5;
    md5.Add(bytes);
    return md5.Hex();
}

} // namespace korva::tools
