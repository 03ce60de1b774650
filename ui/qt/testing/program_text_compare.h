#pragma once

#include <QByteArray>
#include <QtTest>
#include <string>

// A QCOMPARE of program text (paths as bytes) that fails shows both sides, with the bytes that
// are not printable ASCII escaped.
namespace QTest {
template <>
inline char* toString(const std::string& text) {
    return toString(QByteArray::fromStdString(text));
}
}  // namespace QTest
