#include "harness.h"
#include "platform/linux/systemdservices.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString output = fuzz::text(data, size);
    for (const linux_backend::UnitProperties& block : linux_backend::parseShowBlocks(output)) {
        fuzz::require(!block.isEmpty(), "a block has properties");
        for (auto it = block.cbegin(); it != block.cend(); ++it)
            fuzz::require(!it.key().isEmpty() && !it.key().contains(u'\n'), "a key is one word");
    }
    const QHash<int32_t, QString> jobs = linux_backend::parseUserJobs(output);
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it)
        fuzz::require(it.key() > 0 && !it.value().isEmpty(), "a job has a process and a name");
    const QHash<QString, QString> programs = linux_backend::parseUnitPrograms(output);
    for (const QString& program : programs)
        fuzz::require(program.startsWith(u'/'), "a program is an absolute path");
    return 0;
}
