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

    // No shell around the one we start; standard error caught for the reason, standard
    // output inherited, standard input the null device.
    AdminResult run(const QString& scriptLine) const override;

    // Through the helper the stops travel as its arguments and no shell runs as root; its
    // first argument (kCacheMode without stops, else kServicesMode) picks the polkit action
    // whose message names what will happen.
    AdminResult runBatch(const QString& scriptLine, const QList<AdminStop>& stops) const override;

    const std::string& helper() const { return m_helper; }

private:
    std::string m_helper;
};

// The helper's first argument: the cache alone ("Normal"), or services and the cache
// ("Extrem"). The polkit policy binds one action to each (exec.argv1).
inline constexpr const char* kCacheMode = "mode=cache";
inline constexpr const char* kServicesMode = "mode=services";

// Exit statuses: pkexec's when the prompt was dismissed, and when nobody could be asked or
// the answer was no; the helper's when the flush failed, and when it refused the batch whole.
inline constexpr int kPkexecDismissed = 126;
inline constexpr int kPkexecRefused = 127;
inline constexpr int kHelperFlushFailed = 1;
inline constexpr int kHelperBatchRefused = 2;

// What an administrator run's exit `status` (-1: none) and standard error mean. 126 and 127
// are pkexec's only when `throughPkexec`; 1 and 2 are the helper's only when `helper` ran.
AdminResult adminResultOf(int status, const QByteArray& errors, bool throughPkexec, bool helper);

// The helper installed with the program at `executable`: PREFIX/BINDIR/brisolo gives
// PREFIX/LIBEXECDIR/brisolo/brisolo-helper, when that is a regular file owned by root that
// only root may change. Empty for a program run from its build tree.
std::string installedHelperFor(const std::string& executable);

// The helper's arguments for `stops` followed by the flush, one argument a step. Nothing is
// filtered here: the helper checks every step itself.
std::vector<std::string> helperArguments(const QList<AdminStop>& stops);

}  // namespace brisolo::linux_backend
