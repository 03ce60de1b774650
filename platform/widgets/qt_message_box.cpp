#include "platform/widgets/qt_message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "platform/widgets/button_keys.h"
#include "platform/widgets/program_text.h"
#include "platform/widgets/window_place.h"

namespace platform {

void QtMessageBox::show(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, fromProgramText(text), QMessageBox::Ok, m_parent);
    // The programs' messages are plain text; a "<" in a path must not start a tag.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    platform::placeLikeNewWindows(box);
    for (QAbstractButton* button : box.buttons()) {
        pressOnReturn(button);
    }
    box.exec();
}

}  // namespace platform
