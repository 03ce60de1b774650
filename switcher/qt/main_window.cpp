#include "switcher/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "switcher/core/form_layout.h"
#include "switcher/qt/game_folder_dialog.h"
#include "ui/core/message_box.h"
#include "ui/qt/taskbar_button.h"
#include "ui/qt/twips.h"
#include "ui/qt/window_place.h"

namespace switcher::qt {

using ui::qt::twipsRect;

namespace {

template <typename Control>
Control* place(Control* control, const char* name, QRect geometry) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

QAction* named(QAction* action, const char* name) {
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The style of the option buttons and check boxes: the desktop's, with the glyph no taller than
// the control, so that Option2 and Check3 (13 pixels high) show it whole.
class GlyphFitStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        const bool glyph = metric == PM_IndicatorWidth || metric == PM_IndicatorHeight ||
                           metric == PM_ExclusiveIndicatorWidth ||
                           metric == PM_ExclusiveIndicatorHeight;
        return glyph && widget != nullptr ? std::min(size, widget->height()) : size;
    }
};

// Sets a control from code without reporting it as the player's click.
template <typename Control>
void setQuietly(Control* control, bool checked) {
    const QSignalBlocker quiet(control);
    control->setChecked(checked);
}

}  // namespace

MainWindow::MainWindow(ui::MessageBox& messages)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint),
      m_messages(messages) {
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(QStringLiteral("TK"));
    setWindowIcon(QIcon(QStringLiteral(":/kordex.ico")));
    // Restored from the tray, the window comes back where it was.
    ui::qt::placeLikeNewWindows(*this);

    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The option buttons and check boxes are only as wide as their glyphs; the labels name them.
    namespace form1 = layout::form1;
    m_pureOption = place(new QRadioButton(client), "Option1", twipsRect(form1::kOption1));
    place(new QLabel(QStringLiteral("Pure"), client), "Label3", twipsRect(form1::kLabel3));
    m_unpureOption = place(new QRadioButton(client), "Option2", twipsRect(form1::kOption2));
    place(new QLabel(QStringLiteral("Torvane"), client), "Label4", twipsRect(form1::kLabel4));
    m_rtrBox = place(new QCheckBox(client), "Check1", twipsRect(form1::kCheck1));
    place(new QLabel(QStringLiteral("RTR"), client), "Label1", twipsRect(form1::kLabel1));
    m_swBox = place(new QCheckBox(client), "Check3", twipsRect(form1::kCheck3));
    place(new QLabel(QStringLiteral("SW"), client), "Label2", twipsRect(form1::kLabel2));
    m_unpureOption->setChecked(true);
    auto* glyphs = new GlyphFitStyle(QApplication::style()->name());
    glyphs->setParent(this);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_pureOption, m_unpureOption, m_rtrBox, m_swBox}) {
        control->setStyle(glyphs);
    }

    setTabOrder(m_rtrBox, m_swBox);
    setTabOrder(m_swBox, m_pureOption);
    setTabOrder(m_pureOption, m_unpureOption);
    m_rtrBox->setFocus();

    QAction* setup = named(menuBar()->addAction(QStringLiteral("&Setup")), "msetup");
    // "&systray" is never shown in the menu bar: it is the tray icon's popup menu.
    m_popupMenu = new QMenu(QStringLiteral("&systray"), this);
    m_popupMenu->setObjectName(QStringLiteral("mpopupsys"));
    m_pureCommand = named(m_popupMenu->addAction(QStringLiteral("&pure")), "mpoppure");
    m_unpureCommand = named(m_popupMenu->addAction(QStringLiteral("&Torvane")), "mpopunpure");
    named(m_popupMenu->addSeparator(), "msep");
    QAction* exit = named(m_popupMenu->addAction(QStringLiteral("&exit")), "mpopexit");

    resize(ui::qt::twipsSize(form1::kClient) + QSize(0, menuBar()->sizeHint().height()));

    // The player's clicks: an option button reports being turned on, a check box any change.
    connect(m_pureOption, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_logic->optionChosen(ScriptSet::Pure);
        }
    });
    connect(m_unpureOption, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_logic->optionChosen(ScriptSet::Unpure);
        }
    });
    connect(m_rtrBox, &QCheckBox::toggled, this, [this](bool on) { m_logic->rtrBoxClicked(on); });
    connect(m_swBox, &QCheckBox::toggled, this, [this](bool on) { m_logic->swBoxClicked(on); });
    connect(setup, &QAction::triggered, this, [this] { m_logic->setupChosen(); });
    connect(m_pureCommand, &QAction::triggered, this,
            [this] { m_logic->switchCommandChosen(ScriptSet::Pure); });
    connect(m_unpureCommand, &QAction::triggered, this,
            [this] { m_logic->switchCommandChosen(ScriptSet::Unpure); });
    connect(exit, &QAction::triggered, this, [this] { m_logic->exitChosen(); });
}

MainWindow::~MainWindow() {
    delete m_gameFolderDialog;
}

void MainWindow::showMessage(const std::string& text) {
    m_messages.show(text);
}

void MainWindow::showScriptSet(ScriptSet set) {
    const bool pure = set == ScriptSet::Pure;
    m_pureCommand->setVisible(!pure);
    m_unpureCommand->setVisible(pure);
    setQuietly(pure ? m_pureOption : m_unpureOption, true);
}

void MainWindow::showNoScriptSet() {
    m_pureCommand->setVisible(true);
    m_unpureCommand->setVisible(true);
    // Option buttons of one group cannot both be turned off while they exclude each other.
    for (QRadioButton* option : {m_pureOption, m_unpureOption}) {
        const QSignalBlocker quiet(option);
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

void MainWindow::setRtrBox(bool checked) {
    setQuietly(m_rtrBox, checked);
}

void MainWindow::setSwBox(bool checked) {
    setQuietly(m_swBox, checked);
}

void MainWindow::openGameFolderDialog(bool modal) {
    if (m_gameFolderDialog == nullptr) {
        m_gameFolderDialog = new GameFolderDialog(m_logic->switcher(), m_messages);
    }
    if (modal) {
        m_gameFolderDialog->exec();
    } else {
        m_gameFolderDialog->show();
        m_gameFolderDialog->raise();
        m_gameFolderDialog->activateWindow();
    }
}

void MainWindow::showWindow(bool taskbarButton) {
    m_taskbarButton = taskbarButton;
    ui::qt::setTaskbarButton(this, m_taskbarButton);
    show();
    repaint();
}

void MainWindow::showTaskbarButton() {
    m_taskbarButton = true;
    ui::qt::setTaskbarButton(this, true);
    show();
}

void MainWindow::hideWindow() {
    hide();
}

void MainWindow::bringToFront() {
    raise();
    activateWindow();
}

void MainWindow::restoreWindow() {
    if (!isVisible()) {
        // The window manager forgot the hidden window's state. The window is shown before its
        // minimised state is cleared: on X11 clearing it maps the window at once, before its
        // place is asked for, and the window manager would place it anew.
        ui::qt::setTaskbarButton(this, m_taskbarButton);
        show();
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    bringToFront();
    show();
}

void MainWindow::openPopupMenu() {
    bringToFront();
    m_popupMenu->popup(QCursor::pos());
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_logic != nullptr) {
        m_logic->minimised();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (m_logic != nullptr) {
        m_logic->closeAsked();
    }
}

}  // namespace switcher::qt
