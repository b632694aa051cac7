#pragma once

#include "platform/toolrunner.h"

namespace brisolo::linux_backend {

// Spawns the tool directly (no shell), its standard output on a pipe that is read to the
// end before the tool is waited for, so a talkative tool cannot block on a full pipe.
class PosixToolRunner final : public ToolRunner {
public:
    std::optional<QByteArray> run(const QString& path, const QStringList& arguments) const override;
};

}  // namespace brisolo::linux_backend
