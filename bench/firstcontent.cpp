// Time to a window's first frame of content, seen from outside the process as a user sees
// it: from the spawn of a program (or a click on the agent's item) to the first drawing
// into a new top-level window that leaves it with more than one colour. Prints
// "MILLISECONDS RSS_KIB" of the window's process at that moment, then ends that process.
//   firstcontent [--cpus LIST] -- PROGRAM ARGS...     spawned here, pinned to LIST
//   firstcontent --activate AGENT_PID                 Activate(x, y) on the agent's item
// The X server should draw a plain root (Xvfb -br), so that only the client's own drawing
// counts.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pincpus.h"

namespace {

int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_NONE};
    std::free(reply);
    return atom;
}

// _NET_WM_PID of a window, or 0.
pid_t windowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return pid;
}

// Whether the window shows more than one colour now.
bool hasContent(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geometry) return false;
    const uint16_t width = geometry->width, height = geometry->height;
    std::free(geometry);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), nullptr);
    if (!image) return false;
    const int bytes = xcb_get_image_data_length(image);
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
    bool mixed = false;
    for (int i = 1; i < bytes / 4 && !mixed; ++i)
        mixed = (pixels[i] & 0xffffff) != (pixels[0] & 0xffffff);
    std::free(image);
    return mixed;
}

long parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    long ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

bool alive(pid_t pid) {
    return ::kill(pid, 0) == 0 && parentOf(pid) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cpus;
    pid_t agent = 0;
    int timeoutMs = 10000;
    int at = 1;
    for (; at < argc; ++at) {
        const std::string arg = argv[at];
        if (arg == "--cpus" && at + 1 < argc)
            cpus = argv[++at];
        else if (arg == "--activate" && at + 1 < argc)
            agent = static_cast<pid_t>(std::atoi(argv[++at]));
        else if (arg == "--timeout" && at + 1 < argc)
            timeoutMs = std::atoi(argv[++at]);
        else if (arg == "--") {
            ++at;
            break;
        }
    }
    if (agent == 0 && at >= argc) {
        std::fprintf(stderr,
                     "usage: firstcontent [--cpus LIST] -- PROGRAM ARGS | --activate PID\n");
        return 2;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 3;
    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damageExt || !damageExt->present) return 3;
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = intern(c, "_NET_WM_PID");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::unique_ptr<QCoreApplication> app;
    pid_t child = 0;
    const int64_t start = nowNs();
    if (agent) {
        app = std::make_unique<QCoreApplication>(argc, argv);
        const QString service = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(agent);
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        call << 640 << 0;
        if (!QDBusConnection::sessionBus().send(call)) return 4;
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
            QDBus::NoBlock);
    } else {
        child = ::fork();
        if (child == 0) {
            if (!cpus.empty()) pinToCpus(cpus);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execv(argv[at], argv + at);
            ::_exit(127);
        }
    }

    std::map<xcb_window_t, xcb_damage_damage_t> watched;
    pid_t shown = 0;
    int64_t elapsed = -1;
    const int fd = xcb_get_file_descriptor(c);
    while (elapsed < 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (!created->override_redirect && !watched.count(created->window)) {
                    const xcb_damage_damage_t damage = xcb_generate_id(c);
                    xcb_damage_create(c, damage, created->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    // Before the client draws: the request must leave now, not with the next.
                    xcb_flush(c);
                    watched[created->window] = damage;
                }
            } else if (type == damageExt->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                const auto it = watched.find(notify->drawable);
                if (it != watched.end() && elapsed < 0) {
                    xcb_damage_subtract(c, it->second, XCB_NONE, XCB_NONE);
                    xcb_flush(c);
                    const pid_t pid = windowPid(c, it->first, pidAtom);
                    const bool ours = agent ? (pid > 0 && parentOf(pid) == agent) : pid == child;
                    if (ours && hasContent(c, it->first)) {
                        elapsed = nowNs() - start;
                        shown = pid;
                    }
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) return 3;
        if ((nowNs() - start) / 1000000 > timeoutMs) break;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 20);
    }
    const long rss = shown ? residentKiB(shown) : 0;
    if (child) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    } else if (shown && parentOf(shown) == agent) {
        // The agent's child: it reaps it; wait until it has.
        ::kill(shown, SIGTERM);
        for (int i = 0; i < 200 && alive(shown); ++i) ::usleep(10000);
    }
    xcb_disconnect(c);
    if (elapsed < 0) {
        std::fprintf(stderr, "firstcontent: no content within %d ms\n", timeoutMs);
        return 1;
    }
    std::printf("%.2f %ld\n", static_cast<double>(elapsed) / 1e6, rss);
    return 0;
}
