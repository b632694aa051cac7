#include "harness.h"
#include "platform/macos/launchd.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto job = macos_backend::parseJobDefinition(fuzz::bytes(data, size))) {
        fuzz::require(!job->first.isEmpty() && !job->first.startsWith(u"com.apple."),
                      "a job has a label of another vendor");
        fuzz::require(!job->second.isEmpty(), "a job has a program");
        fuzz::require(!job->first.contains(QChar(0)) && !job->second.contains(QChar(0)),
                      "label and program hold no NUL");
    }
    return 0;
}
