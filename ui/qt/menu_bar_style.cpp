#include "ui/qt/menu_bar_style.h"

#include <QApplication>

namespace ui::qt {

QIcon MenuBarStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (standardIcon == SP_ToolBarHorizontalExtensionButton ||
        standardIcon == SP_ToolBarVerticalExtensionButton) {
        return {};
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

// The leak checker does not know that the application owns its style.
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
void useMenuBarStyle() {
    QApplication::setStyle(new MenuBarStyle(QApplication::style()->name()));
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

}  // namespace ui::qt
