#pragma once

#include "ui/core/twips_layout.h"

// The switcher's windows as laid out in twips, each control named by its form name. The Qt
// views (switcher/qt) and the Win32 views (switcher/win32) place their controls by these
// tables.
namespace switcher::layout {

// form1, "TK": two option buttons and two check boxes, each only as wide as its glyph, with the
// labels that name them.
namespace form1 {
inline constexpr ui::TwipsArea kClient{1770, 585};
inline constexpr ui::TwipsPlace kOption1{0, 0, 255, 255};
inline constexpr ui::TwipsPlace kLabel3{240, 0, 615, 255};  // "Pure"
inline constexpr ui::TwipsPlace kOption2{0, 240, 255, 195};
inline constexpr ui::TwipsPlace kLabel4{240, 240, 735, 255};  // "Torvane"
inline constexpr ui::TwipsPlace kCheck1{1080, 0, 255, 255};
inline constexpr ui::TwipsPlace kLabel1{1320, 0, 615, 255};  // "RTR"
inline constexpr ui::TwipsPlace kCheck3{1080, 240, 255, 195};
inline constexpr ui::TwipsPlace kLabel2{1320, 240, 495, 255};  // "SW"
}  // namespace form1

// Form2, "Choose Directory": the game-folder dialog.
namespace form2 {
inline constexpr ui::TwipsArea kClient{2700, 3390};
inline constexpr ui::TwipsPlace kLabel1{120, 0, 2415, 615};
inline constexpr ui::TwipsPlace kDir1{360, 720, 1935, 1890};
inline constexpr ui::TwipsPlace kDrive1{600, 2640, 1455, 315};
inline constexpr ui::TwipsPlace kCommand1{120, 3000, 975, 375};   // "Ok"
inline constexpr ui::TwipsPlace kCommand2{1320, 3000, 975, 375};  // "Cancel"
}  // namespace form2

}  // namespace switcher::layout
