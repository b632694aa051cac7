#include "platform/linux/pkexecrunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "helper/adminbatch.h"
#include "platform/linux/posixtoolrunner.h"

namespace brisolo::linux_backend {

namespace {

// Starts `argv` through pkexec unless already root and tells how it ended. pkexec is told
// never to start its text agent: a prompt on a terminal would stop the window by SIGTTOU.
AdminResult runAsAdministrator(std::vector<const char*> argv, bool helper) {
    const bool throughPkexec = ::geteuid() != 0;
    if (throughPkexec) argv.insert(argv.begin(), {"/usr/bin/pkexec", "--disable-internal-agent"});
    const CaughtRun caught = runCatchingErrors(argv);
    return adminResultOf(caught.status, caught.errors, throughPkexec, helper);
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Root's and nobody else's to change: anyone else could swap in a program of their own.
bool onlyRootMayChange(const std::string& path, bool directory) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const bool kind = directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    return kind && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

PkexecRunner::PkexecRunner() : m_helper(installedHelperFor("/proc/self/exe")) {}

PkexecRunner::PkexecRunner(std::string helper) : m_helper(std::move(helper)) {}

AdminResult PkexecRunner::run(const QString& scriptLine) const {
    const QByteArray line = scriptLine.toUtf8();
    if (line.contains('\0')) return {};  // sh would see a shorter line than we built
    return runAsAdministrator({"/bin/sh", "-c", line.constData()}, false);
}

AdminResult PkexecRunner::runBatch(const QString& scriptLine, const QList<AdminStop>& stops) const {
    if (m_helper.empty()) return run(scriptLine);
    const std::vector<std::string> arguments = helperArguments(stops);
    // The first argument picks the polkit action, and with it the prompt's words.
    std::vector<const char*> argv{m_helper.c_str(), stops.isEmpty() ? kCacheMode : kServicesMode};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return runAsAdministrator(std::move(argv), true);
}

AdminResult adminResultOf(int status, const QByteArray& errors, bool throughPkexec, bool helper) {
    AdminResult result;
    result.status = status;
    result.errors = QString::fromUtf8(errors).trimmed();
    if (status < 0) {
        result.outcome = AdminOutcome::failed;
    } else if (throughPkexec && status == kPkexecDismissed) {
        result.outcome = AdminOutcome::cancelled;
    } else if (throughPkexec && status == kPkexecRefused) {
        // pkexec's own messages are not translated. Without an agent, or without the
        // authority itself, nobody was asked.
        result.outcome =
            errors.contains("Not authorized") ? AdminOutcome::notAuthorized : AdminOutcome::noAgent;
    } else if (status == 0) {
        result.outcome = AdminOutcome::done;
    } else if (helper && status == kHelperBatchRefused) {
        result.outcome = AdminOutcome::batchRefused;
    } else if (!helper || status == kHelperFlushFailed) {
        // The shell line's status is its last command's: the flush.
        result.outcome = AdminOutcome::flushFailed;
    } else {
        result.outcome = AdminOutcome::failed;
    }
    // The helper names each step it would not take on a line of its own.
    result.stepsRefused = helper && result.ran() && errors.contains("abgelehnt");
    return result;
}

std::string installedHelperFor(const std::string& executable) {
    const std::string program = realPath(executable);
    const std::string bindir = "/" BRISOLO_INSTALL_BINDIR;
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos || slash < bindir.size()) return {};
    const std::string directory = program.substr(0, slash);
    if (!directory.ends_with(bindir)) return {};
    const std::string prefix = directory.substr(0, directory.size() - bindir.size());
    const std::string helperDir = realPath(prefix + "/" BRISOLO_INSTALL_LIBEXECDIR "/brisolo");
    if (helperDir.empty() || !onlyRootMayChange(helperDir, true)) return {};
    const std::string helper = helperDir + "/brisolo-helper";
    if (!onlyRootMayChange(helper, false) || ::access(helper.c_str(), X_OK) != 0) return {};
    return helper;
}

std::vector<std::string> helperArguments(const QList<AdminStop>& stops) {
    using helper::AdminItem;
    std::vector<std::string> arguments;
    for (const AdminStop& stop : stops) {
        arguments.push_back(
            stop.systemJob.isEmpty()
                ? helper::encodeItem({AdminItem::Kind::terminate, {}, stop.process})
                : helper::encodeItem(
                      {AdminItem::Kind::stopUnit, stop.systemJob.toStdString(), {}}));
    }
    arguments.push_back(helper::encodeItem({AdminItem::Kind::flush, {}, {}}));
    return arguments;
}

}  // namespace brisolo::linux_backend
