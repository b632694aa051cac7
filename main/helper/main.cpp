// The privileged half of a cleaning, started through pkexec: stops the listed root services
// in order, then flushes the file cache, and exits with the flush's status. It trusts
// nothing it is given: every step is checked here by the rules of what may be stopped, read
// again as root, and no shell ever runs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/adminbatch.h"
#include "helper/admission.h"
#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/packageorigin.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/toolrunner.h"

namespace {

using brisolo::helper::AdminItem;
using brisolo::helper::printable;

constexpr int kFlushFailed = 1;
constexpr int kBatchRefused = 2;

void say(const std::string& text) {
    std::fprintf(stderr, "brisolo-helper: %s\n", text.c_str());
}

// systemctl itself, never one found on a search path.
constexpr char kSystemctl[] = "/usr/bin/systemctl";

// Each step answers why it was refused, or nothing when it was done or tried.
std::optional<std::string> stopUnit(const std::string& unit, const brisolo::CodeOrigin& origin) {
    if (auto refusal = brisolo::helper::unitNameRefusal(unit)) return refusal;
    const QString show = brisolo::runTool(
        brisolo::linux_backend::PosixToolRunner::shared(), QString::fromLatin1(kSystemctl),
        {QStringLiteral("show"), QStringLiteral("-p"),
         QString::fromLatin1(brisolo::helper::kUnitProperties.data(),
                             qsizetype(brisolo::helper::kUnitProperties.size())),
         QStringLiteral("--"), QString::fromStdString(unit)});
    if (auto refusal = brisolo::helper::unitRefusal(unit, show, origin)) return refusal;
    // "--" keeps a name that starts with "-" from being read as an option.
    const int status =
        brisolo::linux_backend::runForStatus({kSystemctl, "stop", "--", unit.c_str()}, false);
    if (status != 0)
        say("Dienst " + unit + ": systemctl endete mit Status " + std::to_string(status));
    return std::nullopt;
}

std::optional<std::string> terminate(const brisolo::ProcessIdentity& recorded,
                                     const brisolo::CodeOrigin& origin) {
    using Outcome = brisolo::linux_backend::LinuxProcessControl::Outcome;
    if (auto refusal = brisolo::helper::processRefusal(recorded)) return refusal;
    std::optional<std::string> refusal;
    // The program is judged while a pidfd pins the process, so a pid reused in between is
    // never judged nor hit.
    const Outcome outcome = brisolo::linux_backend::LinuxProcessControl().signalIfAdmitted(
        recorded, SIGTERM, [&](const std::optional<QByteArray>& program) {
            refusal = brisolo::helper::programRefusal(program, origin);
            return !refusal;
        });
    if (outcome == Outcome::gone)
        return "Prozess passt nicht zu Startzeit und UID der Aufzeichnung (beendet oder ersetzt)";
    if (outcome == Outcome::failed)
        say("Prozess " + std::to_string(recorded.pid) + ": nicht beendet");
    return refusal;
}

int flushCache() {
    // The kernel drops clean pages only: write the dirty ones first.
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        say("Dateicache nicht geleert: /proc/sys/vm/drop_caches nicht beschreibbar");
        return kFlushFailed;
    }
    const bool written = ::write(fd, "1", 1) == 1;
    const bool closed = ::close(fd) == 0;
    if (written && closed) return 0;
    say("Dateicache nicht geleert");
    return kFlushFailed;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    size_t bytes = 0;
    for (std::string_view a : arguments) bytes += a.size() + 1;
    if (arguments.size() > brisolo::helper::kMaxItems || bytes > brisolo::helper::kMaxBatchBytes) {
        say("abgelehnt: " + std::to_string(arguments.size()) + " Einträge mit " +
            std::to_string(bytes) + " Bytes sind zu viel; nichts ausgeführt");
        return kBatchRefused;
    }

    // The package database as root sees it; built on the first question.
    const brisolo::linux_backend::PackageOrigin origin;
    // The first argument names the polkit action that was granted: the cache alone, or
    // services and the cache. An authorisation for the cache stops nothing.
    size_t first = 0;
    bool cacheOnly = false;
    if (!arguments.empty() && (arguments[0] == "mode=cache" || arguments[0] == "mode=services")) {
        cacheOnly = arguments[0] == "mode=cache";
        first = 1;
    }

    for (size_t i = first; i < arguments.size(); ++i) {
        const bool last = i + 1 == arguments.size();
        brisolo::helper::DecodedItem decoded = brisolo::helper::decodeItem(arguments[i]);
        if (decoded.item && decoded.item->kind == AdminItem::Kind::flush && !last)
            decoded = {std::nullopt, "der Dateicache wird nur als letzter Schritt geleert"};
        if (decoded.item && decoded.item->kind != AdminItem::Kind::flush && cacheOnly)
            decoded = {std::nullopt, "die Freigabe gilt nur für den Dateicache"};
        std::optional<std::string> refusal;
        if (!decoded.item) {
            refusal = decoded.refusal;
        } else if (decoded.item->kind == AdminItem::Kind::stopUnit) {
            refusal = stopUnit(decoded.item->unit, origin);
        } else if (decoded.item->kind == AdminItem::Kind::terminate) {
            refusal = terminate(decoded.item->process, origin);
        } else {
            return flushCache();
        }
        if (refusal) {
            say("abgelehnt: Eintrag " + std::to_string(i + 1) + " \"" + printable(arguments[i]) +
                "\": " + *refusal);
        }
    }
    // A batch without a flush (nothing the engine sends) has no status of its own.
    return 0;
}
