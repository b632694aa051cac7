#include "platform/linux/pkexecrunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "helper/adminbatch.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/linux/readfile.h"
#include "platform/trustedpath.h"

namespace brisolo::linux_backend {

namespace {

// Starts `argv` through pkexec unless already root and tells how it ended. pkexec is told
// never to start its text agent: a prompt on a terminal would stop the window by SIGTTOU.
AdminResult runAsAdministrator(std::vector<const char*> argv) {
    const bool throughPkexec = ::geteuid() != 0;
    if (throughPkexec) argv.insert(argv.begin(), {"/usr/bin/pkexec", "--disable-internal-agent"});
    const CaughtRun caught = runCatchingErrors(argv);
    return adminResultOf(caught.status, caught.errors, throughPkexec);
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

PkexecRunner::PkexecRunner() : m_helper(helperFor("/proc/self/exe")) {}

PkexecRunner::PkexecRunner(std::string helper) : m_helper(std::move(helper)) {}

AdminResult PkexecRunner::run(const QList<AdminStop>& stops) const {
    if (m_helper.empty()) {
        std::fprintf(stderr,
                     "brisolo: Administratorschritt nicht ausgeführt: kein Hilfsprogramm\n");
        return {.outcome = AdminOutcome::failed, .errors = QStringLiteral("kein Hilfsprogramm")};
    }
    // Judged right before it runs, not when it was found: whoever may change the helper or
    // swap a folder above it decides what root runs next.
    if (const std::string why = helperDistrust(m_helper); !why.empty()) {
        std::fprintf(stderr, "brisolo: Administratorschritt nicht ausgeführt: %s\n", why.c_str());
        return {.outcome = AdminOutcome::untrusted, .errors = QString::fromStdString(why)};
    }
    const std::vector<std::string> arguments = helperArguments(stops);
    std::vector<const char*> argv{m_helper.c_str(), stops.isEmpty() ? kCacheMode : kServicesMode};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return runAsAdministrator(std::move(argv));
}

AdminResult adminResultOf(int status, const QByteArray& errors, bool throughPkexec) {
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
    } else if (status == kHelperBatchRefused) {
        result.outcome = AdminOutcome::batchRefused;
    } else if (status == kHelperFlushFailed) {
        result.outcome = AdminOutcome::flushFailed;
    } else {
        result.outcome = AdminOutcome::failed;
    }
    // The helper names each step it would not take on a line of its own.
    result.stepsRefused = result.ran() && errors.contains("abgelehnt");
    return result;
}

std::string helperFor(const std::string& executable) {
    const std::string program = realPath(executable);
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string directory = program.substr(0, slash);
    // The agent lies in BINDIR, the window program in LIBDIR/brisolo.
    std::string helper;
    for (const std::string tail :
         {"/" BRISOLO_INSTALL_BINDIR, "/" BRISOLO_INSTALL_LIBDIR "/brisolo"}) {
        if (directory.size() > tail.size() && directory.ends_with(tail)) {
            const std::string prefix = directory.substr(0, directory.size() - tail.size());
            helper = realPath(prefix + "/" BRISOLO_INSTALL_LIBEXECDIR "/brisolo/brisolo-helper");
            break;
        }
    }
    if (helper.empty() && program.starts_with(BRISOLO_BUILD_DIR "/"))
        helper = realPath(BRISOLO_BUILD_HELPER);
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
