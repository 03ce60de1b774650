// Program text on the screen and back: what each name looks like, and what a text box that
// was given a name hands back after the player's edits.
#include <QtTest>
#include <string>

#include "ui/qt/program_text.h"
#include "ui/qt/testing/program_text_compare.h"

using ui::qt::fromProgramText;
using ui::qt::programTextFromEdit;

// Qt Test calls the slot ending in _data first and then runs the slot of the same name once for
// each row of its table. The first table goes from bytes to shown text, the second from edited
// text back to bytes.
class ProgramTextTest final : public QObject {
    Q_OBJECT

  private slots:
    void showsValidTextAsSuchAndEveryOtherByteReadably_data();
    void showsValidTextAsSuchAndEveryOtherByteReadably();
    void editsKeepTheBytesOfWhatWasLeft_data();
    void editsKeepTheBytesOfWhatWasLeft();
};

// The rows expect valid UTF-8 to be decoded, and a byte outside a valid sequence to be shown by
// itself as its Windows-1252 character, or as an escape where that code page has none.
void ProgramTextTest::showsValidTextAsSuchAndEveryOtherByteReadably_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("C:\\Games\\Mods") << QStringLiteral("C:\\Games\\Mods");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("UTF-8, two bytes")
        << QByteArray("Spiel\xC3\xA9") << QStringLiteral("Spiel\u00E9");
    QTest::newRow("UTF-8, three bytes") << QByteArray("\xE2\x82\xAC") << QStringLiteral("\u20AC");
    QTest::newRow("UTF-8, four bytes")
        << QByteArray("\xF0\x9F\x8E\xAE") << QString::fromUcs4(U"\U0001F3AE");
    QTest::newRow("Latin-1 letter") << QByteArray("Spiel\xE9") << QStringLiteral("Spiel\u00E9");
    // The literal is split because a hex escape takes in every hex digit that follows: the B and F
    // of "BF" would otherwise become part of \x93.
    QTest::newRow("Windows-1252 punctuation") << QByteArray(
                                                     "it\x92s \x93"
                                                     "BF\x94")
                                              << QStringLiteral("it\u2019s \u201CBF\u201D");
    QTest::newRow("unassigned in Windows-1252")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\\x81\\x8D\\x8F\\x90\\x9D");
    QTest::newRow("a lone continuation byte") << QByteArray("a\xA9z") << QStringLiteral("a\u00A9z");
    // F0 announces four bytes but only three are there, so each is shown alone: F0, 9F and 8E.
    QTest::newRow("a sequence cut at the end")
        << QByteArray("ab\xF0\x9F\x8E") << QStringLiteral("ab\u00F0\u0178\u017D");
    // Decoded loosely, C0 AF would be U+002F, a slash. Only the shortest form counts as valid, so
    // the two bytes are shown one by one.
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << QStringLiteral("\u00C0\u00AF");
    QTest::newRow("UTF-16 surrogate in UTF-8")
        << QByteArray("\xED\xA0\x80") << QStringLiteral("\u00ED\u00A0\u20AC");
    // These bytes would decode to U+110000, one past the last code point. 90 has no Windows-1252
    // character and is escaped, while each 80 becomes a euro sign.
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\u00F4\\x90\u20AC\u20AC");
    // E9 could start a three-byte sequence, but C3 does not continue one. E9 is therefore shown
    // alone and C3 A9 still decodes, so two different byte forms look the same.
    QTest::newRow("valid after invalid")
        << QByteArray("\xE9\xC3\xA9") << QStringLiteral("\u00E9\u00E9");
}

void ProgramTextTest::showsValidTextAsSuchAndEveryOtherByteReadably() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(fromProgramText(bytes.toStdString()), shown);
    QVERIFY(!fromProgramText(bytes.toStdString()).contains(QChar::ReplacementCharacter));
}

void ProgramTextTest::editsKeepTheBytesOfWhatWasLeft_data() {
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("unchanged") << QByteArray("/games/Jeu\xE9") << QStringLiteral("/games/Jeu\u00E9")
                               << QByteArray("/games/Jeu\xE9");
    QTest::newRow("unchanged escape")
        << QByteArray("/g/\x81") << QStringLiteral("/g/\\x81") << QByteArray("/g/\x81");
    QTest::newRow("something added at the end")
        << QByteArray("/games/Jeu\xE9") << QStringLiteral("/games/Jeu\u00E9/Mods")
        << QByteArray("/games/Jeu\xE9/Mods");
    // The two texts differ from their first character, so the kept part has to be matched from the
    // end.
    QTest::newRow("something added at the start")
        << QByteArray("games/Jeu\xE9") << QStringLiteral("/home/games/Jeu\u00E9")
        << QByteArray("/home/games/Jeu\xE9");
    QTest::newRow("a letter typed in the middle")
        << QByteArray("/Spiel\xE9/Jeu\xE9") << QStringLiteral("/Spiel\u00E9/Jeux\u00E9")
        << QByteArray("/Spiel\xE9/Jeux\xE9");
    // One shown letter stands for the one original byte E9 and cannot be matched twice. The second
    // letter is new and comes back as UTF-8, C3 A9.
    QTest::newRow("the 8-bit letter typed again is typed text")
        << QByteArray("/Jeu\xE9") << QStringLiteral("/Jeu\u00E9\u00E9")
        << QByteArray("/Jeu\xE9\xC3\xA9");
    // Four shown characters stand for the one byte 81. With the 1 deleted they no longer do, and
    // what remains comes back as plain characters.
    QTest::newRow("an escape cut into is typed text")
        << QByteArray("/a\x81z") << QStringLiteral("/a\\x8z") << QByteArray("/a\\x8z");
    QTest::newRow("everything replaced")
        << QByteArray("/Jeu\xE9") << QStringLiteral("D:\\Games") << QByteArray("D:\\Games");
    QTest::newRow("emptied") << QByteArray("/Jeu\xE9") << QString() << QByteArray();
    // This letter takes two UTF-16 units in the QString but four bytes in the original, so a
    // position in one is not a position in the other.
    QTest::newRow("a four-byte letter kept whole")
        << QByteArray("/\xF0\x9F\x8E\xAE\xE9") << QString::fromUcs4(U"/\U0001F3AE\u00E9x")
        << QByteArray("/\xF0\x9F\x8E\xAE\xE9x");
}

void ProgramTextTest::editsKeepTheBytesOfWhatWasLeft() {
    QFETCH(QByteArray, original);
    QFETCH(QString, edited);
    QFETCH(QByteArray, result);
    QCOMPARE(programTextFromEdit(original.toStdString(), edited), result.toStdString());
}

QTEST_MAIN(ProgramTextTest)
#include "program_text_test.moc"
