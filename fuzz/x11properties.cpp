#include "platform/linux/x11properties.h"

#include <algorithm>
#include <cstring>

#include "harness.h"

using namespace brisolo;

namespace {

constexpr uint32_t kTypes[] = {0, 4 /* ATOM */, 6 /* CARDINAL */, 31 /* STRING */, 33 /* WINDOW */};

// A property of one of the common types and formats, its bytes from the input.
linux_backend::PropertyReply property(fuzz::Reader& in, QByteArray& storage) {
    linux_backend::PropertyReply reply;
    reply.type = kTypes[in.take<uint8_t>() % std::size(kTypes)];
    reply.format = in.take<uint8_t>();
    const auto length = in.take<uint8_t>();
    for (int i = 0; i < length && !in.empty(); ++i) storage.append(in.take<char>());
    reply.value = storage;
    return reply;
}

}  // namespace

// Input: a pid, then two properties (a _NET_WM_PID and a WM_CLIENT_MACHINE, say).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader in(data, size);
    const auto pid = in.take<int32_t>();
    QByteArray first, second;
    const linux_backend::PropertyReply a = property(in, first);
    const linux_backend::PropertyReply b = property(in, second);

    for (const uint32_t type : kTypes) {
        const std::vector<uint32_t> items = linux_backend::propertyItems(a, type);
        if (a.format == 32 && a.type == type) {
            fuzz::require(items.size() == static_cast<size_t>(a.value.size()) / 4,
                          "every whole item is read");
            fuzz::require(
                items.empty() || std::memcmp(items.data(), a.value.data(), items.size() * 4) == 0,
                "items are the bytes in host order");
        } else {
            fuzz::require(items.empty(), "a property of another type or format has no items");
        }
        const auto text = linux_backend::propertyBytes(a, type);
        fuzz::require(text ? a.format == 8 && a.type == type && *text == a.value
                           : a.format != 8 || a.type != type,
                      "an 8-bit property is read whole");
        if (const auto window = linux_backend::singleWindow(a, type))
            fuzz::require(items.size() == 1 && items[0] == *window, "one window, the one listed");
    }
    const auto atom = in.take<uint32_t>();
    const std::vector<uint32_t> atoms = linux_backend::propertyItems(b, 4);
    fuzz::require(linux_backend::listsAtom(b, 4, atom) ==
                      (std::find(atoms.cbegin(), atoms.cend(), atom) != atoms.cend()),
                  "an atom is listed when it is one of the items");
    if (linux_backend::isWindowOf(a, 6, b, 31, pid, "host")) {
        fuzz::require(pid > 0 && linux_backend::propertyItems(a, 6) ==
                                     std::vector<uint32_t>{static_cast<uint32_t>(pid)},
                      "a window is the pid's when its one pid item says so");
    }
    return 0;
}
