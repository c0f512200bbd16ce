/*
 * Decrypts AES-128-CBC data through OpenSSL's EVP interface with PKCS#7 padding. Any failure,
 * including bad padding from a wrong key, gives nullopt instead of an error.
 */
#include "platform/crypto.h"

#include <memory>
#include <openssl/evp.h>

namespace clipvane::platform {

std::optional<std::string> DecryptAes128Cbc(const std::string& data,
                                            const std::array<std::uint8_t, 16>& key,
                                            const std::array<std::uint8_t, 16>& iv)
{
    // CBC works on whole 16-byte blocks, so empty or partial input is rejected before OpenSSL is
    // called.
    if (data.empty() || data.size() % 16 != 0)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1)
        return std::nullopt;
    // The extra 16 bytes give room for the one block that EVP_DecryptUpdate may write beyond the
    // input length.
    std::string plain(data.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    // EVP_DecryptFinal_ex checks the padding and removes it. Wrong padding fails here and gives
    // nullopt.
    if (EVP_DecryptUpdate(context.get(), out, &written,
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + written, &last) != 1)
        return std::nullopt;
    // For 32 bytes whose last block ends in 4 padding bytes, update holds back the last block and
    // writes 16, final writes 12, and the result is 28 bytes.
    plain.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
    return plain;
}

} // namespace clipvane::platform
