#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "discovery/servicetargets.h"
#include "platform/privilegedrunner.h"
#include "platform/processcontrol.h"

namespace brisolo {

// The stops of the administrator batch for `services`, in order: a system daemon with a safe
// label by its job, anything else by its recorded identity; a service without one has ended
// and is left out. The label rule is applied here, where the batch is made, and again where
// it reaches root: by the Linux helper, by the macOS script.
QList<AdminStop> privilegedStops(const QList<ServiceTarget>& services,
                                 const QHash<int32_t, ProcessIdentity>& identities);

// The remarks for how the administrator step ended, one reason each: nothing when it was
// done; `withServices` when root services were part of the batch.
QStringList privilegedRemarks(const AdminResult& result, bool withServices);

}  // namespace brisolo
