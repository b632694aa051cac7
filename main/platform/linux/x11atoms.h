#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace brisolo::linux_backend {

// Atoms by name, all asked of the X server in one round trip and kept while this lives.
// Header-only and on xcb alone, so that the test programs share it.
template <size_t N>
class X11Atoms {
public:
    X11Atoms(xcb_connection_t* connection, const std::array<const char*, N>& names) {
        std::array<xcb_intern_atom_cookie_t, N> cookies;
        for (size_t i = 0; i < N; ++i)
            cookies[i] = xcb_intern_atom(connection, 0,
                                         static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        for (size_t i = 0; i < N; ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
            m_atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            m_complete = m_complete && reply;
            std::free(reply);
        }
    }

    // False when the server failed to answer for any name; those atoms are XCB_ATOM_NONE.
    bool complete() const { return m_complete; }
    xcb_atom_t operator[](size_t i) const { return m_atoms[i]; }

private:
    std::array<xcb_atom_t, N> m_atoms{};
    bool m_complete = true;
};

}  // namespace brisolo::linux_backend
