#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace brisolo {

// Facts about processes and about ourselves; abstract so tests can invent processes.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;

    // The executable file of `pid` as the kernel names it (raw bytes), or absent.
    virtual std::optional<QByteArray> executablePath(int32_t pid) const = 0;

    virtual int32_t ownPid() const = 0;
    virtual uint32_t ownUid() const = 0;
};

}  // namespace brisolo
