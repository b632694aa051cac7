#include "harness.h"
#include "platform/toolrunner.h"

using namespace brisolo;

namespace {

class CannedOutput final : public ToolRunner {
public:
    explicit CannedOutput(QByteArray output) : m_output(std::move(output)) {}
    std::optional<QByteArray> run(const QString&, const QStringList&) const override {
        return m_output;
    }

private:
    QByteArray m_output;
};

// Well-formed UTF-8 after RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF,
// no sequence cut short.
bool wellFormed(const QByteArray& s) {
    for (qsizetype i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int length;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, cp = b & 0x07;
        } else {
            return false;
        }
        if (i + length > s.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray output = fuzz::bytes(data, size);
    const QString text = runTool(CannedOutput(output), QStringLiteral("/bin/tool"), {});
    if (wellFormed(output)) {
        fuzz::require(text.toUtf8() == output, "valid output is decoded whole");
    } else {
        fuzz::require(text.isEmpty(), "output that is not UTF-8 as a whole is no text");
    }
    return 0;
}
