#pragma once

#include <QString>
#include <QStringList>

namespace brisolo {

enum class OriginVerdict { platform, other, cannotEvaluate };

// Tells whether an executable file is the platform vendor's; abstract so tests decide.
class CodeOrigin {
public:
    virtual ~CodeOrigin() = default;

    // The directories (each ending in "/") whose executables are the platform's own without
    // further checking.
    virtual const QStringList& systemPrefixes() const = 0;

    // Judges the file at `path` against the current state of the system, caching nothing
    // that could go stale.
    virtual OriginVerdict verdict(const QString& path) const = 0;
};

// True when the file is platform code or its origin cannot be established.
bool isAppleSigned(const CodeOrigin& origin, const QString& path);

// True when `path` lies under one of the origin's system prefixes, else the verdict of
// isAppleSigned.
bool isSystemPath(const CodeOrigin& origin, const QString& path);

}  // namespace brisolo
