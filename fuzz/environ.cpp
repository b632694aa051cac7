// Another process's /proc/PID/environ and cmdline: NUL-separated entries it chose itself.
#include <string>

#include "harness.h"
#include "platform/linux/sessioncopies.h"

namespace {

// The entries of a NUL-separated text, the last one unterminated or empty.
std::vector<std::string_view> entries(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\0', start);
        out.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brisolo::linux_backend;
    const std::string_view text = brisolo::fuzz::view(data, size);
    const std::vector<std::string_view> all = entries(text);
    const SessionMark mark = parseSessionMark(text);
    // A value is the value of the first whole entry of its name.
    const auto firstValue = [&](std::string_view name) -> std::string {
        for (const std::string_view e : all)
            if (e.size() > name.size() && e.substr(0, name.size()) == name && e[name.size()] == '=')
                return std::string(e.substr(name.size() + 1));
        return {};
    };
    brisolo::fuzz::require(mark.busAddress.toStdString() == firstValue("DBUS_SESSION_BUS_ADDRESS"),
                           "the bus address is the first entry's value");
    brisolo::fuzz::require(mark.loginSession.toStdString() == firstValue("XDG_SESSION_ID"),
                           "the session id is the first entry's value");
    bool ui = false;
    for (const std::string_view e : all) ui = ui || e == "--ui";
    brisolo::fuzz::require(isWindowCommandLine(text) == ui, "--ui only as a whole argument");
    return 0;
}
