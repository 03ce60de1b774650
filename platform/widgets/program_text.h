#pragma once

#include <QString>
#include <string>

namespace platform {

// The programs keep text as 8-bit strings in the system's local code page, as their files
// hold it; the widgets show QString.
inline std::string toProgramText(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QString fromProgramText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace platform
