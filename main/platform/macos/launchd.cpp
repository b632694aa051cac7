#include "platform/macos/launchd.h"

#include <plist/plist.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/macos/platformcode.h"
#include "platform/toolrunner.h"

namespace brisolo::macos_backend {

namespace {

const QString kLaunchctl = QStringLiteral("/bin/launchctl");
// Job definitions are a few kilobytes and nest a handful of levels; a file beyond either
// limit is not one. libplist's reader recurses once per level, checking each level against
// all above it, so depth is checked before it sees the file.
constexpr qsizetype kMaxDefinitionBytes = 256 * 1024;
constexpr int kMaxDefinitionDepth = 32;

uint64_t bigEndian(const char* bytes, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The shape of a binary property list, read from its object table without building it: true
// when every path from the top object passes at most `maxDepth` objects, none leads back
// into itself and no string on them holds a NUL. Each object is walked once, so shared ones cost
// nothing more. A table that does not add up is left for libplist to refuse.
bool binaryShapeSound(QByteArrayView data, int maxDepth) {
    constexpr qsizetype kHeader = 8, kTrailer = 32;
    if (data.size() < kHeader + kTrailer) return true;
    const char* trailer = data.data() + data.size() - kTrailer;
    const int offsetSize = static_cast<unsigned char>(trailer[6]);
    const int refSize = static_cast<unsigned char>(trailer[7]);
    const uint64_t objects = bigEndian(trailer + 8, 8);
    const uint64_t top = bigEndian(trailer + 16, 8);
    const uint64_t table = bigEndian(trailer + 24, 8);
    const auto end = static_cast<uint64_t>(data.size() - kTrailer);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objects == 0 ||
        top >= objects || table < kHeader || table > end ||
        objects > (end - table) / static_cast<uint64_t>(offsetSize))
        return true;

    // An object's kind (the marker's high half), its count and where its content starts;
    // absent when it does not fit before the offset table.
    struct Object {
        int kind;
        uint64_t count, content;
    };
    const auto objectAt = [&](uint64_t object) -> std::optional<Object> {
        const uint64_t at = bigEndian(data.data() + table + object * offsetSize, offsetSize);
        if (at < kHeader || at >= table) return std::nullopt;
        const auto marker = static_cast<unsigned char>(data[at]);
        Object o{marker >> 4, marker & 0x0Fu, at + 1};
        if (o.count == 0x0F && o.kind >= 0x4) {  // the count follows as an integer object
            if (o.content >= table) return std::nullopt;
            const auto intMarker = static_cast<unsigned char>(data[o.content]);
            const uint64_t width = uint64_t(1) << (intMarker & 0x0F);
            if ((intMarker >> 4) != 0x1 || width > 8 || o.content + 1 + width > table)
                return std::nullopt;
            o.count = bigEndian(data.data() + o.content + 1, static_cast<int>(width));
            o.content += 1 + width;
        }
        return o;
    };
    // A string that holds a NUL: libplist cuts it short or asserts on it.
    const auto holdsNul = [&](const Object& o) {
        const uint64_t unit = o.kind == 0x5 ? 1 : o.kind == 0x6 ? 2 : 0;
        if (unit == 0 || o.count > (table - o.content) / unit) return false;
        for (uint64_t i = 0; i < o.count; ++i) {
            const char* c = data.data() + o.content + i * unit;
            if (c[0] == '\0' && (unit == 1 || c[1] == '\0')) return true;
        }
        return false;
    };
    // Where the references of a container start and how many there are.
    const auto children = [&](const Object& o, uint64_t& first, uint64_t& count) {
        count = 0;
        if (o.kind != 0xA && o.kind != 0xC && o.kind != 0xD) return;
        uint64_t n = o.count;
        if (o.kind == 0xD) n = n > UINT64_MAX / 2 ? UINT64_MAX : n * 2;  // keys, then values
        if (n > (table - o.content) / static_cast<uint64_t>(refSize)) return;
        first = o.content;
        count = n;
    };

    enum : uint8_t { unseen, open, closed };
    std::vector<uint8_t> state(objects, unseen);
    std::vector<int> height(objects, 0);  // objects on the longest path down, once closed
    struct Frame {
        uint64_t object, first, count, next = 0;
        int height = 0;
    };
    std::vector<Frame> path;
    const auto enter = [&](uint64_t object) {
        state[object] = open;
        Frame frame{object, 0, 0};
        if (const std::optional<Object> o = objectAt(object)) {
            if (holdsNul(*o)) return false;
            children(*o, frame.first, frame.count);
        }
        path.push_back(frame);
        return static_cast<int>(path.size()) <= maxDepth;
    };
    if (!enter(top)) return false;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.count) {
            const int own = frame.height + 1;
            height[frame.object] = own;
            state[frame.object] = closed;
            path.pop_back();
            if (!path.empty()) path.back().height = std::max(path.back().height, own);
            continue;
        }
        const uint64_t child = bigEndian(data.data() + frame.first + frame.next * refSize, refSize);
        ++frame.next;
        if (child >= objects) return true;       // a broken reference: libplist refuses the file
        if (state[child] == open) return false;  // a cycle
        if (state[child] == closed) {
            if (static_cast<int>(path.size()) + height[child] > maxDepth) return false;
            frame.height = std::max(frame.height, height[child]);
            continue;
        }
        if (!enter(child)) return false;
    }
    return true;
}

// Nesting of an XML property list by its <array> and <dict> tags. Tags inside comments
// count too, which only errs toward refusing an odd file.
bool xmlDepthWithin(QByteArrayView data, int maxDepth) {
    int depth = 0;
    for (qsizetype at = data.indexOf('<'); at >= 0; at = data.indexOf('<', at + 1)) {
        const QByteArrayView tag = data.sliced(at + 1);
        const bool closing = tag.startsWith('/');
        const QByteArrayView name = closing ? tag.sliced(1) : tag;
        qsizetype length = 0;
        if (name.startsWith("array"))
            length = 5;
        else if (name.startsWith("dict"))
            length = 4;
        else
            continue;
        const char after = name.size() > length ? name[length] : '\0';
        if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r' &&
            after != '/')
            continue;  // another tag that starts alike
        if (closing) {
            --depth;
            continue;
        }
        const qsizetype close = name.indexOf('>');
        if (close > 0 && name[close - 1] == '/') continue;  // "<array/>" holds nothing
        if (++depth > maxDepth) return false;
    }
    return true;
}

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

PlistPtr parsePropertyList(const QByteArray& data) {
    plist_t root = nullptr;
    if (data.startsWith("bplist")) {
        if (!binaryShapeSound(data, kMaxDefinitionDepth)) return nullptr;
        plist_from_bin(data.constData(), static_cast<uint32_t>(data.size()), &root);
    } else {
        if (!xmlDepthWithin(data, kMaxDefinitionDepth)) return nullptr;
        plist_from_xml(data.constData(), static_cast<uint32_t>(data.size()), &root);
    }
    return PlistPtr(root);
}

// A string node's text; absent for a node of another type. A NUL inside a string makes
// the whole file malformed (libplist's own reader would assert on it), so it sets
// `malformed` instead.
std::optional<QString> textOf(plist_t node, bool& malformed) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (value == nullptr || length > static_cast<uint64_t>(kMaxDefinitionBytes) ||
        std::memchr(value, '\0', length) != nullptr) {
        malformed = true;
        return std::nullopt;
    }
    return QString::fromUtf8(value, static_cast<qsizetype>(length));
}

// A process id as launchctl prints it: digits only, above 0.
std::optional<int32_t> jobPid(QStringView field) {
    if (field.isEmpty()) return std::nullopt;
    for (const QChar c : field)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const int32_t pid = field.toInt(&ok, 10);
    if (!ok || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

QHash<int32_t, QString> parseLaunchctlList(QStringView output) {
    QHash<int32_t, QString> jobs;
    bool header = true;
    for (QStringView line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (header) {
            header = false;
            continue;
        }
        const QList<QStringView> fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.size() < 3) continue;
        const std::optional<int32_t> pid = jobPid(fields[0]);
        if (!pid) continue;
        const QString label = fields[2].toString();
        if (isPlatformIdentifier(label) || label.startsWith(QLatin1String("application.")))
            continue;
        jobs.insert(*pid, label);
    }
    return jobs;
}

QHash<int32_t, QString> launchdJobs(const ToolRunner& tools) {
    return parseLaunchctlList(runTool(tools, kLaunchctl, {QStringLiteral("list")}));
}

std::optional<std::pair<QString, QString>> parseJobDefinition(const QByteArray& data) {
    if (data.isEmpty() || data.size() > kMaxDefinitionBytes) return std::nullopt;
    const PlistPtr root = parsePropertyList(data);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

    bool malformed = false;
    const std::optional<QString> label =
        textOf(plist_dict_get_item(root.get(), "Label"), malformed);
    // launchd refuses a job without a label, and so does this reader.
    if (!label || label->isEmpty() || isPlatformIdentifier(*label)) return std::nullopt;

    std::optional<QString> program = textOf(plist_dict_get_item(root.get(), "Program"), malformed);
    if (malformed) return std::nullopt;
    if (program && !program->isEmpty()) return std::pair{*label, *program};

    const plist_t arguments = plist_dict_get_item(root.get(), "ProgramArguments");
    if (arguments == nullptr || plist_get_node_type(arguments) != PLIST_ARRAY) return std::nullopt;
    const uint32_t count = plist_array_get_size(arguments);
    if (count == 0) return std::nullopt;
    QStringList texts;
    // Only a list made wholly of texts counts, as a typed read of it would demand.
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<QString> text = textOf(plist_array_get_item(arguments, i), malformed);
        if (!text) return std::nullopt;
        texts << *text;
    }
    if (texts.first().isEmpty()) return std::nullopt;
    return std::pair{*label, texts.first()};
}

QStringList defaultJobDirectories() {
    return {QStringLiteral("/Library/LaunchDaemons"), QStringLiteral("/Library/LaunchAgents")};
}

QHash<QString, QString> plistPrograms(const QStringList& directories) {
    QHash<QString, QString> programs;
    for (const QString& directory : directories) {
        const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            if (!name.endsWith(QLatin1String(".plist"))) continue;
            QFile file(directory + QLatin1Char('/') + name);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDefinitionBytes) continue;
            if (const auto job = parseJobDefinition(file.read(kMaxDefinitionBytes + 1))) {
                programs.insert(job->first, job->second);
            }
        }
    }
    return programs;
}

LaunchdServiceManager::LaunchdServiceManager(const ToolRunner& tools, QStringList directories)
    : m_tools(tools), m_directories(std::move(directories)) {}

QHash<int32_t, QString> LaunchdServiceManager::jobs() const {
    return launchdJobs(m_tools);
}

QHash<QString, QString> LaunchdServiceManager::programs() const {
    return plistPrograms(m_directories);
}

void LaunchdServiceManager::stopUserJob(uint32_t uid, const QString& label) const {
    m_tools.run(kLaunchctl,
                {QStringLiteral("bootout"),
                 QStringLiteral("gui/") + QString::number(uid) + QLatin1Char('/') + label});
}

}  // namespace brisolo::macos_backend
