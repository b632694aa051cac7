#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>

#include "discovery/servicetargets.h"
#include "platform/processcontrol.h"

namespace brisolo {

class AdminCommands;

// The one administrator line that stops `services` in order and then flushes the file cache;
// a service without a recorded identity has ended and is left out.
QString privilegedScript(const QList<ServiceTarget>& services,
                         const QHash<int32_t, ProcessIdentity>& identities,
                         const AdminCommands& admin);

}  // namespace brisolo
