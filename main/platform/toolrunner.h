#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace brisolo {

// Starts command-line tools without a shell; abstract so tests can record or script them.
class ToolRunner {
public:
    virtual ~ToolRunner() = default;

    // Runs `path` with `arguments`, standard error discarded, and returns everything it
    // wrote to standard output once it has exited; absent when it could not be started.
    virtual std::optional<QByteArray> run(const QString& path,
                                          const QStringList& arguments) const = 0;
};

// Runs a tool and returns its standard output as text; empty when it could not run or its
// output is not valid UTF-8.
QString runTool(const ToolRunner& tools, const QString& path, const QStringList& arguments);

}  // namespace brisolo
