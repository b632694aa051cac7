#pragma once

#include <memory>

#include "platform/platform.h"

namespace brisolo {

// The real services of this machine, one of each, for the program's whole life: chosen and
// assembled by the operating system's backend, seen by the rest only as a Platform.
class SystemPlatform {
public:
    SystemPlatform();

    // The same, with the tool calls of the process table and the service manager going
    // through `tools` (which must outlive this), e.g. to count them.
    explicit SystemPlatform(const ToolRunner& tools);

    ~SystemPlatform();
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;

    const Platform& platform() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}  // namespace brisolo
