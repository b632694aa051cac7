#include "harness.h"
#include "platform/macos/launchd.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString output = fuzz::text(data, size);
    const QHash<int32_t, QString> jobs = macos_backend::parseLaunchctlList(output);
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
        fuzz::require(it.key() > 0, "a job's process id is positive");
        // The pid stands in its column as plain digits.
        fuzz::require(output.contains(QString::number(it.key()) + u'\t'),
                      "a job's process id is written as digits");
    }
    return 0;
}
