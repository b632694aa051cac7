#include "discovery/launchd.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <memory>
#include <plist/plist++.h>

#include "memory/memory.h"
#include "platform/toolrunner.h"

namespace brisolo {

namespace {

const QString kLaunchctl = QStringLiteral("/bin/launchctl");
// Job definitions are a few kilobytes; anything this large is not one.
constexpr qint64 kMaxDefinitionBytes = 1 << 20;

bool isPlatformLabel(const QString& label) { return label.startsWith(QLatin1String("com.apple.")); }

std::optional<QString> textOf(const PList::Node* node) {
    if (node == nullptr || node->GetType() != PLIST_STRING) return std::nullopt;
    return QString::fromStdString(static_cast<const PList::String*>(node)->GetValue());
}

std::unique_ptr<PList::Structure> parsePropertyList(const QByteArray& data) {
    // libplist++ throws on some malformed input (it indexes an empty node vector); a file
    // that cannot be read is simply skipped.
    try {
        if (data.startsWith("bplist")) {
            return std::unique_ptr<PList::Structure>(
                PList::Structure::FromBin(std::vector<char>(data.cbegin(), data.cend())));
        }
        return std::unique_ptr<PList::Structure>(PList::Structure::FromXml(data.toStdString()));
    } catch (...) {
        return nullptr;
    }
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
        bool ok = false;
        const int32_t pid = fields[0].toInt(&ok, 10);
        if (!ok) continue;
        const QString label = fields[2].toString();
        if (isPlatformLabel(label) || label.startsWith(QLatin1String("application."))) continue;
        jobs.insert(pid, label);
    }
    return jobs;
}

QHash<int32_t, QString> launchdJobs(const ToolRunner& tools) {
    return parseLaunchctlList(Memory::runTool(tools, kLaunchctl, {QStringLiteral("list")}));
}

std::optional<std::pair<QString, QString>> parseJobDefinition(const QByteArray& data) {
    if (data.isEmpty()) return std::nullopt;
    const std::unique_ptr<PList::Structure> root = parsePropertyList(data);
    const auto* dict = dynamic_cast<const PList::Dictionary*>(root.get());
    if (dict == nullptr) return std::nullopt;

    const auto find = [dict](const char* key) -> const PList::Node* {
        const auto it = dict->Find(key);
        return it == dict->End() ? nullptr : it->second;
    };
    const std::optional<QString> label = textOf(find("Label"));
    if (!label || isPlatformLabel(*label)) return std::nullopt;

    if (std::optional<QString> program = textOf(find("Program"))) return std::pair{*label, *program};

    const PList::Node* arguments = find("ProgramArguments");
    if (arguments == nullptr || arguments->GetType() != PLIST_ARRAY) return std::nullopt;
    // The elements are read through the C interface: libplist++ 2.2 leaves the element
    // list of a nested array empty.
    const plist_t array = const_cast<PList::Node*>(arguments)->GetPlist();
    const uint32_t count = plist_array_get_size(array);
    if (count == 0) return std::nullopt;
    QStringList texts;
    // Only a list made wholly of texts counts, as a typed read of it would demand.
    for (uint32_t i = 0; i < count; ++i) {
        const plist_t item = plist_array_get_item(array, i);
        if (item == nullptr || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
        char* value = nullptr;
        plist_get_string_val(item, &value);
        if (value == nullptr) return std::nullopt;
        texts << QString::fromUtf8(value);
        std::free(value);
    }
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
            if (const auto job = parseJobDefinition(file.read(kMaxDefinitionBytes))) {
                programs.insert(job->first, job->second);
            }
        }
    }
    return programs;
}

LaunchdServiceManager::LaunchdServiceManager(const ToolRunner& tools, QStringList directories)
    : m_tools(tools), m_directories(std::move(directories)) {}

QHash<int32_t, QString> LaunchdServiceManager::jobs() const { return launchdJobs(m_tools); }

QHash<QString, QString> LaunchdServiceManager::programs() const { return plistPrograms(m_directories); }

void LaunchdServiceManager::stopUserJob(uint32_t uid, const QString& label) const {
    m_tools.run(kLaunchctl, {QStringLiteral("bootout"),
                             QStringLiteral("gui/") + QString::number(uid) + QLatin1Char('/') + label});
}

}  // namespace brisolo
