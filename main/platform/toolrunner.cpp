#include "platform/toolrunner.h"

#include <QStringDecoder>

namespace brisolo {

QString runTool(const ToolRunner& tools, const QString& path, const QStringList& arguments) {
    const std::optional<QByteArray> output = tools.run(path, arguments);
    if (!output) return {};
    // Stateless: a character cut off at the end is an error, not kept back for more input.
    // A leading byte-order mark is text like any other.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(*output);
    // Output that is not UTF-8 as a whole is no output at all.
    if (decoder.hasError()) return {};
    return text;
}

}  // namespace brisolo
