#pragma once

// printf-style formatting with the object placeholder "%@", used by DXLog and by every
// message text of the shared libraries ("%s - Handle error: %@", "%@-%d.%@" ...).
// Arguments are captured type-safely, so a wrong argument type degrades to a sensible
// rendering instead of undefined behaviour; too few arguments make the format fail.

#include "Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QObject;

// One captured argument: an integer, a floating-point number, a pointer, 8-bit text (for
// "%s") or an object description (for "%@").
class DXFormatArgument {
public:
    enum class Kind { SignedInt, UnsignedInt, Double, Pointer, CString, Object, Character };

    DXFormatArgument(bool v) : m_kind(Kind::SignedInt), m_int(v ? 1 : 0) {}
    DXFormatArgument(char v) : m_kind(Kind::Character), m_int(static_cast<unsigned char>(v)) {}
    DXFormatArgument(char16_t v) : m_kind(Kind::Character), m_int(v) {}
    DXFormatArgument(char32_t v) : m_kind(Kind::Character), m_int(static_cast<long long>(v)) {}
    DXFormatArgument(QChar v) : m_kind(Kind::Character), m_int(v.unicode()) {}
    template <std::signed_integral T>
    DXFormatArgument(T v) : m_kind(Kind::SignedInt), m_int(v), m_bits(8 * sizeof(T)) {}
    template <std::unsigned_integral T>
    DXFormatArgument(T v) : m_kind(Kind::UnsignedInt), m_uint(v), m_bits(8 * sizeof(T)) {}
    template <typename T>
    requires std::is_enum_v<T> DXFormatArgument(T v) : DXFormatArgument(static_cast<std::underlying_type_t<T>>(v)) {}
    DXFormatArgument(double v) : m_kind(Kind::Double), m_double(v) {}
    DXFormatArgument(float v) : m_kind(Kind::Double), m_double(v) {}
    DXFormatArgument(const char* v);
    DXFormatArgument(const std::string& v);
    DXFormatArgument(std::string_view v);
    DXFormatArgument(const QByteArray& v);
    DXFormatArgument(const QString& v);
    DXFormatArgument(const QStringList& v);
    DXFormatArgument(const QVariant& v);
    DXFormatArgument(const QVariantMap& v);
    DXFormatArgument(const QVariantList& v);
    DXFormatArgument(const QUrl& v);
    DXFormatArgument(const QDateTime& v);
    DXFormatArgument(const platform::Error& v);
    DXFormatArgument(const QObject* v);
    DXFormatArgument(const void* v) : m_kind(Kind::Pointer), m_ptr(reinterpret_cast<std::uintptr_t>(v)) {}
    DXFormatArgument(std::nullptr_t) : m_kind(Kind::Object), m_text(QStringLiteral("(null)")), m_isNil(true) {}
    template <typename T>
    requires(!std::is_same_v<std::remove_cv_t<T>,
                             char> && !std::is_base_of_v<QObject, T> && !std::is_same_v<std::remove_cv_t<T>, void>)
        DXFormatArgument(T* v)
        : DXFormatArgument(static_cast<const void*>(v)) {}
    template <typename T>
    requires std::is_base_of_v<QObject, T> DXFormatArgument(T* v) : DXFormatArgument(static_cast<const QObject*>(v)) {}

    Kind kind() const { return m_kind; }
    long long toSigned() const;
    unsigned long long toUnsigned() const;
    double toDouble() const;
    // The width in bits of an integer argument, which "%d" and "%X" use when the format
    // names no length.
    int bits() const { return m_bits; }
    std::uintptr_t toPointer() const { return m_kind == Kind::Pointer ? m_ptr : 0; }
    // The object description ("%@"): the text of strings, the value of numbers, "(null)"
    // for nil.
    QString description() const;
    // The 8-bit text of "%s" (UTF-8), or "(null)".
    QByteArray cString() const;

private:
    Kind m_kind;
    long long m_int = 0;
    unsigned long long m_uint = 0;
    double m_double = 0;
    std::uintptr_t m_ptr = 0;
    QString m_text;
    QByteArray m_bytes;
    bool m_isNil = false;
    int m_bits = 64;
};

// Formats with an argument list; nullopt when the format asks for more arguments than
// given or holds an unknown conversion.
std::optional<QString> DXStringWithFormatArguments(const QString& format,
                                                   const std::vector<DXFormatArgument>& arguments);

template <typename... Args>
std::optional<QString> DXStringWithFormatChecked(const QString& format, const Args&... args) {
    return DXStringWithFormatArguments(format, std::vector<DXFormatArgument>{DXFormatArgument(args)...});
}

// The formatted text, or an empty string when the format fails.
template <typename... Args>
QString DXStringWithFormat(const QString& format, const Args&... args) {
    return DXStringWithFormatChecked(format, args...).value_or(QString());
}
