#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Shared by the harnesses: each defines LLVMFuzzerTestOneInput, which libFuzzer drives in the
// fuzz build and the replay program feeds with the kept inputs in the normal build.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace brisolo::fuzz {

// For reference values wider than any column.
__extension__ using Int128 = __int128;
__extension__ using UInt128 = unsigned __int128;

// A property that must hold for every input; aborts so that both libFuzzer and the
// replay test report the input.
inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

inline std::string_view view(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input as text the way the readers see tool output and /proc text: UTF-8, invalid
// sequences replaced.
inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Takes fixed-size values off the front of the input, zero once it is used up.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <typename T>
    T take() {
        T value{};
        unsigned char* out = reinterpret_cast<unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(T) && m_size > 0; ++i, --m_size) out[i] = *m_data++;
        return value;
    }
    bool empty() const { return m_size == 0; }
    QByteArray rest() {
        QByteArray all = bytes(m_data, m_size);
        m_data += m_size;
        m_size = 0;
        return all;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace brisolo::fuzz
