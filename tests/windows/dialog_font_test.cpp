// Every text a window shows fits its control in the dialog font, at the control's place in the
// layout tables: a label's text, drawn as a STATIC control draws it (wrapped at words within
// the label, clipped to it and to the window's client area), loses no pixel; a command button
// holds its caption with room for its edges. Under Wine this depends on the fonts there: with
// none of Windows' fonts, "MS Shell Dlg" is drawn in the desktop's sans-serif face, Liberation
// Sans (Arial's widths, fonts-liberation), which is as wide as the layout needs; DejaVu Sans,
// the face without it, is wider, and labels such as "Copying:" are cut off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "files/testing/case_name.h"
#include "installer/core/form_layout.h"
#include "switcher/core/form_layout.h"
#include "ui/win32/win32_ui.h"

namespace {

using files::test_support::PrintTo;

enum class Kind { Label, Button };

struct TextCase {
    const char* name;
    Kind kind;
    const char* text;
    ui::TwipsPlace place;
    ui::TwipsArea client;  // a control reaching past the client area shows only its part
};

namespace form1 = switcher::layout::form1;
namespace form2 = switcher::layout::form2;
namespace fpath = installer::layout::fpath;
namespace fbrowse = installer::layout::fbrowse;
namespace fcopy = installer::layout::fcopy;
namespace ffinish = installer::layout::ffinish;

constexpr std::array kTextCases = {
    TextCase{"Form1Pure", Kind::Label, "Pure", form1::kLabel3, form1::kClient},
    TextCase{"Form1Torvane", Kind::Label, "Torvane", form1::kLabel4, form1::kClient},
    TextCase{"Form1Rtr", Kind::Label, "RTR", form1::kLabel1, form1::kClient},
    TextCase{"Form1Sw", Kind::Label, "SW", form1::kLabel2, form1::kClient},
    TextCase{"Form2Prompt", Kind::Label, "Please choose your directory", form2::kLabel1,
             form2::kClient},
    TextCase{"Form2Ok", Kind::Button, "Ok", form2::kCommand1, form2::kClient},
    TextCase{"Form2Cancel", Kind::Button, "Cancel", form2::kCommand2, form2::kClient},
    TextCase{"FpathPrompt", Kind::Label, "Please Choose your Battlefield Directory.",
             fpath::kLabel1, fpath::kClient},
    TextCase{"FpathBrowse", Kind::Button, "Browse", fpath::kCommand3, fpath::kClient},
    TextCase{"FpathOk", Kind::Button, "OK", fpath::kCommand1, fpath::kClient},
    TextCase{"FpathCancel", Kind::Button, "Cancel", fpath::kCommand2, fpath::kClient},
    TextCase{"FbrowseOk", Kind::Button, "Ok", fbrowse::kCommand1, fbrowse::kClient},
    TextCase{"FbrowseCancel", Kind::Button, "Cancel", fbrowse::kCommand2, fbrowse::kClient},
    TextCase{"FcopyWaiting", Kind::Label, "Please Wait coping files...", fcopy::kLabel1,
             fcopy::kClient},
    TextCase{"FcopyPrompt", Kind::Label, "Press Copy to continue.", fcopy::kLabel1, fcopy::kClient},
    TextCase{"FcopyCopying", Kind::Label, "Copying:", fcopy::kLabel2, fcopy::kClient},
    TextCase{"FcopyLongestFileName", Kind::Label, "settings.ini", fcopy::kLabel3, fcopy::kClient},
    TextCase{"FcopyCopy", Kind::Button, "Copy", fcopy::kCommand1, fcopy::kClient},
    TextCase{"FcopyCancel", Kind::Button, "Cancel", fcopy::kCommand2, fcopy::kClient},
    TextCase{"FfinishThanks", Kind::Label, "Thank you for using Torvane Switcher by Ostravik.",
             ffinish::kLabel1, ffinish::kClient},
    TextCase{"FfinishWhere", Kind::Label,
             "You will find the \"Kordex.exe\" in your BattleField Mods directory.",
             ffinish::kLabel2, ffinish::kClient},
    TextCase{"FfinishFinish", Kind::Button, "Finish", ffinish::kCommand1, ffinish::kClient},
};

class TextInDialogFont : public ::testing::TestWithParam<TextCase> {
  protected:
    TextInDialogFont() {
        m_dc = CreateCompatibleDC(nullptr);
        m_oldFont = SelectObject(m_dc, ui::win32::dialogFont());
    }
    ~TextInDialogFont() override {
        SelectObject(m_dc, m_oldFont);
        DeleteDC(m_dc);
    }
    TextInDialogFont(const TextInDialogFont&) = delete;
    TextInDialogFont& operator=(const TextInDialogFont&) = delete;

    HDC m_dc = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

// The dark pixels of `text` drawn as a STATIC control draws it (wrapped at words within the
// control's own width, clipped to it), in a white bitmap; when `shownWidth` is smaller, only
// that much of the control shows.
int inkOf(HDC dc, const std::string& text, int width, int height, int shownWidth, bool clip) {
    const int bitmapWidth = width + 64;
    const int bitmapHeight = height + 64;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = bitmapWidth;
    info.bmiHeader.biHeight = -bitmapHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return -1;
    }
    const HGDIOBJ old = SelectObject(dc, bitmap);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    std::fill(pixels, pixels + bitmapWidth * bitmapHeight, 0x00FFFFFFU);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    HRGN shown = CreateRectRgn(0, 0, std::min(width, shownWidth), height);
    if (clip) {
        SelectClipRgn(dc, shown);
    }
    RECT rect{0, 0, width, height};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_WORDBREAK | DT_EXPANDTABS | DT_LEFT | (clip ? 0U : DT_NOCLIP));
    SelectClipRgn(dc, nullptr);
    DeleteObject(shown);
    GdiFlush();
    const int ink =
        static_cast<int>(std::count_if(pixels, pixels + bitmapWidth * bitmapHeight,
                                       [](std::uint32_t p) { return (p & 0xFFU) < 0x80U; }));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    return ink;
}

TEST_P(TextInDialogFont, ShowsWholeInItsControl) {
    const TextCase& c = GetParam();
    ASSERT_NE(m_dc, nullptr);
    const RECT place = ui::win32::pixelRect(c.place);
    const int width = static_cast<int>(place.right - place.left);
    const int height = static_cast<int>(place.bottom - place.top);
    const int shownWidth =
        std::min(static_cast<int>(place.right), ui::win32::twipsToPixels(c.client.width)) -
        static_cast<int>(place.left);
    const std::string text = c.text;
    if (c.kind == Kind::Button) {
        SIZE extent{};
        ASSERT_TRUE(
            GetTextExtentPoint32A(m_dc, text.c_str(), static_cast<int>(text.size()), &extent));
        // A push button's edge and focus rectangle take about three pixels on each side.
        EXPECT_LE(extent.cx + 6, shownWidth) << "\"" << text << "\" in a button";
        EXPECT_LE(extent.cy + 4, height) << "\"" << text << "\" in a button";
        return;
    }
    const int whole = inkOf(m_dc, text, width, height + 64, width, false);
    const int shown = inkOf(m_dc, text, width, height, shownWidth, true);
    ASSERT_GT(whole, 0) << "\"" << text << "\" drew nothing";
    EXPECT_EQ(shown, whole) << "\"" << text << "\" is cut off: " << whole - shown << " of its "
                            << whole << " pixels do not show";
}

INSTANTIATE_TEST_SUITE_P(Windows, TextInDialogFont, ::testing::ValuesIn(kTextCases),
                         files::test_support::CaseName());

}  // namespace
