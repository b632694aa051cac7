#pragma once

#include <QString>
#include <QStringList>

namespace brisolo {

class CodeOrigin;

// The eight directory prefixes whose executables are platform code without further checking.
const QStringList& systemPathPrefixes();

// True when the file is platform code or its origin cannot be established.
bool isAppleSigned(const CodeOrigin& origin, const QString& path);

// True when `path` lies under a system prefix, else the verdict of isAppleSigned.
bool isSystemPath(const CodeOrigin& origin, const QString& path);

}  // namespace brisolo
