// The DES work of the VNC password check: the viewer encrypts the server's 16-byte challenge
// with the password as the key, and password files keep the password encrypted with a fixed key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::platform::net {

// The response a viewer gives to `challenge` for `password` (its first 8 bytes, zero-padded).
void VncEncryptChallenge(const std::string& password, const uint8_t challenge[16], uint8_t response[16]);

// The password kept in a password file's first 8 bytes (the form "vncpasswd -f" writes); the
// trailing zero bytes are dropped. False when fewer than 8 bytes are given.
bool VncPasswordFromFileBytes(const uint8_t* bytes, size_t length, std::string* password);

// Sixteen bytes from the system's random source (false when it cannot be read).
bool RandomBytes(uint8_t* out, size_t length);

}  // namespace orv::platform::net
