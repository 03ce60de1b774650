#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "ui/core/twips_layout.h"
#include "ui/qt/button_keys.h"
#include "ui/qt/twips.h"

namespace installer::controls {

// The controls of the wizard's windows, placed in twips from the window's client area and
// named after the window's form controls.

inline void place(QWidget* control, const char* name, const ui::TwipsPlace& where) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(ui::qt::twipsRect(where));
}

// A label whose text starts at its top left corner and wraps at words.
inline QLabel* label(QWidget* window, const char* name, const ui::TwipsPlace& where,
                     const QString& text) {
    auto* control = new QLabel(text, window);
    place(control, name, where);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    control->setWordWrap(true);
    return control;
}

// A command button; none is the default button, so Return presses only the focused one.
inline QPushButton* button(QWidget* window, const char* name, const ui::TwipsPlace& where,
                           const QString& text) {
    auto* control = new QPushButton(text, window);
    place(control, name, where);
    control->setAutoDefault(false);
    control->setDefault(false);
    ui::qt::pressOnReturn(control);
    return control;
}

inline QLineEdit* textBox(QWidget* window, const char* name, const ui::TwipsPlace& where,
                          const QString& text) {
    auto* control = new QLineEdit(text, window);
    place(control, name, where);
    return control;
}

// The program's icon, shared with the switcher.
inline constexpr const char* kIconResource = ":/kordex.ico";

}  // namespace installer::controls
