#include "platform/unitorigin.h"

namespace brisolo {

const QSet<QString>& interpreterNames() {
    static const QSet<QString> names{
        QStringLiteral("node"), QStringLiteral("python"), QStringLiteral("python3"),
        QStringLiteral("ruby"), QStringLiteral("perl"),   QStringLiteral("java"),
        QStringLiteral("bash"), QStringLiteral("sh"),     QStringLiteral("zsh"),
        QStringLiteral("deno"), QStringLiteral("bun"),    QStringLiteral("electron"),
    };
    return names;
}

bool isInterpreter(const QString& executableName) {
    if (interpreterNames().contains(executableName)) return true;
    // "python3.11", "ruby3.1", "node18": the name with its version.
    qsizetype end = executableName.size();
    while (end > 0 && (executableName[end - 1].isDigit() || executableName[end - 1] == u'.')) --end;
    return end > 0 && end < executableName.size() &&
           interpreterNames().contains(executableName.left(end));
}

UnitVerdict judgeUnit(const UnitFacts& unit, const CodeOrigin& origin) {
    UnitVerdict verdict;
    const QString& file = unit.fragmentPath;
    // Transient units and what generators write live under /run: no file that anyone
    // installed, so the process is judged as if no unit ran it.
    if (!file.startsWith(u'/') || file.startsWith(QLatin1String("/run/")) || unit.program.isEmpty())
        return verdict;
    verdict.verdict = UnitVerdict::Case::platform;
    if (isSystemPath(origin, file)) return verdict;  // a packaged unit is never offered
    verdict.program = unit.program;
    if (!isSystemPath(origin, unit.program)) {
        verdict.verdict = UnitVerdict::Case::offered;
        return verdict;
    }
    if (!isInterpreter(unit.program.mid(unit.program.lastIndexOf(u'/') + 1))) return verdict;
    // The system's interpreter running a unit of our own: the script is what the unit is.
    verdict.interpreted = true;
    verdict.verdict = UnitVerdict::Case::offered;
    for (qsizetype i = 1; i < unit.arguments.size(); ++i) {
        const QString& argument = unit.arguments[i];
        if (argument.startsWith(u'-')) continue;
        if (argument.startsWith(u'/')) verdict.program = argument;
        break;
    }
    return verdict;
}

}  // namespace brisolo
