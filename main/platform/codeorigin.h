#pragma once

#include <QString>
#include <QStringList>

namespace brisolo {

enum class OriginVerdict { platform, other, cannotEvaluate };

// Tells whether an executable file is the platform vendor's; abstract so tests decide.
class CodeOrigin {
public:
    virtual ~CodeOrigin() = default;

    // Judges the file at `path` against the current state of the system, caching nothing
    // that could go stale.
    virtual OriginVerdict verdict(const QString& path) const = 0;
};

// The eight directory prefixes whose executables are platform code without further checking.
const QStringList& systemPathPrefixes();

// True when the file is platform code or its origin cannot be established.
bool isAppleSigned(const CodeOrigin& origin, const QString& path);

// True when `path` lies under a system prefix, else the verdict of isAppleSigned.
bool isSystemPath(const CodeOrigin& origin, const QString& path);

}  // namespace brisolo
