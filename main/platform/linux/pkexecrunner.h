#pragma once

#include <string>
#include <vector>

#include "platform/privilegedrunner.h"

namespace brisolo::linux_backend {

// Runs the batch with administrator rights through pkexec (one polkit prompt), or directly
// when already root: as data through the installed helper where there is one, else as the
// shell line through /bin/sh, as from a build tree.
class PkexecRunner final : public PrivilegedRunner {
public:
    // Uses the helper installed beside the running program, if any.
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

// The helper installed with the program at `executable`: PREFIX/BINDIR/brisolo gives
// PREFIX/LIBEXECDIR/brisolo/brisolo-helper, when that is a regular file owned by root that
// only root may change. Empty for a program run from its build tree.
std::string installedHelperFor(const std::string& executable);

// The helper's arguments for `stops` followed by the flush, one argument a step. Nothing is
// filtered here: the helper checks every step itself.
std::vector<std::string> helperArguments(const QList<AdminStop>& stops);

}  // namespace brisolo::linux_backend
