#pragma once

#include <QString>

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

}  // namespace brisolo
