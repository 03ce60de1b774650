#include "ui/qt/dir_list_box.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "files/native_text.h"
#include "files/program_path.h"
#include "ui/qt/folder_path.h"
#include "ui/qt/program_text.h"

namespace ui::qt {
namespace {

namespace fs = std::filesystem;

// `folder` (the working folder when empty) as a clean absolute path.
fs::path cleanFolder(const std::string& folder) {
    std::error_code error;
    return cleanAbsolute(folder.empty() ? fs::current_path(error) : files::nativePathOf(folder));
}

// Why a folder could not be read, in the player's words.
std::string reasonFor(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "permission denied";
    }
    if (error == std::errc::no_such_file_or_directory) {
        return "there is no such folder";
    }
    if (error == std::errc::not_a_directory) {
        return "it is not a folder";
    }
#ifdef ENOMEDIUM
    if (error.value() == ENOMEDIUM && error.category() == std::generic_category()) {
        return "the drive is not ready";
    }
#endif
    std::string reason = error.message();
    if (!reason.empty()) {
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    return reason;
}

}  // namespace

// The subfolders of a folder, in the order they are listed: each name's bytes and its text
// for the screen.
struct DirListBox::Subfolders {
    std::vector<std::string> names;
    QStringList shown;
};

namespace {

// Whether `name` is plain ASCII, as most folder names are.
bool isAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The key a subfolder is sorted on: its shown name folded to one case, as UTF-8. ASCII names
// (most of them) are folded byte by byte, the others through Qt's case folding; byte order of
// UTF-8 is the order of the characters.
std::string sortKeyOf(const std::string& name, const QString& shown) {
    if (isAscii(name)) {
        std::string key = name;
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return key;
    }
    const QByteArray folded = shown.toCaseFolded().toUtf8();
    return {folded.constData(), static_cast<std::size_t>(folded.size())};
}

// Calls `found(name)` with the name's bytes for every subfolder of `folder` (following links,
// so a link to a folder counts as the folder and a broken one does not), or returns why the
// folder cannot be read.
template <typename Found>
std::error_code forEachSubfolder(const fs::path& folder, Found found) {
    // The system's own listing: its entry types spare a stat for all but links and the few
    // file systems that give none.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return {errno, std::generic_category()};
    }
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        const int failure = errno;
        ::close(descriptor);
        return {failure, std::generic_category()};
    }
    std::error_code error;
    for (;;) {
        errno = 0;
        // Not thread safe only for one listing read by several threads; this one is ours.
        const dirent* entry = ::readdir(listing);  // NOLINT(concurrency-mt-unsafe)
        if (entry == nullptr) {
            if (errno != 0) {
                error.assign(errno, std::generic_category());
            }
            break;
        }
        const char* const entryName = std::data(entry->d_name);
        const std::string_view name(entryName);
        if (name == "." || name == "..") {
            continue;
        }
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(descriptor, entryName, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
        if (isFolder) {
            found(std::string(name));
        }
    }
    ::closedir(listing);
    return error;
}

// The subfolders of `folder`, sorted without regard to case as they are shown, or the reason
// it cannot be read. Hidden (dot) folders are listed too: a game installed under Wine lives in
// ~/.wine/drive_c, and the player has to be able to get there.
bool readSubfolders(const fs::path& folder, DirListBox::Subfolders* subfolders,
                    std::string* reason) {
    std::vector<std::string> names;
    std::vector<QString> shown;
    std::vector<std::pair<std::string, std::size_t>> order;  // the sort key, index
    const std::error_code error = forEachSubfolder(folder, [&](std::string name) {
        shown.push_back(isAscii(name)
                            ? QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))
                            : fromProgramText(name));
        order.emplace_back(sortKeyOf(name, shown.back()), order.size());
        names.push_back(std::move(name));
    });
    if (error) {
        *reason = reasonFor(error);
        return false;
    }
    // Sorting on keys folded once keeps 100,000 folders quick; equal keys fall back to the
    // names' bytes so the order never depends on the order the system lists them in.
    std::sort(order.begin(), order.end(), [&names](const auto& a, const auto& b) {
        const int byKey = a.first.compare(b.first);
        return byKey != 0 ? byKey < 0 : names[a.second] < names[b.second];
    });
    subfolders->names.clear();
    subfolders->names.reserve(order.size());
    subfolders->shown.clear();
    subfolders->shown.reserve(static_cast<qsizetype>(order.size()));
    for (const auto& entry : order) {
        subfolders->names.push_back(std::move(names[entry.second]));
        subfolders->shown.append(std::move(shown[entry.second]));
    }
    return true;
}

// The folder and its ancestors, the root first.
std::vector<fs::path> ancestorsOf(const fs::path& folder) {
    std::vector<fs::path> chain{folder};
    while (chain.back().has_relative_path()) {
        chain.push_back(chain.back().parent_path());
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// A single click only selects an entry, whatever the desktop's setting; double click and
// Enter activate it.
class DoubleClickStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

// Draws each entry indented by its level, with an open or closed folder in front, and its text
// elided in the middle where the list is too narrow for it. The level and the look follow from
// the row alone, so filling the list sets no data on the items.
class FolderDelegate final : public QStyledItemDelegate {
  public:
    explicit FolderDelegate(DirListBox* list)
        : QStyledItemDelegate(list),
          m_list(list),
          m_open(list->style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, list)),
          m_closed(list->style()->standardIcon(QStyle::SP_DirClosedIcon, nullptr, list)) {}

    // No wider than the list: an entry never makes the list scroll sideways.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width() + indent(index), m_list->viewport()->width()));
        return size;
    }

    bool isElided(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        option.initFrom(m_list);
        option.rect = m_list->visualRect(index);
        option.rect.setLeft(0);
        option.rect.setRight(m_list->viewport()->width() - 1);
        initStyleOption(&option, index);
        const QWidget* widget = m_list;
        QStyle* style = widget->style();
        const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return option.fontMetrics.horizontalAdvance(option.text) > textArea.width() - 2 * margin;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const QString tip = m_list->entryToolTip(index.row());
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        }
        return true;
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = m_list->isOpenEntry(index.row()) ? m_open : m_closed;
        option->decorationSize = m_list->iconSize();
        option->textElideMode = Qt::ElideMiddle;
        option->rect.setLeft(option->rect.left() + indent(index));
    }

  private:
    int indent(const QModelIndex& index) const { return m_list->entryIndent(index.row()); }

    DirListBox* m_list;
    QIcon m_open;
    QIcon m_closed;
};

DirListBox::DirListBox(QWidget* parent)
    : QListWidget(parent), m_delegate(new FolderDelegate(this)) {
    auto* style = new DoubleClickStyle(QApplication::style()->name());
    style->setParent(this);
    setStyle(style);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(m_delegate);
    connect(this, &QListWidget::itemActivated, this, &DirListBox::activate);

    const fs::path start = cleanFolder(std::string());
    Subfolders subfolders;
    std::string reason;
    // A working directory that cannot be read still is where the list stands.
    readSubfolders(start, &subfolders, &reason);
    fill(start, std::move(subfolders));
}

std::string DirListBox::path() const {
    return m_ancestors.empty() ? std::string() : files::programTextOf(m_ancestors.back());
}

bool DirListBox::setPath(const std::string& folder, std::string* error) {
    const fs::path target = cleanFolder(folder);
    Subfolders subfolders;
    std::string reason;
    if (!readSubfolders(target, &subfolders, &reason)) {
        if (error != nullptr) {
            *error =
                "Can't open the folder \"" + files::programTextOf(target) + "\": " + reason + ".";
        }
        return false;
    }
    const bool changed = m_ancestors.empty() || m_ancestors.back() != target;
    fill(target, std::move(subfolders));
    if (changed) {
        emit pathChanged();
    }
    return true;
}

std::string DirListBox::entryPath(int row) const {
    if (row < 0 || row >= count()) {
        return {};
    }
    const auto at = static_cast<std::size_t>(row);
    if (at < m_ancestors.size()) {
        return files::programTextOf(m_ancestors[at]);
    }
    return files::programTextOf(m_ancestors.back() /
                                files::nativePathOf(m_subfolders[at - m_ancestors.size()]));
}

int DirListBox::entryLevel(int row) const {
    return std::min(row, static_cast<int>(m_ancestors.size()));
}

int DirListBox::entryIndent(int row) const {
    const int deepest = static_cast<int>(m_ancestors.size());  // the subfolders' level
    const int shift = std::max(0, deepest - kIndentedLevels);
    return std::max(0, entryLevel(row) - shift) * (iconSize().width() / 2);
}

bool DirListBox::isEntryElided(int row) const {
    return row >= 0 && row < count() && m_delegate->isElided(model()->index(row, 0));
}

QString DirListBox::entryToolTip(int row) const {
    return isEntryElided(row) ? item(row)->text() : QString();
}

void DirListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // The entries' width follows the list's.
    doItemsLayout();
    scrollToCurrentFolder();
}

void DirListBox::scrollToCurrentFolder() {
    if (count() == 0) {
        return;
    }
    scrollToItem(item(count() - 1));
    scrollToItem(item(currentFolderRow()));
}

void DirListBox::fill(const fs::path& folder, Subfolders subfolders) {
    m_ancestors = ancestorsOf(folder);
    m_subfolders = std::move(subfolders.names);

    QStringList texts;
    texts.reserve(static_cast<qsizetype>(m_ancestors.size()) + subfolders.shown.size());
    for (const fs::path& ancestor : m_ancestors) {
        const fs::path name = ancestor.filename();
        texts.append(fromProgramText(files::programTextOf(name.empty() ? ancestor : name)));
    }
    texts.append(std::move(subfolders.shown));

    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    clear();
    // One insertion for all rows; the delegate draws the levels and icons.
    addItems(texts);
    setCurrentRow(currentFolderRow());
    setUpdatesEnabled(updates);
    scrollToCurrentFolder();
}

void DirListBox::activate(QListWidgetItem* activated) {
    const std::string target = entryPath(row(activated));
    if (target.empty()) {
        return;
    }
    std::string message;
    if (!setPath(target, &message)) {
        emit pathRejected(message);
    }
}

}  // namespace ui::qt
