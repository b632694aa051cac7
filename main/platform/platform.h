#pragma once

#include "platform/appcontrol.h"
#include "platform/appregistry.h"
#include "platform/clock.h"
#include "platform/codeorigin.h"
#include "platform/kernelmemory.h"
#include "platform/privilegedrunner.h"
#include "platform/processcontrol.h"
#include "platform/processinfo.h"
#include "platform/servicemanager.h"
#include "platform/toolrunner.h"

namespace brisolo {

// The operating-system services the core calls, handed in explicitly so that every test
// decides which of them are real and which are fakes.
struct Platform {
    const KernelMemory& kernel;
    const ToolRunner& tools;
    const ProcessInfo& processes;
    const AppRegistry& apps;
    const ServiceManager& services;
    const CodeOrigin& origin;
    const ProcessControl& control;
    const AppControl& appControl;
    const PrivilegedRunner& privileged;
    const Clock& clock;
};

}  // namespace brisolo
