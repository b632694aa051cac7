#pragma once

#include <string>
#include <vector>

#include "platform/privilegedrunner.h"

namespace brisolo::linux_backend {

// Runs the batch with administrator rights through pkexec (one polkit prompt), or directly
// when already root: as data through the helper, installed or in the build tree, once it has
// passed its trust check; else as the shell line through /bin/sh.
class PkexecRunner final : public PrivilegedRunner {
public:
    // Uses the helper of the running program (helperFor), if any.
    PkexecRunner();
    // Uses `helper` for batches; an empty path means the shell line always.
    explicit PkexecRunner(std::string helper);

    // No shell around the one we start; standard error discarded, standard output
    // inherited. pkexec answers 126 when the prompt is dismissed and 127 without an agent,
    // which both come out as false.
    bool run(const QString& scriptLine) const override;

    // Through the helper the stops travel as its arguments and no shell runs as root; the
    // polkit action bound to the helper's path then words the prompt.
    bool runBatch(const QString& scriptLine, const QList<AdminStop>& stops) const override;

    const std::string& helper() const { return m_helper; }

private:
    std::string m_helper;
};

// The helper for the program at `executable`: PREFIX/BINDIR/brisolo gives
// PREFIX/LIBEXECDIR/brisolo/brisolo-helper, and a program run from its build tree the
// helper built beside it; resolved, and only when it is an executable file. Whether it may
// be trusted is asked when it is about to run (helperDistrust).
std::string helperFor(const std::string& executable);

// Why the helper at `helper` must not run as root, or empty when it may: it and every folder
// above it up to "/" must be root's and writable by nobody else.
std::string helperDistrust(const std::string& helper);

// The helper's arguments for `stops` followed by the flush, one argument a step. Nothing is
// filtered here: the helper checks every step itself.
std::vector<std::string> helperArguments(const QList<AdminStop>& stops);

}  // namespace brisolo::linux_backend
