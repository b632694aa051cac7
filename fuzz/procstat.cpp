#include "harness.h"
#include "platform/linux/linuxprocesscontrol.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::view(data, size);
    if (const auto stat = linux_backend::parseProcStat(text)) {
        fuzz::require(stat->pid > 0, "a pid is positive");
        // The state is the first field after the last ")", whatever the name holds.
        const size_t close = text.rfind(')');
        fuzz::require(close + 2 < text.size() && text[close + 2] == stat->state,
                      "the state follows the last parenthesis");
    }
    return 0;
}
