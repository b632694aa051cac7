#pragma once

#include "platform/processinfo.h"

namespace brisolo::linux_backend {

// Processes as /proc shows them.
class LinuxProcessInfo final : public ProcessInfo {
public:
    // readlink of /proc/PID/exe; the kernel's " (deleted)" mark is dropped only when the
    // file really has no links left, since a file may be named that way.
    std::optional<QByteArray> executablePath(int32_t pid) const override;

    int32_t ownPid() const override;
    uint32_t ownUid() const override;
};

}  // namespace brisolo::linux_backend
