#include "harness.h"
#include "platform/linux/linuxadmincommands.h"
#include "platform/macos/launchdcommands.h"

using namespace brisolo;

namespace {

// The command with every number replaced by "#": what is left must be fixed text.
QString shape(const QString& command) {
    QString out;
    for (qsizetype i = 0; i < command.size(); ++i) {
        if (!command[i].isDigit()) {
            out += command[i];
            continue;
        }
        while (i + 1 < command.size() && command[i + 1].isDigit()) ++i;
        out += u'#';
    }
    return out;
}

}  // namespace

// Input: an identity (pid, start time, uid), then a label.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader in(data, size);
    ProcessIdentity process;
    process.pid = in.take<int32_t>();
    process.startTime = in.take<uint64_t>();
    process.uid = in.take<uint32_t>();
    const QString label = QString::fromUtf8(in.rest());
    const linux_backend::LinuxAdminCommands admin;

    const QString terminate = admin.terminateProcess(process);
    if (process.pid <= 0) {
        fuzz::require(terminate == QStringLiteral("true"), "no kill of pid 0 or below");
    } else {
        fuzz::require(shape(terminate) == shape(admin.terminateProcess({1, 1, 1})),
                      "the identity check is fixed text and numbers");
        fuzz::require(
            terminate.contains(QStringLiteral("/bin/kill -TERM ") + QString::number(process.pid)),
            "the kill names the pid");
    }

    const QString stop = admin.stopSystemJob(label);
    if (stop != QStringLiteral("true")) {
        fuzz::require(stop == QStringLiteral("/usr/bin/systemctl stop -- ") + label +
                                  QStringLiteral(" || true"),
                      "a label is placed as it is");
        for (const QChar c : label)
            fuzz::require(
                c.isLetterOrNumber() ? c.unicode() < 128 : (c == u'.' || c == u'_' || c == u'-'),
                "only a plain label reaches the command");
    }

    // launchd's dialect: the same guard on the pid; osascript gets the script only when
    // nothing in it could end the quotation.
    const macos_backend::LaunchdAdminCommands launchd;
    const QString kill = launchd.terminateProcess(process);
    if (process.pid <= 0)
        fuzz::require(kill == QStringLiteral("true"), "no kill of pid 0 or below on macOS");
    if (const auto source = macos_backend::osascriptSource(label)) {
        fuzz::require(source->count(u'"') == 2 && !source->contains(u'\\'),
                      "the script stays inside its quotation");
        fuzz::require(source->contains(label), "the script is placed as it is");
    }
    return 0;
}
