#include "platform/net/vnc_auth.h"

#include <nettle/des.h>
#include <sys/random.h>

#include <cstring>

namespace orv::platform::net {
namespace {

// The viewer's DES takes each key byte with its bits in the opposite order to the standard.
uint8_t ReverseBits(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i)) r = static_cast<uint8_t>(r | (0x80u >> i));
    return r;
}

void KeyFrom(const uint8_t raw[8], des_ctx* ctx) {
    uint8_t key[8];
    for (int i = 0; i < 8; ++i) key[i] = ReverseBits(raw[i]);
    des_set_key(ctx, key);  // weak keys are still usable keys here
}

// The fixed key password files are encrypted with.
constexpr uint8_t kFileKey[8] = {23, 82, 107, 6, 35, 78, 88, 7};

}  // namespace

void VncEncryptChallenge(const std::string& password, const uint8_t challenge[16], uint8_t response[16]) {
    uint8_t raw[8] = {};
    std::memcpy(raw, password.data(), password.size() < 8 ? password.size() : 8);
    des_ctx ctx;
    KeyFrom(raw, &ctx);
    des_encrypt(&ctx, 16, response, challenge);
}

bool VncPasswordFromFileBytes(const uint8_t* bytes, size_t length, std::string* password) {
    if (bytes == nullptr || length < 8 || password == nullptr) return false;
    des_ctx ctx;
    KeyFrom(kFileKey, &ctx);
    uint8_t plain[8];
    des_decrypt(&ctx, 8, plain, bytes);
    size_t n = 0;
    while (n < 8 && plain[n] != 0) ++n;
    password->assign(reinterpret_cast<const char*>(plain), n);
    return true;
}

bool RandomBytes(uint8_t* out, size_t length) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = getrandom(out + got, length - got, 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace orv::platform::net
