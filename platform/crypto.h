#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace clipvane::platform {

// AES-128 in CBC mode with PKCS#7 padding, as encrypted HLS segments are
// made: the plain bytes, or nothing when the data is not a whole, well
// padded ciphertext under this key. Each system's own cryptography does it.
std::optional<std::string> DecryptAes128Cbc(const std::string& data,
                                            const std::array<std::uint8_t, 16>& key,
                                            const std::array<std::uint8_t, 16>& iv);

} // namespace clipvane::platform
