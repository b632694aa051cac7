#include <QStringList>

#include "harness.h"
#include "memory/procrow.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString output = fuzz::text(data, size);
    const ProcessTable table = parseProcessTable(output);
    ProcessTable expected;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts))
        if (const auto row = parseProcRow(line)) expected.push_back(*row);
    fuzz::require(table == expected, "the table is the rows that parse, in order");
    return 0;
}
