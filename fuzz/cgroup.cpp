#include "harness.h"
#include "platform/linux/appunits.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString cgroup = fuzz::text(data, size);
    const QString unit = linux_backend::appUnitFromCgroup(cgroup);
    if (!unit.isEmpty()) {
        fuzz::require(!unit.contains(u'/') && cgroup.contains(unit),
                      "the unit is one component of a path in the text");
        fuzz::require(!linux_backend::appIdsFromUnit(unit).isEmpty(), "the unit is an app unit");
    }
    return 0;
}
