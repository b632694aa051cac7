#include "platform/linux/x11properties.h"

#include <algorithm>
#include <cstring>

namespace brisolo::linux_backend {

std::vector<uint32_t> propertyItems(const PropertyReply& reply, uint32_t type) {
    if (reply.format != 32 || reply.type != type) return {};
    std::vector<uint32_t> items(static_cast<size_t>(reply.value.size()) / 4);
    // Copied, not cast: nothing promises the bytes are aligned.
    if (!items.empty()) std::memcpy(items.data(), reply.value.data(), items.size() * 4);
    return items;
}

std::optional<QByteArray> propertyBytes(const PropertyReply& reply, uint32_t type) {
    if (reply.format != 8 || reply.type != type) return std::nullopt;
    return reply.value.toByteArray();
}

bool listsAtom(const PropertyReply& reply, uint32_t atomType, uint32_t atom) {
    const std::vector<uint32_t> atoms = propertyItems(reply, atomType);
    return std::find(atoms.cbegin(), atoms.cend(), atom) != atoms.cend();
}

std::optional<uint32_t> singleWindow(const PropertyReply& reply, uint32_t windowType) {
    const std::vector<uint32_t> windows = propertyItems(reply, windowType);
    if (windows.size() != 1) return std::nullopt;
    return windows[0];
}

bool isWindowOf(const PropertyReply& wmPid, uint32_t cardinalType,
                const PropertyReply& clientMachine, uint32_t stringType, int32_t pid,
                QByteArrayView host) {
    if (pid <= 0) return false;
    const std::vector<uint32_t> owner = propertyItems(wmPid, cardinalType);
    if (owner.size() != 1 || owner[0] != static_cast<uint32_t>(pid)) return false;
    const std::optional<QByteArray> machine = propertyBytes(clientMachine, stringType);
    return !machine || machine->isEmpty() || *machine == host;
}

}  // namespace brisolo::linux_backend
