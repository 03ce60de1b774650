#pragma once

#include <QString>

#include "ui/core/message_box.h"

class QWidget;

namespace ui::qt {

// The real message box: modal, no icon, one OK button, the program's title.
class QtMessageBox final : public MessageBox {
  public:
    explicit QtMessageBox(QString title, QWidget* parent = nullptr)
        : m_title(std::move(title)), m_parent(parent) {}

    void show(const std::string& text) override;

  private:
    QString m_title;
    QWidget* m_parent;
};

}  // namespace ui::qt
