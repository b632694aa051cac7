#include "harness.h"
#include "platform/linux/systemdservices.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString output = fuzz::text(data, size);
    for (const bool user : {false, true}) {
        for (const UnitFacts& unit : linux_backend::parseUnitFacts(output, user)) {
            fuzz::require(!unit.id.isEmpty() && unit.mainPid > 0, "a unit has a name and a pid");
            fuzz::require(!user || !unit.id.startsWith(u"app-"), "the user's apps are no units");
            fuzz::require(unit.user == user, "the manager is the one asked");
            fuzz::require(unit.program.isEmpty() || unit.program.startsWith(u'/'),
                          "a program is an absolute path");
            fuzz::require(unit.arguments.isEmpty() || !unit.program.isEmpty(),
                          "arguments belong to a program");
            fuzz::require(!unit.memoryCurrent || *unit.memoryCurrent != UINT64_MAX,
                          "unaccounted memory is no figure");
            fuzz::require(output.contains(unit.id) && output.contains(unit.fragmentPath),
                          "facts are taken from the output");
        }
    }
    if (const auto command = linux_backend::execStartCommand(output))
        fuzz::require(command->path.startsWith(u'/'), "the command is an absolute path");
    return 0;
}
