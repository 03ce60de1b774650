#pragma once

#include "ui/core/twips_layout.h"

// The wizard's four windows as laid out in twips, each control named by its form name. The Qt
// views (installer/qt) and the Win32 views (installer/win32) place their controls by these
// tables.
namespace installer::layout {

// Fpath, "Form1": the game folder.
namespace fpath {
inline constexpr ui::TwipsArea kClient{6030, 1965};
inline constexpr ui::TwipsPlace kLabel1{240, 120, 3375, 255};
inline constexpr ui::TwipsPlace kText1{120, 600, 5535, 285};
inline constexpr ui::TwipsPlace kCommand3{120, 1080, 1095, 375};  // "Browse"
inline constexpr ui::TwipsPlace kCommand1{3840, 1560, 975, 375};  // "OK"
inline constexpr ui::TwipsPlace kCommand2{4920, 1560, 975, 375};  // "Cancel"
}  // namespace fpath

// Fbrowse, "Browse": the folder browser.
namespace fbrowse {
inline constexpr ui::TwipsArea kClient{2430, 3495};
inline constexpr ui::TwipsPlace kLabel1{240, 240, 2055, 615};
inline constexpr ui::TwipsPlace kDir1{120, 960, 2175, 1665};
inline constexpr ui::TwipsPlace kDrive1{120, 2640, 2175, 315};
inline constexpr ui::TwipsPlace kCommand1{120, 3000, 855, 495};   // "Ok"
inline constexpr ui::TwipsPlace kCommand2{1200, 3000, 855, 495};  // "Cancel"
}  // namespace fbrowse

// Fcopy, "Copying FIles".
namespace fcopy {
inline constexpr ui::TwipsArea kClient{3360, 1050};
inline constexpr ui::TwipsPlace kLabel1{120, 120, 4455, 255};
inline constexpr ui::TwipsPlace kLabel2{120, 480, 615, 255};  // "Copying:"
inline constexpr ui::TwipsPlace kLabel3{840, 480, 1095, 255};
inline constexpr ui::TwipsPlace kCommand1{1920, 600, 615, 375};  // "Copy"
inline constexpr ui::TwipsPlace kCommand2{2640, 600, 615, 375};  // "Cancel"
}  // namespace fcopy

// Ffinish, "Done".
namespace ffinish {
inline constexpr ui::TwipsArea kClient{4005, 1635};
inline constexpr ui::TwipsPlace kLabel1{240, 120, 3735, 735};
inline constexpr ui::TwipsPlace kLabel2{240, 720, 3855, 735};
inline constexpr ui::TwipsPlace kCommand1{2880, 1080, 1095, 495};  // "Finish"
}  // namespace ffinish

}  // namespace installer::layout
