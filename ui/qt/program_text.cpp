#include "ui/qt/program_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ui::qt {
namespace {

// Text decoded for the screen, with where each piece of it came from: `byteAt[i]` is the
// offset in the bytes of the piece that starts at UTF-16 unit i, or kInside for a unit in the
// middle of a piece (the second half of a surrogate pair, the rest of an escape);
// `byteAt[text.size()]` is the bytes' size.
struct DecodedText {
    static constexpr std::size_t kInside = static_cast<std::size_t>(-1);
    QString text;
    std::vector<std::size_t> byteAt;
};

// Windows-1252's characters for the bytes 0x80 to 0x9F; 0 where it assigns none.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length of the valid UTF-8 sequence at `at` (1 to 4), or 0 when the byte there starts
// none: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t validSequenceAt(const std::string& bytes, std::size_t at, char32_t* code) {
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07U;
        least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + i);
        if ((next & 0xC0U) != 0x80U) {
            return 0;
        }
        value = (value << 6U) | (next & 0x3FU);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return length;
}

void appendFallback(std::uint8_t byte, DecodedText* decoded, std::size_t offset) {
    char16_t shown = byte;
    if (byte >= 0x80 && byte <= 0x9F) {
        shown = kWindows1252High.at(byte - 0x80U);
    }
    decoded->byteAt.push_back(offset);
    if (shown != 0) {
        decoded->text.append(QChar(shown));
        return;
    }
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    decoded->text.append(QLatin1String("\\x"));
    decoded->text.append(QLatin1Char(kHex.at(byte >> 4U)));
    decoded->text.append(QLatin1Char(kHex.at(byte & 0x0FU)));
    decoded->byteAt.insert(decoded->byteAt.end(), 3, DecodedText::kInside);
}

DecodedText decode(const std::string& bytes) {
    DecodedText decoded;
    decoded.text.reserve(static_cast<qsizetype>(bytes.size()));
    decoded.byteAt.reserve(bytes.size() + 1);
    std::size_t at = 0;
    while (at < bytes.size()) {
        char32_t code = 0;
        const std::size_t length = validSequenceAt(bytes, at, &code);
        if (length == 0) {
            appendFallback(static_cast<std::uint8_t>(bytes[at]), &decoded, at);
            ++at;
            continue;
        }
        decoded.byteAt.push_back(at);
        if (code >= 0x10000) {
            decoded.text.append(QChar(QChar::highSurrogate(code)));
            decoded.text.append(QChar(QChar::lowSurrogate(code)));
            decoded.byteAt.push_back(DecodedText::kInside);
        } else {
            decoded.text.append(QChar(static_cast<char16_t>(code)));
        }
        at += length;
    }
    decoded.byteAt.push_back(bytes.size());
    return decoded;
}

}  // namespace

QString fromProgramText(const std::string& text) {
    // Most names are valid UTF-8: Qt's decoder takes them whole, as quickly as it can.
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    if (bytes.isValidUtf8()) {
        return QString::fromUtf8(bytes);
    }
    return decode(text).text;
}

std::string toProgramText(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string programTextFromEdit(const std::string& original, const QString& edited) {
    const DecodedText shown = decode(original);
    if (edited == shown.text) {
        return original;
    }
    const auto boundary = [&shown](qsizetype unit) {
        return shown.byteAt[static_cast<std::size_t>(unit)] != DecodedText::kInside;
    };
    const qsizetype shownSize = shown.text.size();
    const qsizetype editedSize = edited.size();
    // The unchanged start and end, each ending at the edge of a piece of the original.
    qsizetype head = 0;
    while (head < shownSize && head < editedSize && shown.text.at(head) == edited.at(head)) {
        ++head;
    }
    while (!boundary(head)) {
        --head;
    }
    qsizetype tail = 0;
    while (tail < shownSize - head && tail < editedSize - head &&
           shown.text.at(shownSize - 1 - tail) == edited.at(editedSize - 1 - tail)) {
        ++tail;
    }
    while (!boundary(shownSize - tail)) {
        --tail;
    }
    const std::size_t headBytes = shown.byteAt[static_cast<std::size_t>(head)];
    const std::size_t tailStart = shown.byteAt[static_cast<std::size_t>(shownSize - tail)];
    return original.substr(0, headBytes) +
           toProgramText(edited.mid(head, editedSize - head - tail)) + original.substr(tailStart);
}

}  // namespace ui::qt
