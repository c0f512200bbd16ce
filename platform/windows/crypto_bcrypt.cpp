/*
 * Decrypts AES-128-CBC data through the Windows CNG (BCrypt) API. It opens the AES provider, sets
 * CBC chaining and builds a key from the 16 key bytes. It then decrypts with block padding removed
 * and releases the key and provider handles whether or not each step succeeds.
 */
#include "platform/crypto.h"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

namespace clipvane::platform {

namespace {

bool succeeded(NTSTATUS status)
{
    // An NTSTATUS reports success or information with a non-negative value and errors with
    // negative ones.
    return status >= 0;
}

} // namespace

std::optional<std::string> DecryptAes128Cbc(const std::string& data,
                                            const std::array<std::uint8_t, 16>& key,
                                            const std::array<std::uint8_t, 16>& iv)
{
    // CBC works on whole 16-byte blocks, so empty or partial input returns nullopt before any
    // handle is opened.
    if (data.empty() || data.size() % 16 != 0)
        return std::nullopt;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!succeeded(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0)))
        return std::nullopt;
    // Stays empty unless the decrypt call succeeds, so the one return at the end also covers every
    // failed step.
    std::optional<std::string> plain;
    BCRYPT_KEY_HANDLE keyHandle = nullptr;
    // BCryptSetProperty takes a writable byte buffer, and `sizeof mode` counts the terminating
    // null with the characters.
    wchar_t mode[] = BCRYPT_CHAIN_MODE_CBC;
    if (succeeded(::BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE,
                                      reinterpret_cast<PUCHAR>(mode), sizeof mode, 0)) &&
        succeeded(::BCryptGenerateSymmetricKey(algorithm, &keyHandle, nullptr, 0,
                                               const_cast<PUCHAR>(key.data()), 16, 0))) {
        // BCrypt writes the chaining value back into the vector it is given.
        std::array<std::uint8_t, 16> chain = iv;
        // Removing padding only shrinks the result, so an output as long as the input is always
        // enough.
        std::string out(data.size(), '\0');
        ULONG written = 0;
        if (succeeded(
                ::BCryptDecrypt(keyHandle, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                static_cast<ULONG>(data.size()), nullptr, chain.data(), 16,
                                reinterpret_cast<PUCHAR>(out.data()),
                                static_cast<ULONG>(out.size()), &written, BCRYPT_BLOCK_PADDING))) {
            // `written` leaves out the padding; for example, 32 bytes whose last block holds 16
            // bytes of padding give 16.
            out.resize(written);
            plain = std::move(out);
        }
        ::BCryptDestroyKey(keyHandle);
    }
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
    return plain;
}

} // namespace clipvane::platform
