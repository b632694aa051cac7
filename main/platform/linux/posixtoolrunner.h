#pragma once

#include "platform/toolrunner.h"

namespace brisolo::linux_backend {

// Spawns the tool directly (no shell), its standard output on a pipe that is read to the
// end before the tool is waited for, so a talkative tool cannot block on a full pipe.
class PosixToolRunner final : public ToolRunner {
public:
    // One runner for the backends that default to the real system; it holds no state.
    static const PosixToolRunner& shared();

    std::optional<QByteArray> run(const QString& path, const QStringList& arguments) const override;
};

}  // namespace brisolo::linux_backend
