#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/processcontrol.h"

namespace brisolo::helper {

// One step of the privileged batch. On the helper's command line each step is one argument:
// "unit=NAME", "process=PID:STARTTIME:UID" or "flush", so no step can spill into the next.
struct AdminItem {
    enum class Kind { stopUnit, terminate, flush };

    Kind kind = Kind::flush;
    std::string unit;         // stopUnit: the systemd unit, still to pass the label rule
    ProcessIdentity process;  // terminate: who must still run under the pid

    bool operator==(const AdminItem&) const = default;
};

// A batch beyond these bounds is refused whole: the engine never builds one, so it is
// either broken or hostile.
inline constexpr size_t kMaxItems = 256;
inline constexpr size_t kMaxBatchBytes = 32 * 1024;
// No systemd unit name is longer (UNIT_NAME_MAX); a longer argument is refused alone.
inline constexpr size_t kMaxArgument = 256;

// The argument that asks for `item`.
std::string encodeItem(const AdminItem& item);

// The step one argument asks for, or why it is refused. The unit's label is taken as it
// stands here: the helper checks it with the label rule before it is used.
struct DecodedItem {
    std::optional<AdminItem> item;
    std::string refusal;  // set exactly when `item` is absent
};
DecodedItem decodeItem(std::string_view argument);

// `text` made printable for a one-line message: quotes, backslashes, control and non-ASCII
// bytes as \xNN, cut after `limit` bytes.
std::string printable(std::string_view text, size_t limit = 64);

}  // namespace brisolo::helper
