#pragma once
// The installation's device identifier: 32 lowercase hexadecimal characters
// kept as "deviceId" in "psi_config.json".
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orlu {

// Fills the buffer with cryptographically random bytes; false on failure.
using RandomSource = std::function<bool(unsigned char* out, std::size_t size)>;
bool system_random(unsigned char* out, std::size_t size);

// An identifier of an older release: 16 hexadecimal characters that decode
// to the start of a file path ("/" or a drive letter, ":" and "\").
bool isLegacyDeviceID(std::string_view id);

// The stored identifier, or a new one when none (or a legacy one) is stored.
std::string getDeviceID();

// Makes a new identifier from 16 random bytes and stores it. When the random
// source fails the answer is "dv" and the time in nanoseconds in hexadecimal,
// which is not stored, so that the next request tries again.
std::string regenerateDeviceID(const RandomSource& random = system_random);

}  // namespace orlu
