#pragma once

#include <QApplication>
#include <QFont>
#include <QRect>
#include <QSize>

#include "ui/core/twips_layout.h"

namespace ui::qt {

// Window geometry is given in twips, 15 to the pixel at 96 dots per inch. Qt's high-DPI
// scaling takes the pixels from there to the screen.
inline constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

inline QSize twipsSize(int width, int height) {
    return {twipsToPixels(width), twipsToPixels(height)};
}

// A row of a window's layout table (switcher/core/form_layout.h, installer/core/form_layout.h).
inline QRect twipsRect(const TwipsPlace& place) {
    return twipsRect(place.left, place.top, place.width, place.height);
}

inline QSize twipsSize(const TwipsArea& area) {
    return twipsSize(area.width, area.height);
}

// The windows' twips geometry was laid out for captions in an 8-point sans-serif font of the
// classic Windows width; with the desktop's usual 9 or 10 points of a wider face, labels such
// as "Copying:" would be cut off. Liberation Sans (Debian's fonts-liberation, a scalable face
// with Arial's metrics) at 7.5 points is as wide as Microsoft Sans Serif at 8. Call once at
// start-up.
inline void useFontForTwipsLayout() {
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), font.family()});
    font.setPointSizeF(7.5);
    QApplication::setFont(font);
}

}  // namespace ui::qt
