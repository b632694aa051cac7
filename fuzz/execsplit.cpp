#include "harness.h"
#include "platform/linux/desktopentry.h"

using namespace brisolo;

namespace {

// An Exec line that gives exactly `arguments`: each one quoted, the four characters that
// quoting keeps special escaped.
QString joined(const QStringList& arguments) {
    QString line;
    for (const QString& argument : arguments) {
        if (!line.isEmpty()) line += u' ';
        line += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') line += u'\\';
            line += c;
        }
        line += u'"';
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString exec = fuzz::text(data, size);
    const QStringList arguments = linux_backend::execArguments(exec);
    fuzz::require(linux_backend::execArguments(joined(arguments)) == arguments,
                  "split, joined and split again gives the same arguments");
    return 0;
}
