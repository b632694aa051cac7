#include "platform/linux/pkexecrunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "helper/adminbatch.h"
#include "platform/linux/posixtoolrunner.h"

namespace brisolo::linux_backend {

namespace {

// Starts `argv` through pkexec unless already root, with standard error discarded, and
// answers whether it exited with status 0.
bool runAsAdministrator(std::vector<const char*> argv) {
    if (::geteuid() != 0) argv.insert(argv.begin(), "/usr/bin/pkexec");
    return runForStatus(argv, true) == 0;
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

bool PkexecRunner::run(const QString& scriptLine) const {
    const QByteArray line = scriptLine.toUtf8();
    if (line.contains('\0')) return false;  // sh would see a shorter line than we built
    return runAsAdministrator({"/bin/sh", "-c", line.constData()});
}

bool PkexecRunner::runBatch(const QString& scriptLine, const QList<AdminStop>& stops) const {
    if (m_helper.empty()) return run(scriptLine);
    const std::vector<std::string> arguments = helperArguments(stops);
    std::vector<const char*> argv{m_helper.c_str()};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return runAsAdministrator(std::move(argv));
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
