/*
 * Packs a tooltip into the first kTipSize bytes of szTip and reads it back.
 */
#include "switcher/win32/notify_icon.h"

#include <algorithm>
#include <iterator>

namespace switcher::win32 {

void setTipText(NOTIFYICONDATAA& record, std::string_view text) {
    // One byte is kept for the NUL: a text of 70 bytes is cut to 63, with the NUL at index 63.
    const std::size_t length = std::min(text.size(), kTipSize - 1);
    char* const tip = std::begin(record.szTip);
    std::fill_n(tip, kTipSize, ' ');
    *std::copy_n(text.begin(), length, tip) = '\0';
}

std::string tipText(const NOTIFYICONDATAA& record) {
    const std::string_view tip(std::begin(record.szTip), kTipSize);
    return std::string(tip.substr(0, tip.find('\0')));
}

}  // namespace switcher::win32
