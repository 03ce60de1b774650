#pragma once

#include <QString>
#include <string>

namespace ui::qt {

// The programs keep text, paths and names as 8-bit strings, byte for byte as the system and
// their files hold them; the widgets show QString. Only what is shown is decoded: a path goes
// back to the program as the bytes it came as, never as a re-encoding of what was shown.

// Text for the screen. Valid text in the system's 8-bit encoding (UTF-8 on Linux, the ANSI
// code page on Windows) is shown as such. On Linux each byte that is not part of valid UTF-8
// is shown as the character it stands for in Windows-1252 (the code page of names made on a
// Windows system: 0xE9 is "é", 0x80 "€"); the five bytes Windows-1252 leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) are shown as "\x81" and so on. Nothing is dropped or replaced by
// U+FFFD, so different names stay different on the screen as far as their bytes allow.
QString fromProgramText(const std::string& text);

// What the player typed, as program text.
std::string toProgramText(const QString& text);

// A text box that was given `original` (shown as fromProgramText(original)) and now holds
// `edited`: the bytes of the parts the player left as they were are kept, and only what was
// typed in between is encoded. An unchanged text gives `original` byte for byte.
std::string programTextFromEdit(const std::string& original, const QString& edited);

}  // namespace ui::qt
