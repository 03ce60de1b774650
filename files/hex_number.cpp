/*
 * Turns 64-bit numbers into hexadecimal text and back, the decoder taking only digits the encoder
 * can produce.
 */
#include "files/hex_number.h"

#include <array>
#include <charconv>

namespace files::hex_number {

std::string encode(std::uint64_t value, std::size_t width) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    std::string text(digits.data(), end);
    if (text.size() < width) {
        // With value 42 and width 4, "2a" becomes "002a"; text already longer than `width` is not
        // cut.
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

std::optional<std::uint64_t> decode(std::string_view digits) {
    // Sixteen digits of 4 bits fill 64 bits exactly, so the multiplication below cannot overflow.
    if (digits.empty() || digits.size() > 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a') + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace files::hex_number
