#include "helper/admission.h"

#include <QString>

#include "platform/linux/systemdservices.h"
#include "platform/safelabel.h"
#include "platform/unitorigin.h"

namespace brisolo::helper {

std::optional<std::string> unitNameRefusal(std::string_view unit) {
    if (!isSafeLabel(QString::fromUtf8(unit.data(), qsizetype(unit.size()))))
        return "Dienstname mit unzulässigen Zeichen";
    // Targets, sockets, mounts and the rest carry the system itself, not a vendor's program.
    constexpr std::string_view kService = ".service";
    if (unit.size() <= kService.size() || !unit.ends_with(kService))
        return "nur Dienste (.service) werden gestoppt";
    return std::nullopt;
}

std::optional<std::string> unitRefusal(std::string_view unit, QStringView show,
                                       const CodeOrigin& origin) {
    const QList<linux_backend::UnitProperties> blocks = linux_backend::parseShowBlocks(show);
    if (blocks.size() != 1) return "systemd gibt keine Auskunft über den Dienst";
    const linux_backend::UnitProperties& block = blocks.front();
    UnitFacts facts;
    facts.id = block.value(QStringLiteral("Id"));
    // An alias resolves to another unit, whose name the window never saw.
    if (facts.id != QString::fromUtf8(unit.data(), qsizetype(unit.size())))
        return "systemd kennt den Dienst nicht unter diesem Namen";
    if (block.value(QStringLiteral("LoadState")) != QLatin1String("loaded"))
        return "systemd kennt den Dienst nicht";
    facts.fragmentPath = block.value(QStringLiteral("FragmentPath"));
    if (const std::optional<linux_backend::ExecCommand> command =
            linux_backend::execStartCommand(block.value(QStringLiteral("ExecStart")))) {
        facts.program = command->path;
        facts.arguments = command->arguments;
    }
    // The service scan's own rule: what it would not offer is not stopped here either.
    switch (judgeUnit(facts, origin).verdict) {
        case UnitVerdict::Case::offered:
            return std::nullopt;
        case UnitVerdict::Case::platform:
            return "die Unit-Datei oder ihr Programm gehört zum System";
        case UnitVerdict::Case::noUnitFile:
            break;
    }
    return "der Dienst hat keine eigene Unit-Datei mit Programm";
}

std::optional<std::string> processRefusal(const ProcessIdentity& recorded) {
    // The user's own processes are ended with the user's rights, never here.
    if (recorded.uid != 0) return "nur Prozesse von root werden hier beendet";
    if (recorded.pid < kFirstOfferablePid) return "PID unter 101 gehört zum System";
    return std::nullopt;
}

std::optional<std::string> programRefusal(const std::optional<QByteArray>& program,
                                          const CodeOrigin& origin) {
    if (!program) return "Programm des Prozesses nicht lesbar";
    if (isSystemPath(origin, QString::fromLocal8Bit(*program)))
        return "das Programm des Prozesses gehört zum System";
    return std::nullopt;
}

}  // namespace brisolo::helper
