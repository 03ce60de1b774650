#pragma once

#include <string>

namespace ui {

// A modal message box: the text, no icon, one OK button, titled with the program's title.
// show() returns once the player has dismissed it. Tests use a stand-in that records the text.
class MessageBox {
  public:
    virtual ~MessageBox() = default;
    virtual void show(const std::string& text) = 0;
};

}  // namespace ui
