// The privileged helper's judgement of a unit from whatever systemctl printed: it may only
// agree to stop the very unit it was asked about, loaded from a file of its own that no
// package owns.
#include "helper/admission.h"

#include "harness.h"

using namespace brisolo;

namespace {

// Only files under /opt are someone else's here; everything else is the platform's.
class OptIsForeign : public CodeOrigin {
public:
    OriginVerdict verdict(const QString& path) const override {
        return path.startsWith(QLatin1String("/opt/")) ? OriginVerdict::other
                                                       : OriginVerdict::platform;
    }
};

}  // namespace

// Input: the unit's name up to the first newline, then systemctl's answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::view(data, size);
    const size_t newline = input.find('\n');
    const std::string_view unit = input.substr(0, newline);
    const QString show = newline == std::string_view::npos
                             ? QString()
                             : fuzz::text(data + newline + 1, size - newline - 1);
    if (helper::unitNameRefusal(unit)) return 0;
    fuzz::require(unit.ends_with(".service"), "only services pass the name rule");
    if (helper::unitRefusal(unit, show, OptIsForeign())) return 0;
    const QString id = QString::fromUtf8(unit.data(), qsizetype(unit.size()));
    fuzz::require(show.contains(QStringLiteral("Id=") + id), "the unit is the one asked about");
    fuzz::require(show.contains(QLatin1String("LoadState=loaded")), "systemd has loaded it");
    fuzz::require(show.contains(QLatin1String("FragmentPath=/opt/")), "its file is no package's");
    return 0;
}
