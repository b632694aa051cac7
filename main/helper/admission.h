#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codeorigin.h"
#include "platform/processcontrol.h"

namespace brisolo::helper {

// What the helper, as root, agrees to do: the same rules the window applies when it offers a
// service, read again here, since the window runs as the user and is no judge of what root
// may do. Each answers why a step is refused, or nothing when it may go ahead; whatever
// cannot be established refuses.

// The properties the helper asks systemd about a unit, in `systemctl show -p` form.
inline constexpr std::string_view kUnitProperties = "Id,LoadState,FragmentPath,ExecStart";

// Before anyone is asked: only a service unit, by a name the label rule admits.
std::optional<std::string> unitNameRefusal(std::string_view unit);

// `show` is systemctl's answer for `unit` (kUnitProperties): systemd must know the unit by
// that name and have loaded it from a file, and the service scan's rule (judgeUnit) must
// offer it: neither that file nor its program the platform's, unless the program is the
// system's interpreter running a unit of our own.
std::optional<std::string> unitRefusal(std::string_view unit, QStringView show,
                                       const CodeOrigin& origin);

// Before the process is looked at: only root's, and none of the first pids.
std::optional<std::string> processRefusal(const ProcessIdentity& recorded);

// The program the process runs (absent when unreadable) must be no platform code.
std::optional<std::string> programRefusal(const std::optional<QByteArray>& program,
                                          const CodeOrigin& origin);

}  // namespace brisolo::helper
