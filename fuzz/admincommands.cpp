#include "harness.h"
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

// Input: an identity (pid, start time, uid), t// Input: an identity (pid, start time, uid), then a
// label.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader in(data, size);
    ProcessIdentity process;
    process.pid = in.take<int32_t>();
    process.startTime = in.take<uint64_t>();
    process.uid = in.take<uint32_t>();
    const QString label = QString::fromUtf8(in.rest());
    const macos_backend::LaunchdAdminCommands launchd;

    const QString kill = launchd.terminateProcess(process);
    if (process.pid <= 0) {
        fuzz::require(kill == QStringLiteral("true"), "no kill of pid 0 or below");
    } else {
        fuzz::require(shape(kill) == shape(launchd.terminateProcess({1, 1, 1})),
                      "the kill is fixed text and numbers");
    }

    const QString stop = launchd.stopSystemJob(label);
    if (stop != QStringLiteral("true")) {
        fuzz::require(stop == QStringLiteral("/bin/launchctl bootout system/") + label +
                                  QStringLiteral(" || true"),
                      "a label is placed as it is");
        for (const QChar c : label)
            fuzz::require(
                c.isLetterOrNumber() ? c.unicode() < 128 : (c == u'.' || c == u'_' || c == u'-'),
                "only a plain label reaches the command");
    }

    // The whole batch: whatever the label, the script stays inside osascript's quotation.
    const QString script = macos_backend::launchdScript({{label, {}}, {{}, process}});
    fuzz::require(script.endsWith(QStringLiteral(" ; /usr/sbin/purge")), "the flush comes last");
    fuzz::require(macos_backend::osascriptSource(script).has_value(),
                  "the script stays inside its quotation");
    if (const auto source = macos_backend::osascriptSource(label)) {
        fuzz::require(source->count(u'"') == 2 && !source->contains(u'\\'),
                      "the text stays inside its quotation");
        fuzz::require(source->contains(label), "the text is placed as it is");
    }
    return 0;
}
