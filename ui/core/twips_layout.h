#pragma once

namespace ui {

// Where a control sits in its window's client area, in twips (1/1440 inch, 15 to the pixel at
// 96 dots per inch): the layout tables of the windows, which the Qt and the Win32 views both
// place their controls by.
struct TwipsPlace {
    int left;
    int top;
    int width;
    int height;
};

// A window's starting client area, in twips.
struct TwipsArea {
    int width;
    int height;
};

}  // namespace ui
