// Bytes packed small and back, in zlib's format (RFC 1950: deflate with a
// header and an Adler-32 check), the same on every backend: the desktop
// links Debian's zlib, the page builds it from Debian's source. A shared
// level travels in a link this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// The bytes, packed at the best compression.
std::string deflateBytes(std::string_view bytes);

enum class InflateStatus {
    Ok,
    Truncated,  // the packed bytes end before their stream does
    Corrupt,    // not a zlib stream, or its check does not match what it holds
    TooLarge,   // it holds more than the limit
};

// Unpacks `packed` into `out`, never beyond `limit` bytes; anything but Ok
// leaves `out` empty.
InflateStatus inflateBytes(std::string_view packed, size_t limit, std::string& out);

// URL-safe base64 (RFC 4648 section 5: '-' and '_', no padding), which a URL's
// fragment carries as it is.
std::string base64UrlEncode(std::string_view bytes);
// False on a character outside that alphabet or a length no encoding has.
bool base64UrlDecode(std::string_view text, std::string& out);

}  // namespace eng
