#pragma once

#include <QSet>
#include <QString>

#include "platform/codeorigin.h"
#include "platform/servicemanager.h"

namespace brisolo {

// Which services are the platform's, judged by their units: the rule the service scan
// offers by and the privileged helper stops by, read again as root.

// Executable names that make a labelled service be named after its label.
const QSet<QString>& interpreterNames();

// How a running service's unit decides whether it is offered.
struct UnitVerdict {
    enum class Case {
        noUnitFile,  // transient, generated or without a file: the process rules decide
        platform,    // the unit or what it runs is the platform's: never offered
        offered,
    };
    Case verdict = Case::noUnitFile;
    QString program;  // what runs: the program, or the script of an interpreter
    bool interpreted = false;
};

// Judges `unit` by its unit file and its program: a packaged unit file is never offered; a
// unit file of our own is offered when its program is not the platform's, or when the
// program is an interpreter (then named after the unit, detailed by its script).
UnitVerdict judgeUnit(const UnitFacts& unit, const CodeOrigin& origin);

// Whether the executable name is one of interpreterNames(), also with a version after it
// ("python3.11"), as a program's file name is.
bool isInterpreter(const QString& executableName);

}  // namespace brisolo
