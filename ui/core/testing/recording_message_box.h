#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/core/message_box.h"

namespace ui::test_support {

// Stands in for the modal message box: records each text and "dismisses" it at once.
class RecordingMessageBox final : public MessageBox {
  public:
    void show(const std::string& text) override { m_texts.push_back(text); }

    const std::vector<std::string>& texts() const { return m_texts; }
    // The texts so far, then forgets them.
    std::vector<std::string> take() { return std::exchange(m_texts, {}); }

  private:
    std::vector<std::string> m_texts;
};

}  // namespace ui::test_support
