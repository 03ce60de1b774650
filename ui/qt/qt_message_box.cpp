#include "ui/qt/qt_message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "ui/qt/button_keys.h"
#include "ui/qt/program_text.h"
#include "ui/qt/window_place.h"

namespace ui::qt {

void QtMessageBox::show(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, fromProgramText(text), QMessageBox::Ok, m_parent);
    // The programs' messages are plain text; a "<" in a path must not start a tag.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    ui::qt::placeLikeNewWindows(box);
    for (QAbstractButton* button : box.buttons()) {
        pressOnReturn(button);
    }
    box.exec();
}

}  // namespace ui::qt
