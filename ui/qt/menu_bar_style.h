#pragma once

#include <QProxyStyle>

namespace ui::qt {

// The application's style, but without the icon of the button a menu bar shows when its menus
// do not fit. Qt's styles draw that icon from PNG files, and reading the first of them makes Qt
// load every image format plugin it has (GIF, JPEG, ...) to ask whether it reads PNG: a few
// milliseconds and half a megabyte at every start, for a button the programs' one-menu bars
// never show.
class MenuBarStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;
};

// Makes MenuBarStyle, over the desktop's style, the style of the whole application.
void useMenuBarStyle();

}  // namespace ui::qt
