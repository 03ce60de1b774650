#include "platform/widgets/dir_list_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

QString cleanAbsolute(const QString& folder) {
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(folder).absoluteFilePath()));
}

std::filesystem::path toFileSystemPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFileSystemName(const std::filesystem::path& name) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(name.native());
#else
    return QFile::decodeName(name.native().c_str());
#endif
}

// Why a folder could not be read, in the player's words.
QString reasonFor(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return QStringLiteral("permission denied");
    }
    if (error == std::errc::no_such_file_or_directory) {
        return QStringLiteral("there is no such folder");
    }
    if (error == std::errc::not_a_directory) {
        return QStringLiteral("it is not a folder");
    }
#ifdef ENOMEDIUM
    if (error.value() == ENOMEDIUM && error.category() == std::generic_category()) {
        return QStringLiteral("the drive is not ready");
    }
#endif
#ifdef Q_OS_WIN
    constexpr int kErrorNotReady = 21;
    if (error.value() == kErrorNotReady && error.category() == std::system_category()) {
        return QStringLiteral("the drive is not ready");
    }
#endif
    QString reason = QString::fromLocal8Bit(error.message());
    if (!reason.isEmpty()) {
        reason[0] = reason.at(0).toLower();
    }
    return reason;
}

// The names of the subfolders of `folder`, sorted without regard to case, or the reason it
// cannot be read. Hidden (dot) folders are listed too: a game installed under Wine lives in
// ~/.wine/drive_c, and the player has to be able to get there.
bool readSubfolders(const QString& folder, QStringList* names, QString* reason) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(toFileSystemPath(folder), error);
    std::vector<std::pair<QString, QString>> found;  // case-folded key, name
    const fs::directory_iterator end;
    while (!error && entries != end) {
        std::error_code entryError;
        // Follows links, so a link to a folder is listed as the folder; a broken one is not.
        if (entries->is_directory(entryError)) {
            QString name = fromFileSystemName(entries->path().filename());
            QString key = name.toCaseFolded();
            found.emplace_back(std::move(key), std::move(name));
        }
        entries.increment(error);
    }
    if (error) {
        *reason = reasonFor(error);
        return false;
    }
    // Sorting on keys folded once keeps 10,000 folders quick; equal keys fall back to the
    // names so the order never depends on the order the system lists them in.
    std::sort(found.begin(), found.end());
    names->clear();
    names->reserve(static_cast<qsizetype>(found.size()));
    for (auto& entry : found) {
        names->append(std::move(entry.second));
    }
    return true;
}

// The folder and its ancestors, the root first.
QStringList ancestorsOf(const QString& folder) {
    QStringList chain{folder};
    for (;;) {
        const QString parent = QFileInfo(chain.constFirst()).path();
        if (parent == chain.constFirst() || parent.isEmpty() || parent == QLatin1String(".")) {
            break;
        }
        chain.prepend(parent);
    }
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

// Draws each entry indented by its level, with an open or closed folder in front. The level
// and the look follow from the row alone, so filling the list sets no data on the items.
class FolderDelegate final : public QStyledItemDelegate {
  public:
    explicit FolderDelegate(DirListBox* list)
        : QStyledItemDelegate(list),
          m_list(list),
          m_open(list->style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, list)),
          m_closed(list->style()->standardIcon(QStyle::SP_DirClosedIcon, nullptr, list)) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(index);
        return size;
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = m_list->isOpenEntry(index.row()) ? m_open : m_closed;
        option->decorationSize = m_list->iconSize();
        option->rect.setLeft(option->rect.left() + indent(index));
    }

  private:
    int indent(const QModelIndex& index) const { return m_list->entryIndent(index.row()); }

    DirListBox* m_list;
    QIcon m_open;
    QIcon m_closed;
};

}  // namespace

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
    auto* style = new DoubleClickStyle(QApplication::style()->name());
    style->setParent(this);
    setStyle(style);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setItemDelegate(new FolderDelegate(this));
    connect(this, &QListWidget::itemActivated, this, &DirListBox::activate);

    const QString start = cleanAbsolute(QDir::currentPath());
    QStringList subfolders;
    QString reason;
    // A working directory that cannot be read still is where the list stands.
    readSubfolders(start, &subfolders, &reason);
    fill(start, std::move(subfolders));
}

QString DirListBox::path() const {
    return m_ancestors.isEmpty() ? QString() : QDir::toNativeSeparators(m_ancestors.constLast());
}

bool DirListBox::setPath(const QString& folder, QString* error) {
    const QString target = cleanAbsolute(folder);
    QStringList subfolders;
    QString reason;
    if (!readSubfolders(target, &subfolders, &reason)) {
        if (error != nullptr) {
            *error = QStringLiteral("Can't open the folder \"%1\": %2.")
                         .arg(QDir::toNativeSeparators(target), reason);
        }
        return false;
    }
    const bool changed =
        m_ancestors.isEmpty() || m_ancestors.constLast().compare(target, kPathCase) != 0;
    fill(target, std::move(subfolders));
    if (changed) {
        emit pathChanged();
    }
    return true;
}

QString DirListBox::entryPath(int row) const {
    if (row < 0 || row >= count()) {
        return {};
    }
    if (row < m_ancestors.size()) {
        return QDir::toNativeSeparators(m_ancestors.at(row));
    }
    QString current = m_ancestors.constLast();
    if (!current.endsWith(QLatin1Char('/'))) {
        current += QLatin1Char('/');
    }
    return QDir::toNativeSeparators(current + item(row)->text());
}

int DirListBox::entryLevel(int row) const {
    return std::min(row, static_cast<int>(m_ancestors.size()));
}

int DirListBox::entryIndent(int row) const {
    const int deepest = static_cast<int>(m_ancestors.size());  // the subfolders' level
    const int shift = std::max(0, deepest - kIndentedLevels);
    return std::max(0, entryLevel(row) - shift) * (iconSize().width() / 2);
}

void DirListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    scrollToCurrentFolder();
}

void DirListBox::scrollToCurrentFolder() {
    if (count() == 0) {
        return;
    }
    scrollToItem(item(count() - 1));
    scrollToItem(item(currentFolderRow()));
}

void DirListBox::fill(const QString& folder, QStringList subfolders) {
    m_ancestors = ancestorsOf(folder);
    m_subfolderCount = static_cast<int>(subfolders.size());

    QStringList texts;
    texts.reserve(m_ancestors.size() + subfolders.size());
    for (const QString& ancestor : std::as_const(m_ancestors)) {
        const QString name = QFileInfo(ancestor).fileName();
        texts.append(name.isEmpty() ? QDir::toNativeSeparators(ancestor) : name);
    }
    texts.append(std::move(subfolders));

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
    const QString target = entryPath(row(activated));
    if (target.isEmpty()) {
        return;
    }
    QString message;
    if (!setPath(target, &message)) {
        emit pathRejected(message);
    }
}

}  // namespace platform
