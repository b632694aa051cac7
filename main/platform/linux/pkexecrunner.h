#pragma once

#include <string>
#include <vector>

#include "platform/privilegedrunner.h"

namespace brisolo::linux_backend {

// Runs the batch with administrator rights through pkexec (one polkit prompt), or directly
// when already root, as the helper's arguments: its one encoding on Linux, and no shell runs
// as root. The helper is the installed one or the build tree's, and must pass its trust
// check right before it runs.
class PkexecRunner final : public PrivilegedRunner {
public:
    // Uses the helper of the running program (helperFor), if any.
    PkexecRunner();
    // Uses `helper`; with an empty path every batch fails.
    explicit PkexecRunner(std::string helper);

    // Standard error caught for the reason, standard output inherited, standard input the
    // null device. The first argument (kCacheMode without stops, else kServicesMode) picks the
    // polkit action whose message names what will happen.
    AdminResult run(const QList<AdminStop>& stops) const override;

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
// are pkexec's only when `throughPkexec`.
AdminResult adminResultOf(int status, const QByteArray& errors, bool throughPkexec);

// The helper for the program at `executable`: PREFIX/BINDIR/brisolo and
// PREFIX/LIBDIR/brisolo/brisolo-window give PREFIX/LIBEXECDIR/brisolo/brisolo-helper, and a
// program run from its build tree the
// helper built beside it; resolved, and only when it is an executable file. Whether it may
// be trusted is asked when it is about to run (helperDistrust).
std::string helperFor(const std::string& executable);

// Why the helper at `helper` must not run as root, or empty when it may: it and every folder
// above it up to "/" must be root's and writable by nobody else.
std::string helperDistrust(const std::string& helper);

// The helper's arguments for `stops` followed by the flush, one argument a step. Nothing is
// filtered here: the helper checks every step itself, as root.
std::vector<std::string> helperArguments(const QList<AdminStop>& stops);

}  // namespace brisolo::linux_backend
