#pragma once

#include <QString>
#include <ostream>

// Readable failure messages for Qt texts, found by argument-dependent lookup.
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text;
}
