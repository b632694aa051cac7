#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

namespace brisolo::linux_backend {

// A window property as the X server returned it; other programs set these, so every
// reader below takes any bytes.
struct PropertyReply {
    uint32_t type = 0;   // the property's type atom; 0 when the property is unset
    uint8_t format = 0;  // bits per item: 8, 16 or 32
    QByteArrayView value;
};

// The 32-bit items of a property of `type`; empty when it is unset or of another type or
// format. A partial item at the end is no item.
std::vector<uint32_t> propertyItems(const PropertyReply& reply, uint32_t type);

// The bytes of an 8-bit property of `type` (a STRING, say); absent otherwise.
std::optional<QByteArray> propertyBytes(const PropertyReply& reply, uint32_t type);

// True when a list of atoms (type ATOM) holds `atom`: a feature in _NET_SUPPORTED, a
// protocol in WM_PROTOCOLS.
bool listsAtom(const PropertyReply& reply, uint32_t atomType, uint32_t atom);

// The one window a _NET_SUPPORTING_WM_CHECK property (type WINDOW) names, or absent.
std::optional<uint32_t> singleWindow(const PropertyReply& reply, uint32_t windowType);

// True when a window belongs to process `pid` of this machine: its _NET_WM_PID (CARDINAL)
// is that pid, and its WM_CLIENT_MACHINE (STRING), where set, is `host`; a client on
// another machine may carry the same number.
bool isWindowOf(const PropertyReply& wmPid, uint32_t cardinalType,
                const PropertyReply& clientMachine, uint32_t stringType, int32_t pid,
                QByteArrayView host);

}  // namespace brisolo::linux_backend
