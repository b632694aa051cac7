#include "helper/adminbatch.h"

#include "platform/decimal.h"

namespace brisolo::helper {

namespace {

constexpr std::string_view kUnit = "unit=";
constexpr std::string_view kProcess = "process=";
constexpr std::string_view kFlush = "flush";

// Digits only, no sign, no space, and the value fits T.
template <typename T>
std::optional<T> number(std::string_view text) {
    return parseDecimal<T>(text);
}

DecodedItem refuse(std::string why) {
    return {std::nullopt, std::move(why)};
}

}  // namespace

std::string encodeItem(const AdminItem& item) {
    switch (item.kind) {
        case AdminItem::Kind::stopUnit:
            return std::string(kUnit) + item.unit;
        case AdminItem::Kind::terminate:
            return std::string(kProcess) + std::to_string(item.process.pid) + ':' +
                   std::to_string(item.process.startTime) + ':' + std::to_string(item.process.uid);
        case AdminItem::Kind::flush:
            break;
    }
    return std::string(kFlush);
}

DecodedItem decodeItem(std::string_view argument) {
    if (argument.size() > kMaxArgument) return refuse("zu lang");
    if (argument == kFlush) return {AdminItem{}, {}};
    if (argument.starts_with(kUnit)) {
        AdminItem item{AdminItem::Kind::stopUnit, std::string(argument.substr(kUnit.size())), {}};
        return {std::move(item), {}};
    }
    if (!argument.starts_with(kProcess)) return refuse("unbekannter Eintrag");

    std::string_view fields[3];
    std::string_view rest = argument.substr(kProcess.size());
    for (size_t i = 0; i < 3; ++i) {
        const size_t colon = rest.find(':');
        if ((colon == std::string_view::npos) != (i == 2)) return refuse("kein PID:START:UID");
        fields[i] = rest.substr(0, colon);
        if (colon != std::string_view::npos) rest.remove_prefix(colon + 1);
    }
    const auto pid = number<int32_t>(fields[0]);
    const auto startTime = number<uint64_t>(fields[1]);
    const auto uid = number<uint32_t>(fields[2]);
    if (!pid || !startTime || !uid) return refuse("PID, Startzeit und UID müssen Zahlen sein");
    // 0 and below would name process groups; 1 is init, which no cleaning ends.
    if (*pid < 2) return refuse("PID unter 2");
    return {AdminItem{AdminItem::Kind::terminate, {}, {*pid, *startTime, *uid}}, {}};
}

std::string printable(std::string_view text, size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == limit) {
            out += "…";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\'' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace brisolo::helper
