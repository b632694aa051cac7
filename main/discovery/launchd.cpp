#include "discovery/launchd.h"

#include <QDir>
#include <QFile>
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
    if (data.startsWith("bplist")) {
        return std::unique_ptr<PList::Structure>(
            PList::Structure::FromBin(std::vector<char>(data.cbegin(), data.cend())));
    }
    return std::unique_ptr<PList::Structure>(PList::Structure::FromXml(data.toStdString()));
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
    // const_cast: libplist++ offers element access only on non-const arrays.
    auto* array = const_cast<PList::Array*>(static_cast<const PList::Array*>(arguments));
    if (array->GetSize() == 0) return std::nullopt;
    // Only a list made wholly of texts counts, as a typed read of it would demand.
    for (uint32_t i = 0; i < array->GetSize(); ++i) {
        if (!textOf((*array)[i])) return std::nullopt;
    }
    return std::pair{*label, *textOf((*array)[0])};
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
