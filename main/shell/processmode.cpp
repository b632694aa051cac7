#include "shell/processmode.h"

#include <cstring>

namespace brisolo {

ProcessMode processMode(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--ui"), Qt::CaseSensitive) ? ProcessMode::window
                                                                         : ProcessMode::agent;
}

ProcessMode processMode(int argc, const char* const* argv) {
    // Before any Qt object exists, so on the raw bytes.
    for (int i = 0; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "--ui") == 0) return ProcessMode::window;
    return ProcessMode::agent;
}

}  // namespace brisolo
