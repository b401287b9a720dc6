/*
 * Packs bytes with zlib and unpacks them under a size limit, and turns bytes into URL-safe text
 * and back. The two pairs are independent and keep no state between calls; where both are applied,
 * the text must be decoded before the bytes are inflated. Failure shows as an empty string from
 * deflateBytes, as a status from inflateBytes and as false from base64UrlDecode, and the last two
 * then leave their output empty.
 */
#include "engine/base/compress.h"

#include <zlib.h>

#include <array>

namespace eng {

std::string deflateBytes(std::string_view bytes) {
    // The worst-case size, so that one compress2 call has room to finish; the call then sets size
    // to the real length, which the resize below needs. An empty result can only mean failure,
    // since even empty input packs to a header and a check.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

InflateStatus inflateBytes(std::string_view packed, size_t limit, std::string& out) {
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return InflateStatus::Corrupt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    std::array<char, 16384> chunk;
    // Stands unless the loop finds otherwise: the last break leaves it as it is when the input
    // runs out before the stream's end.
    InflateStatus status = InflateStatus::Truncated;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        const int r = inflate(&z, Z_NO_FLUSH);
        const size_t made = chunk.size() - z.avail_out;
        // Tested before the append, so out never outgrows the limit; the excess is at most the one
        // chunk already unpacked.
        if (out.size() + made > limit) {
            status = InflateStatus::TooLarge;
            break;
        }
        out.append(chunk.data(), made);
        if (r == Z_STREAM_END) {
            // Bytes after the stream are no part of it: a link that carries
            // more than it should was changed.
            status = z.avail_in == 0 ? InflateStatus::Ok : InflateStatus::Corrupt;
            break;
        }
        if (r == Z_DATA_ERROR || r == Z_NEED_DICT || r == Z_MEM_ERROR || r == Z_STREAM_ERROR) {
            status = InflateStatus::Corrupt;
            break;
        }
        // Z_BUF_ERROR with no input left: the stream stops short.
        if (r == Z_BUF_ERROR || (z.avail_in == 0 && made == 0)) break;
    }
    // The loop leaves by break and not by return, so that zlib's own memory is freed here on every
    // outcome.
    inflateEnd(&z);
    if (status != InflateStatus::Ok) out.clear();
    return status;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}
}  // namespace

std::string base64UrlEncode(std::string_view bytes) {
    std::string out;
    // Rounded up to whole groups of four: 4 bytes reserve 8 characters and use 6, as no padding is
    // written.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out += kAlphabet[(v >> (6 * k)) & 63];
    }
    // One byte left over gives two characters and two bytes give three, the missing low bits being
    // zero.
    const size_t left = bytes.size() - i;
    if (left == 1) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
    } else if (left == 2) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

bool base64UrlDecode(std::string_view text, std::string& out) {
    out.clear();
    // A single character past the groups of four holds 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return false;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = valueOf(c);
        if (v < 0) {
            out.clear();
            return false;
        }
        // Old bits are never cleared: they shift off the top, and the mask below picks the byte.
        // "TW" is 19 and 22, so acc is 1238 with 12 bits; shifted right by 4 that is 77, 'M', and
        // 4 bits wait for the next character.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return true;
}

}  // namespace eng
