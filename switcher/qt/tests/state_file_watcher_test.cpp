// The watch on the state file: every way the file changes on the disk is told, a burst once,
// and nothing while it stays as it is.
#include <QCoreApplication>
#include <QtTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "files/testing/temp_folder.h"
#include "switcher/qt/state_file_watcher.h"

namespace {

// The existing file is emptied and then written, so one edit can reach the disk as more than one
// change. The temporary stream closes at the end of the statement, so the bytes are handed over
// before the function returns.
void writeInPlace(const std::filesystem::path& file, const char* bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// As the switchers and setup replace it: a new version beside it, renamed over it.
void replace(const std::filesystem::path& file, const char* bytes) {
    // Staged in the same folder, so the rename stays on one file system and swaps the file in
    // whole.
    const std::filesystem::path staged = file.parent_path() / ".stat.inf.new";
    writeInPlace(staged, bytes);
    std::filesystem::rename(staged, file);
}

}  // namespace

class StateFileWatcherTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<files::test_support::TempWorkingFolder> m_folder;
    std::filesystem::path m_file;
    // Calls of the watcher's callback. QtTest runs all test functions on one object, so init()
    // must set it back to zero.
    int m_told = 0;

  private slots:
    void init();
    void cleanup();
    void idleTellsNothing();
    void aReplacementIsToldOnce();
    void anEditInPlaceIsTold();
    void theReplacedFileIsWatchedToo();
    void aFolderInAnotherCaseIsWatched();
};

void StateFileWatcherTest::init() {
    m_folder = std::make_unique<files::test_support::TempWorkingFolder>();
    // The file is in place before a test builds its watcher, which is given only a callback and no
    // path.
    m_folder->writeFile("cons/stat.inf", "000\r\n");
    m_file = m_folder->path() / "cons/stat.inf";
    m_told = 0;
}

void StateFileWatcherTest::cleanup() {
    m_folder.reset();
}

void StateFileWatcherTest::idleTellsNothing() {
    const switcher::qt::StateFileWatcher watcher([this] { ++m_told; });
    QTest::qWait(300);
    QCOMPARE(m_told, 0);
}

void StateFileWatcherTest::aReplacementIsToldOnce() {
    const switcher::qt::StateFileWatcher watcher([this] { ++m_told; });
    replace(m_file, "100\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_told, 1, 1000);
    // The wait goes on after the first call so that a late second one, from the staging write or
    // the rename, would still be counted.
    QTest::qWait(200);
    QCOMPARE(m_told, 1);
}

void StateFileWatcherTest::anEditInPlaceIsTold() {
    const switcher::qt::StateFileWatcher watcher([this] { ++m_told; });
    writeInPlace(m_file, "010\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_told, 1, 1000);
}

void StateFileWatcherTest::theReplacedFileIsWatchedToo() {
    const switcher::qt::StateFileWatcher watcher([this] { ++m_told; });
    replace(m_file, "100\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_told, 1, 1000);
    // The rename put a different file under this name. A watch tied to the earlier file would miss
    // this write and the count would stay at 1.
    writeInPlace(m_file, "110\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_told, 2, 1000);
}

void StateFileWatcherTest::aFolderInAnotherCaseIsWatched() {
    // Renamed before the watcher is built. m_file still spells the folder in lower case, so the
    // path is put together anew below.
    std::filesystem::rename(m_folder->path() / "cons", m_folder->path() / "Cons");
    const switcher::qt::StateFileWatcher watcher([this] { ++m_told; });
    replace(m_folder->path() / "Cons/stat.inf", "100\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_told, 1, 1000);
}

QTEST_GUILESS_MAIN(StateFileWatcherTest)
#include "state_file_watcher_test.moc"
