#include "platform/linux/pkexecrunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "helper/adminbatch.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/linux/trustedpath.h"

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

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

PkexecRunner::PkexecRunner() : m_helper(helperFor("/proc/self/exe")) {}

PkexecRunner::PkexecRunner(std::string helper) : m_helper(std::move(helper)) {}

bool PkexecRunner::run(const QString& scriptLine) const {
    const QByteArray line = scriptLine.toUtf8();
    if (line.contains('\0')) return false;  // sh would see a shorter line than we built
    return runAsAdministrator({"/bin/sh", "-c", line.constData()});
}

bool PkexecRunner::runBatch(const QString& scriptLine, const QList<AdminStop>& stops) const {
    if (m_helper.empty()) return run(scriptLine);
    // Judged right before it runs, not when it was found: whoever may change the helper or
    // swap a folder above it decides what root runs next.
    if (const std::string why = helperDistrust(m_helper); !why.empty()) {
        std::fprintf(stderr, "brisolo: Administratorschritt nicht ausgeführt: %s\n", why.c_str());
        return false;
    }
    const std::vector<std::string> arguments = helperArguments(stops);
    std::vector<const char*> argv{m_helper.c_str()};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return runAsAdministrator(std::move(argv));
}

std::string helperFor(const std::string& executable) {
    const std::string program = realPath(executable);
    const std::string bindir = "/" BRISOLO_INSTALL_BINDIR;
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string directory = program.substr(0, slash);
    std::string helper;
    if (directory.size() > bindir.size() && directory.ends_with(bindir)) {
        const std::string prefix = directory.substr(0, directory.size() - bindir.size());
        helper = realPath(prefix + "/" BRISOLO_INSTALL_LIBEXECDIR "/brisolo/brisolo-helper");
    } else if (program.starts_with(BRISOLO_BUILD_DIR "/")) {
        helper = realPath(BRISOLO_BUILD_HELPER);
    }
    return !helper.empty() && isExecutableFile(helper) ? helper : std::string();
}

std::string helperDistrust(const std::string& helper) {
    const std::string why = distrustOf(helper, {0});
    return why.empty() ? why : "das Hilfsprogramm ist nicht vertrauenswürdig: " + why;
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
