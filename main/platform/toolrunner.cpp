#include "platform/toolrunner.h"

#include <QStringDecoder>

namespace brisolo {

QString runTool(const ToolRunner& tools, const QString& path, const QStringList& arguments) {
    const std::optional<QByteArray> output = tools.run(path, arguments);
    if (!output) return {};
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(*output);
    // Output that is not UTF-8 as a whole is no output at all.
    if (decoder.hasError()) return {};
    return text;
}

}  // namespace brisolo
