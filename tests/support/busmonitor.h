#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/childprocess.h"

namespace brisolo::testing {

// A monitor on the session bus: dbus-monitor, which becomes one with BecomeMonitor, sees the
// messages that match its rules whoever sends them, and prints them; a child of ours.
class BusMonitor {
public:
    // One message as dbus-monitor printed it.
    struct Message {
        std::string kind;  // "method call", "method return", "error" or "signal"
        std::string sender, destination, member, errorName;
        unsigned serial = 0, replySerial = 0;
        // The top-level arguments as printed, e.g. `string "Brisolo"` or `uint32 7`.
        std::vector<std::string> arguments;

        // The text of string argument `i`; absent when it is not a string.
        std::optional<std::string> string(size_t i) const {
            const std::string prefix = "string \"";
            if (i >= arguments.size() || arguments[i].rfind(prefix, 0) != 0 ||
                arguments[i].size() <= prefix.size() || arguments[i].back() != '"')
                return std::nullopt;
            return arguments[i].substr(prefix.size(), arguments[i].size() - prefix.size() - 1);
        }
        // The value of uint32 argument `i`; absent when it is not one.
        std::optional<unsigned> uint32(size_t i) const {
            const std::string prefix = "uint32 ";
            if (i >= arguments.size() || arguments[i].rfind(prefix, 0) != 0) return std::nullopt;
            return static_cast<unsigned>(
                std::strtoul(arguments[i].c_str() + prefix.size(), nullptr, 10));
        }
    };

    // `rules`: match rules as AddMatch takes them.
    explicit BusMonitor(const std::vector<std::string>& rules)
        : m_monitor(arguments(rules), true) {}

    // Waits until the bus has made it a monitor: it then loses its own unique name, and from
    // there on nothing that matches is missed.
    bool started(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        if (!m_monitor.started()) return false;
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::string self;
        while (const auto message = next(left(end))) {
            if (message->kind != "signal" || message->sender != "org.freedesktop.DBus") continue;
            if (message->member == "NameAcquired") self = message->string(0).value_or("");
            if (message->member == "NameLost" && !self.empty() && message->string(0) == self)
                return true;
        }
        return false;
    }

    // The next message, absent on timeout or when the monitor ended.
    std::optional<Message> next(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::optional<Message> message = std::move(m_pending);
        m_pending.reset();
        // dbus-monitor writes each message whole and at once: when no line follows within a
        // moment, the message at hand is complete.
        constexpr std::chrono::milliseconds kRest(250);
        while (const auto line = m_monitor.readLine(message ? kRest : left(end))) {
            if (auto header = parseHeader(*line)) {
                if (message) {
                    m_pending = std::move(header);
                    return message;
                }
                message = std::move(header);
            } else if (message) {
                addArgument(*message, *line);
            }
        }
        return message;
    }

private:
    static std::vector<std::string> arguments(const std::vector<std::string>& rules) {
        std::vector<std::string> argv{"/usr/bin/dbus-monitor", "--session", "--monitor"};
        argv.insert(argv.end(), rules.begin(), rules.end());
        return argv;
    }

    static std::chrono::milliseconds left(std::chrono::steady_clock::time_point end) {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now()));
    }

    // "method return time=1.2 sender=:1.3 -> destination=:1.7 serial=9 reply_serial=5"
    static std::optional<Message> parseHeader(const std::string& line) {
        static const char* const kinds[] = {"method call", "method return", "error", "signal"};
        Message message;
        for (const char* kind : kinds)
            if (line.rfind(std::string(kind) + " time=", 0) == 0) message.kind = kind;
        if (message.kind.empty()) return std::nullopt;
        size_t at = message.kind.size();
        while (at < line.size()) {
            const size_t from = line.find_first_not_of(' ', at);
            if (from == std::string::npos) break;
            at = line.find(' ', from);
            std::string field = line.substr(from, at == std::string::npos ? at : at - from);
            if (!field.empty() && field.back() == ';') field.pop_back();
            const size_t equals = field.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
            if (key == "sender") message.sender = value;
            if (key == "destination") message.destination = value;
            if (key == "member") message.member = value;
            if (key == "error_name") message.errorName = value;
            if (key == "serial") message.serial = std::strtoul(value.c_str(), nullptr, 10);
            if (key == "reply_serial")
                message.replySerial = std::strtoul(value.c_str(), nullptr, 10);
        }
        return message;
    }

    // Top-level arguments are indented by three spaces; deeper lines belong to a container,
    // and a closing bracket ends one.
    static void addArgument(Message& message, const std::string& line) {
        if (line.size() < 4 || line.compare(0, 3, "   ") != 0 || line[3] == ' ' || line[3] == ']' ||
            line[3] == ')')
            return;
        message.arguments.push_back(line.substr(3));
    }

    ChildProcess m_monitor;
    std::optional<Message> m_pending;
};

}  // namespace brisolo::testing
