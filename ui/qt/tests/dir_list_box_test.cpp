/*
 * Checks DirListBox against real folders made in a temporary directory. A test builds its tree,
 * points the list at a folder in it, and then compares the rows, paths and signals with what the
 * tree holds. The list shows the whole chain from the file-system root, so expected rows are the
 * ancestors of the temporary folder followed by the test's own names. Paths are compared as bytes
 * and shown names as QString, since the two differ for names that are not valid UTF-8.
 */
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <string>

#include "ui/qt/dir_list_box.h"
#include "ui/qt/testing/program_text_compare.h"

using ui::qt::DirListBox;

namespace {

// A folder tree in a temporary folder: `root` holds the folders made with make().
class FolderTree final {
  public:
    // On failure QVERIFY marks the test as failed but returns only from this constructor; the test
    // function itself runs on.
    FolderTree() { QVERIFY(m_dir.isValid()); }

    // The tree's folder with links resolved, as the working directory reports it.
    QString root() const { return QDir(m_dir.path()).canonicalPath(); }
    // An empty name gives the root without a slash at its end, so that native(QString()) + '/' +
    // name has exactly one separator.
    QString at(const QString& relative) const {
        return relative.isEmpty() ? root() : root() + QLatin1Char('/') + relative;
    }
    // A folder of the tree as program text: its native path's bytes.
    std::string native(const QString& relative) const {
        return QFile::encodeName(QDir::toNativeSeparators(at(relative))).toStdString();
    }
    // Makes the folders of a relative path given as bytes (names that are not valid UTF-8).
    std::string makeBytes(const std::string& relative) const {
        const std::string folder = native(QString()) + '/' + relative;
        std::error_code error;
        // create_directories() returns false for a folder that already exists, so success is read
        // from the error code instead. Callers see a failure as an empty string.
        std::filesystem::create_directories(folder, error);
        return error ? std::string() : folder;
    }
    bool make(const QString& relative) const { return QDir().mkpath(at(relative)); }
    bool makeFile(const QString& relative) const {
        // Opening for writing creates the empty file, and the destructor closes it.
        QFile file(at(relative));
        return file.open(QIODevice::WriteOnly);
    }
    bool remove(const QString& relative) const { return QDir(at(relative)).removeRecursively(); }

  private:
    // Removes the whole tree when the FolderTree goes out of scope.
    QTemporaryDir m_dir;
};

QStringList entries(const DirListBox& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) {
        texts.append(list.item(row)->text());
    }
    return texts;
}

// What the list should show above its subfolders for `folder`: the root, then one entry for
// each folder down to `folder`.
QStringList chainOf(const QString& folder) {
    // "/tmp/x/Current" gives "/", "tmp", "x", "Current". Splitting leaves an empty part before the
    // first slash, and a Windows path starts with "C:"; both stand for the root that is already in
    // the chain.
    QStringList chain{QDir::toNativeSeparators(QDir::rootPath())};
    for (const QString& part : QDir::cleanPath(folder).split(QLatin1Char('/'))) {
        if (!part.isEmpty() && !part.endsWith(QLatin1Char(':'))) {
            chain.append(part);
        }
    }
    return chain;
}

// The working directory for one test, put back afterwards.
class WorkingDirectory final {
  public:
    // The old directory is read in the initializer, before the body changes it.
    explicit WorkingDirectory(const QString& folder) : m_previous(QDir::currentPath()) {
        QVERIFY(QDir::setCurrent(folder));
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    Q_DISABLE_COPY_MOVE(WorkingDirectory)

  private:
    QString m_previous;
};

}  // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which Qt Test
// then runs once per row. Each run builds its own tree and list, so rows cannot influence one
// another.
class DirListBoxTest final : public QObject {
    Q_OBJECT

  private slots:
    void startsAtWorkingDirectory();
    void showsAncestorsCurrentAndSortedSubfolders_data();
    void showsAncestorsCurrentAndSortedSubfolders();
    void levelsAndFolderLooks();
    void deepFoldersStayReadable_data();
    void deepFoldersStayReadable();
    void activationMovesAndReportsOnce_data();
    void activationMovesAndReportsOnce();
    void singleClickOnlySelects();
    void unreadableFolderLeavesListAsItWas_data();
    void unreadableFolderLeavesListAsItWas();
    void activatingVanishedFolderIsRejected();
    void settingSameFolderRereadsWithoutReporting();
    void eightBitNamesKeepTheirBytes_data();
    void eightBitNamesKeepTheirBytes();
    void namesWiderThanTheListAreElidedInTheMiddle_data();
    void namesWiderThanTheListAreElidedInTheMiddle();
};

void DirListBoxTest::startsAtWorkingDirectory() {
    FolderTree tree;
    QVERIFY(tree.make(QStringLiteral("Mods/bf1942")));
    // Declared after the tree, so it is destroyed first: the process leaves the folder before the
    // tree is deleted.
    const WorkingDirectory cwd(tree.at(QStringLiteral("Mods")));

    // The list takes its folder from the working directory when it is constructed, so it has to
    // come after the change of directory.
    const DirListBox list;
    QCOMPARE(list.path(), tree.native(QStringLiteral("Mods")));
    QCOMPARE(list.currentRow(), list.currentFolderRow());
    QCOMPARE(list.item(list.currentFolderRow())->text(), QStringLiteral("Mods"));
    QCOMPARE(list.item(list.count() - 1)->text(), QStringLiteral("bf1942"));
}

void DirListBoxTest::showsAncestorsCurrentAndSortedSubfolders_data() {
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links");  // "name=target", the target relative to the folder
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("mixed case") << QStringList{"beta", "Alpha", "gamma", "Delta"} << QStringList{}
                                << QStringList{} << QStringList{"Alpha", "beta", "Delta", "gamma"};
    QTest::newRow("files are not listed")
        << QStringList{"Mods", "cons"} << QStringList{"readme.txt", "Kordex.exe"} << QStringList{}
        << QStringList{"cons", "Mods"};
    // "_" (0x5F) lies between the capitals and the small letters. It comes before "Games" only if
    // names are compared in lower case, where "g" is 0x67.
    QTest::newRow("hidden folders are listed")
        << QStringList{".wine", "Games", "_backup"} << QStringList{} << QStringList{}
        << QStringList{".wine", "_backup", "Games"};
    // Names equal but for case are ordered by their plain characters, capitals first. The row
    // needs a file system that tells case apart, as the names are one folder otherwise.
    QTest::newRow("same letters, different case")
        << QStringList{"abc", "ABC", "Abc", "abd"} << QStringList{} << QStringList{}
        << QStringList{"ABC", "Abc", "abc", "abd"};
    // Digits are compared as characters, so "10" precedes "2". "ea" is the beginning of "EA GAMES"
    // once case is ignored, and the shorter name comes first.
    QTest::newRow("spaces and digits")
        << QStringList{"EA GAMES", "ea", "10", "2", "Battlefield 1942"} << QStringList{}
        << QStringList{} << QStringList{"10", "2", "Battlefield 1942", "ea", "EA GAMES"};
    // In lower case the accented letters are U+00E9 and U+00FC, both above "z" (U+007A). The two
    // spellings of the last name are then equal, and the capital U+00DC goes before U+00FC.
    QTest::newRow("letters beyond ASCII fold too, and sort after z")
        << QStringList{"\u00FCber", "\u00DCber", "Zeta", "\u00C9clair", "alpha", "Ende"}
        << QStringList{} << QStringList{}
        << QStringList{"alpha", "Ende", "Zeta", "\u00C9clair", "\u00DCber", "\u00FCber"};
    QTest::newRow("a link to a folder is listed, a broken one or one to a file is not")
        << QStringList{"real"} << QStringList{"notes.txt"}
        << QStringList{"Linked=real", "broken=gone", "toFile=notes.txt"}
        << QStringList{"Linked", "real"};
    QTest::newRow("no subfolders")
        << QStringList{} << QStringList{"init.con"} << QStringList{} << QStringList{};
}

void DirListBoxTest::showsAncestorsCurrentAndSortedSubfolders() {
    QFETCH(QStringList, made);
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QStringList, shown);
    FolderTree tree;
    // Made separately because the row without subfolders creates nothing inside it.
    QVERIFY(tree.make(QStringLiteral("Current")));
    for (const QString& name : made) {
        QVERIFY(tree.make(QStringLiteral("Current/") + name));
    }
    for (const QString& name : files) {
        QVERIFY(tree.makeFile(QStringLiteral("Current/") + name));
    }
    for (const QString& link : links) {
        const QStringList parts = link.split(QLatin1Char('='));
        // For "Linked=real" this creates the link Current/Linked with the target "real". The
        // target is relative, so the system looks it up in the link's own folder, Current.
        QVERIFY(QFile::link(parts.at(1), tree.at(QStringLiteral("Current/") + parts.at(0))));
    }

    DirListBox list;
    std::string error;
    QVERIFY(list.setPath(tree.native(QStringLiteral("Current")), &error));
    QVERIFY(error.empty());

    const QStringList chain = chainOf(tree.at(QStringLiteral("Current")));
    QCOMPARE(entries(list), chain + shown);
    // The current folder is the last of the chain: with "/", "tmp", "x" and "Current" it is row 3,
    // and the first subfolder is row 4.
    QCOMPARE(list.currentFolderRow(), chain.size() - 1);
    QCOMPARE(list.path(), tree.native(QStringLiteral("Current")));
    for (int row = 0; row < shown.size(); ++row) {
        QCOMPARE(list.entryPath(static_cast<int>(chain.size()) + row),
                 tree.native(QStringLiteral("Current/") + shown.at(row)));
    }
}

void DirListBoxTest::levelsAndFolderLooks() {
    FolderTree tree;
    QVERIFY(tree.make(QStringLiteral("a/b/c1")));
    QVERIFY(tree.make(QStringLiteral("a/b/c2")));
    DirListBox list;
    QVERIFY(list.setPath(tree.native(QStringLiteral("a/b"))));

    const int current = list.currentFolderRow();
    // Down to the current folder there is one row per level, so row and level are the same number.
    // The subfolders below all share the next level.
    for (int row = 0; row <= current; ++row) {
        QCOMPARE(list.entryLevel(row), row);
        QVERIFY(list.isOpenEntry(row));
    }
    for (int row = current + 1; row < list.count(); ++row) {
        QCOMPARE(list.entryLevel(row), current + 1);
        QVERIFY(!list.isOpenEntry(row));
    }
    // Rows 0 to current make current + 1 entries, and c1 and c2 add two.
    QCOMPARE(list.count(), current + 3);
    QCOMPARE(list.entryPath(0), QDir::toNativeSeparators(QDir::rootPath()).toStdString());
    QCOMPARE(list.entryPath(current - 1), tree.native(QStringLiteral("a")));
}

void DirListBoxTest::deepFoldersStayReadable_data() {
    QTest::addColumn<int>("depth");
    QTest::newRow("a game folder") << 2;
    QTest::newRow("a game under a Wine prefix") << 8;
    QTest::newRow("twelve levels") << 12;
    QTest::newRow("twenty levels") << 20;
}

// In a list as small as the dialogs' (129 x 126 pixels), the current folder and its subfolders
// are scrolled into view and indented little enough for their names to show in full.
void DirListBoxTest::deepFoldersStayReadable() {
    QFETCH(int, depth);
    FolderTree tree;
    QStringList parts;
    // A depth of 2 gives "Level1/Level2"; the three subfolders are then made inside the deepest
    // level.
    for (int level = 1; level <= depth; ++level) {
        parts.append(QStringLiteral("Level%1").arg(level));
    }
    const QString current = parts.join(QLatin1Char('/'));
    for (const char* sub : {"bf1942", "xpack1", "xpack2"}) {
        QVERIFY(tree.make(current + QLatin1Char('/') + QLatin1String(sub)));
    }
    QWidget window;
    DirListBox list(&window);
    list.setGeometry(24, 48, 129, 126);
    QVERIFY(list.setPath(tree.native(current)));
    window.show();
    // The path was set before the window was shown, so the scroll position has to survive the
    // first layout. Item rectangles are measured after the window is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QRect viewport = list.viewport()->rect();
    // Ancestors are left out: in a deep tree they may be scrolled out of view.
    for (int row = list.currentFolderRow(); row < list.count(); ++row) {
        const QRect place = list.visualItemRect(list.item(row));
        QVERIFY2(viewport.contains(place.topLeft()) && place.bottom() <= viewport.bottom(),
                 qPrintable(list.item(row)->text()));
        // Where the name ends if drawn in full: the indent, the icon, 8 pixels and the width of
        // the text. The item's rectangle would not tell, as it says nothing about shortened text.
        const int textEnd = list.entryIndent(row) + list.iconSize().width() + 8 +
                            list.fontMetrics().horizontalAdvance(list.item(row)->text());
        QVERIFY2(textEnd <= viewport.width(), qPrintable(list.item(row)->text()));
    }
    // A level is indented by half an icon, 8 pixels for a 16-pixel icon. Beyond kIndentedLevels
    // the indent stops growing, which is what leaves room for names in deep folders.
    QCOMPARE(list.entryIndent(list.count() - 1),
             std::min(list.currentFolderRow() + 1, DirListBox::kIndentedLevels) *
                 (list.iconSize().width() / 2));
}

void DirListBoxTest::activationMovesAndReportsOnce_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("entry");  // the text of the entry activated
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<QString>("reached");
    QTest::addColumn<int>("reports");

    QTest::newRow("down by double click") << "game/Mods"
                                          << "xpack1" << false << "game/Mods/xpack1" << 1;
    QTest::newRow("down by Enter") << "game/Mods"
                                   << "bf1942" << true << "game/Mods/bf1942" << 1;
    QTest::newRow("up to the parent") << "game/Mods/bf1942"
                                      << "Mods" << false << "game/Mods" << 1;
    QTest::newRow("up two by Enter") << "game/Mods/bf1942"
                                     << "game" << true << "game" << 1;
    // Activating the folder the list already stands at is no move, so no report is expected.
    QTest::newRow("the current folder stays") << "game/Mods"
                                              << "Mods" << false << "game/Mods" << 0;
}

void DirListBoxTest::activationMovesAndReportsOnce() {
    QFETCH(QString, start);
    QFETCH(QString, entry);
    QFETCH(bool, byKeyboard);
    QFETCH(QString, reached);
    QFETCH(int, reports);
    FolderTree tree;
    for (const char* folder : {"game/Mods/bf1942", "game/Mods/xpack1", "game/Mods/xpack2"}) {
        QVERIFY(tree.make(QString::fromLatin1(folder)));
    }

    DirListBox list;
    // Large enough for clicks to land on laid-out rows.
    list.resize(300, 600);
    QVERIFY(list.setPath(tree.native(start)));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The spies start after setPath(), so the move to the starting folder is not counted.
    const QSignalSpy changed(&list, &DirListBox::pathChanged);
    const QSignalSpy rejected(&list, &DirListBox::pathRejected);

    const QList<QListWidgetItem*> found = list.findItems(entry, Qt::MatchExactly);
    // The ancestors of the temporary folder are in the list too. A name used in the table must not
    // match one of them, or the entry to activate would be ambiguous.
    QCOMPARE(found.size(), 1);
    QListWidgetItem* item = found.constFirst();
    if (byKeyboard) {
        // Return acts on the current item, so the entry has to be made current first.
        list.setCurrentItem(item);
        QTest::keyClick(&list, Qt::Key_Return);
    } else {
        // What the system sends for a double click: press, release, double click, release.
        list.scrollToItem(item);
        // Taken after scrolling, because the rectangle is relative to the visible part of the
        // list.
        const QPoint at = list.visualItemRect(item).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    QCOMPARE(list.path(), tree.native(reached));
    QCOMPARE(changed.count(), reports);
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(list.item(list.currentFolderRow())->text(), QFileInfo(tree.at(reached)).fileName());
}

void DirListBoxTest::singleClickOnlySelects() {
    FolderTree tree;
    QVERIFY(tree.make(QStringLiteral("Mods/bf1942")));
    DirListBox list;
    list.resize(300, 600);
    QVERIFY(list.setPath(tree.native(QStringLiteral("Mods"))));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QSignalSpy changed(&list, &DirListBox::pathChanged);

    // "bf1942" is the one subfolder and therefore the last row.
    QListWidgetItem* item = list.item(list.count() - 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      list.visualItemRect(item).center());

    // The click did reach the row; the unchanged path below is not the result of a missed click.
    QCOMPARE(list.currentItem(), item);
    QCOMPARE(list.path(), tree.native(QStringLiteral("Mods")));
    QCOMPARE(changed.count(), 0);
}

void DirListBoxTest::unreadableFolderLeavesListAsItWas_data() {
    QTest::addColumn<QString>("target");  // relative to the tree
    QTest::addColumn<QString>("reason");

    QTest::newRow("deleted folder") << "gone"
                                    << "there is no such folder";
    // The parent is missing as well, and the message still names the whole requested path.
    QTest::newRow("never there") << "Mods/missing/deeper"
                                 << "there is no such folder";
    QTest::newRow("a file") << "Mods/readme.txt"
                            << "it is not a folder";
}

void DirListBoxTest::unreadableFolderLeavesListAsItWas() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    FolderTree tree;
    QVERIFY(tree.make(QStringLiteral("Mods/bf1942")));
    QVERIFY(tree.make(QStringLiteral("gone")));
    QVERIFY(tree.makeFile(QStringLiteral("Mods/readme.txt")));
    // "gone" is created and deleted again, so that row asks for a folder that once existed.
    QVERIFY(tree.remove(QStringLiteral("gone")));

    DirListBox list;
    QVERIFY(list.setPath(tree.native(QStringLiteral("Mods"))));
    // Taken before the failing call, since a refused folder must leave the rows and the selection
    // exactly as they were.
    const QStringList before = entries(list);
    const int currentBefore = list.currentRow();
    const QSignalSpy changed(&list, &DirListBox::pathChanged);

    std::string error;
    QVERIFY(!list.setPath(tree.native(target), &error));

    // For the first row the text reads: Can't open the folder "<tree>/gone": there is no such
    // folder.
    QCOMPARE(error, "Can't open the folder \"" + tree.native(target) +
                        "\": " + reason.toStdString() + ".");
    QCOMPARE(entries(list), before);
    QCOMPARE(list.currentRow(), currentBefore);
    QCOMPARE(list.path(), tree.native(QStringLiteral("Mods")));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!list.setPath(tree.native(target)));  // without a place for the message
}

void DirListBoxTest::activatingVanishedFolderIsRejected() {
    FolderTree tree;
    QVERIFY(tree.make(QStringLiteral("Mods/xpack2")));
    DirListBox list;
    QVERIFY(list.setPath(tree.native(QStringLiteral("Mods"))));
    const QStringList before = entries(list);
    const QSignalSpy changed(&list, &DirListBox::pathChanged);
    const QSignalSpy rejected(&list, &DirListBox::pathRejected);

    // Nothing has made the list read the folder again, so its last row still names the deleted
    // one.
    QVERIFY(tree.remove(QStringLiteral("Mods/xpack2")));
    // Emitting the signal directly stands in for a double click and needs no visible window.
    emit list.itemActivated(list.item(list.count() - 1));

    QCOMPARE(rejected.count(), 1);
    // The first argument of the first emission: the signal carries the same text that setPath()
    // hands back through its error argument.
    QCOMPARE(rejected.at(0).at(0).value<std::string>(),
             "Can't open the folder \"" + tree.native(QStringLiteral("Mods/xpack2")) +
                 "\": there is no such folder.");
    QCOMPARE(changed.count(), 0);
    QCOMPARE(entries(list), before);
}

void DirListBoxTest::settingSameFolderRereadsWithoutReporting() {
    FolderTree tree;
    QVERIFY(tree.make(QStringLiteral("Mods/bf1942")));
    DirListBox list;
    QVERIFY(list.setPath(tree.native(QStringLiteral("Mods"))));
    QSignalSpy changed(&list, &DirListBox::pathChanged);

    QVERIFY(tree.make(QStringLiteral("Mods/xpack1")));
    // The slash at the end makes another spelling of the same folder. It must count as no move,
    // yet the folder is read again, which is how "xpack1" appears.
    QVERIFY(list.setPath(tree.native(QStringLiteral("Mods/"))));

    QCOMPARE(changed.count(), 0);
    QCOMPARE(list.item(list.count() - 1)->text(), QStringLiteral("xpack1"));

    QVERIFY(list.setPath(tree.native(QStringLiteral("Mods/bf1942"))));
    // A real move through setPath() is reported, which also shows that the zero above was not a
    // dead connection.
    QCOMPARE(changed.count(), 1);
}

void DirListBoxTest::eightBitNamesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("name");  // the folder's name as the system holds it
    QTest::addColumn<QString>("shown");

    // 0xE9 announces a three-byte UTF-8 sequence, but the name ends there, so the byte is shown by
    // itself as U+00E9.
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("Spiel\xE9") << QStringLiteral("Spiel\u00E9");
    // 0xC3 0xA9 decodes to (3 << 6) | 0x29 = 0xE9, so this name looks the same as the one above
    // while its bytes differ.
    QTest::newRow("the same letter in UTF-8")
        << QByteArray("Spiel\xC3\xA9") << QStringLiteral("Spiel\u00E9");
    QTest::newRow("UTF-8 beyond Latin-1")
        << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC") << QStringLiteral("\u65E5\u672C");
    // All three bytes are in the range of UTF-8 continuation bytes with no lead before them, so
    // each is looked up in Windows-1252 on its own.
    QTest::newRow("Windows-1252 bytes")
        << QByteArray("Jeu\x80\x92\x9C") << QStringLiteral("Jeu\u20AC\u2019\u0153");
    // Each byte becomes four visible characters: a backslash, an x and two hex digits.
    QTest::newRow("bytes Windows-1252 leaves unassigned")
        << QByteArray("Mod\x81\x9D") << QStringLiteral("Mod\\x81\\x9D");
    // 0xE2 needs two more bytes and only one follows, so both are shown singly: U+00E2, and U+201A
    // for 0x82.
    QTest::newRow("a cut UTF-8 sequence")
        << QByteArray("abc\xE2\x82") << QStringLiteral("abc\u00E2\u201A");
    // Decoded loosely, 0xC0 0xAF would be a "/". 0xC0 cannot start a valid sequence, so two
    // characters are shown instead. The literal is split because "b" would otherwise be read as
    // another hex digit of \xAF.
    QTest::newRow("an overlong slash") << QByteArray(
                                              "a\xC0\xAF"
                                              "b")
                                       << QStringLiteral("a\u00C0\u00AFb");
}

// A folder whose name is not valid UTF-8 is listed readably, entered by its bytes, shows its
// own subfolders, and every path the list hands back holds the name's bytes.
void DirListBoxTest::eightBitNamesKeepTheirBytes() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    FolderTree tree;
    const std::string bytes = name.toStdString();
    // The "Mods" inside gives the odd-named folder a subfolder, so entering it can be seen to
    // work.
    const std::string folder = tree.makeBytes("Current/" + bytes + "/Mods");
    QVERIFY(!folder.empty());
    QVERIFY(!tree.makeBytes("Current/Spiel\xC3\xA9").empty());  // looks like "Spiel\xE9"

    DirListBox list;
    list.resize(300, 600);
    QVERIFY(list.setPath(tree.native(QStringLiteral("Current"))));
    QList<int> rows;
    for (int row = list.currentFolderRow() + 1; row < list.count(); ++row) {
        // Found by path and not by text, because two different folders can show the same text
        // here.
        if (list.entryPath(row) == tree.native(QStringLiteral("Current")) + '/' + bytes) {
            rows.append(row);
        }
    }
    QCOMPARE(rows.size(), 1);
    QCOMPARE(list.item(rows.front())->text(), shown);

    const QSignalSpy rejected(&list, &DirListBox::pathRejected);
    emit list.itemActivated(list.item(rows.front()));
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(list.path(), tree.native(QStringLiteral("Current")) + '/' + bytes);
    QCOMPARE(list.item(list.currentFolderRow())->text(), shown);
    // One row past the current folder: its single subfolder "Mods".
    QCOMPARE(list.count(), list.currentFolderRow() + 2);
    QCOMPARE(list.item(list.count() - 1)->text(), QStringLiteral("Mods"));

    emit list.itemActivated(list.item(list.count() - 1));
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(list.path(), folder);
    // Seen from inside "Mods", the odd-named folder is an ancestor, and its path must still hold
    // the original bytes.
    QCOMPARE(list.entryPath(list.currentFolderRow() - 1),
             tree.native(QStringLiteral("Current")) + '/' + bytes);
}

void DirListBoxTest::namesWiderThanTheListAreElidedInTheMiddle_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("elided");
    QTest::newRow("as small as the dialogs' list") << 129 << true;
    QTest::newRow("wide enough") << 1600 << false;
}

// One behaviour for every name too wide for the list, whatever the row: elided in the middle
// with the whole name as its tooltip, and the list never scrolls sideways.
void DirListBoxTest::namesWiderThanTheListAreElidedInTheMiddle() {
    QFETCH(int, width);
    QFETCH(bool, elided);
    FolderTree tree;
    const QString longName = QStringLiteral("Battlefield1942_TheRoadToRome_SecretWeapons_Mods");
    // This name begins with longName too, so the startsWith() test below picks out both the
    // current folder and its long subfolder. "bf1942" is the short name that must stay whole at
    // either width.
    QVERIFY(tree.make(longName + QStringLiteral("/") + longName + QStringLiteral("Inside")));
    QVERIFY(tree.make(longName + QStringLiteral("/bf1942")));
    QWidget window;
    DirListBox list(&window);
    list.setGeometry(24, 48, width, 126);
    QVERIFY(list.setPath(tree.native(longName)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Starts at the current folder because the names above it come from the system's temporary
    // path.
    for (int row = list.currentFolderRow(); row < list.count(); ++row) {
        const QString text = list.item(row)->text();
        const bool isLong = text.startsWith(longName);
        QCOMPARE(list.isEntryElided(row), isLong && elided);
        // An entry shown in full has an empty tooltip.
        QCOMPARE(list.entryToolTip(row), isLong && elided ? text : QString());
    }
    // A maximum of 0 means there is nothing to scroll to sideways.
    QCOMPARE(list.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(list.textElideMode(), Qt::ElideMiddle);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(DirListBoxTest)
#include "dir_list_box_test.moc"
