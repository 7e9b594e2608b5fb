#include "DXStringFormat.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>

#include <cmath>
#include <cstdio>

// A null pointer is remembered as nil, so %s and %@ print "(null)" instead of empty text.
DXFormatArgument::DXFormatArgument(const char* v) : m_kind(Kind::CString) {
    if (v) {
        m_bytes = QByteArray(v);
    } else {
        m_isNil = true;
    }
}

// A std::string has no null state, so an empty one is never nil and prints as empty text.
DXFormatArgument::DXFormatArgument(const std::string& v)
    : m_kind(Kind::CString), m_bytes(v.data(), static_cast<qsizetype>(v.size())) {}

DXFormatArgument::DXFormatArgument(std::string_view v)
    : m_kind(Kind::CString), m_bytes(v.data(), static_cast<qsizetype>(v.size())) {}

// Only a null QByteArray counts as nil; an empty but non-null one prints as empty text.
DXFormatArgument::DXFormatArgument(const QByteArray& v) : m_kind(Kind::CString), m_bytes(v) { m_isNil = v.isNull(); }

DXFormatArgument::DXFormatArgument(const QString& v) : m_kind(Kind::Object), m_text(v) { m_isNil = v.isNull(); }

// The list is rendered once as "(a, b)". An empty list gives "()" and is never nil.
DXFormatArgument::DXFormatArgument(const QStringList& v) : m_kind(Kind::Object) {
    m_text = QStringLiteral("(") + v.join(QStringLiteral(", ")) + QStringLiteral(")");
}

namespace {

// Declared ahead because describeList and describeMap recurse back into it.
QString describeVariant(const QVariant& v, int depth = 0);

QString describeList(const QVariantList& list, int depth) {
    QStringList parts;
    for (const QVariant& item : list) {
        parts << describeVariant(item, depth + 1);
    }
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

QString describeMap(const QVariantMap& map, int depth) {
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        parts << it.key() + QStringLiteral(" = ") + describeVariant(it.value(), depth + 1);
    }
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

QString describeVariant(const QVariant& v, int depth) {
    // This check runs before the depth limit, so a null value at any depth still prints "(null)".
    if (!v.isValid() || v.isNull()) {
        return QStringLiteral("(null)");
    }
    // Past 32 levels the rest prints as "...", so a self-nested structure cannot exhaust the
    // stack.
    if (depth > 32) {
        return QStringLiteral("...");
    }
    switch (v.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return describeList(v.toList(), depth);
    case QMetaType::QVariantMap:
        return describeMap(v.toMap(), depth);
    case QMetaType::QByteArray:
        // Bytes print as lowercase hex in angle brackets: bytes 0x01 0xAB give "<01ab>".
        return QStringLiteral("<") + QString::fromLatin1(v.toByteArray().toHex()) + QStringLiteral(">");
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODate);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    // Anything left that QVariant can turn into a string uses that text. Only the remaining types
    // fall back to their QDebug rendering.
    if (v.canConvert<QString>()) {
        return v.toString();
    }
    QString text;
    QDebug(&text).noquote() << v;
    return text;
}

} // namespace

DXFormatArgument::DXFormatArgument(const QVariant& v) : m_kind(Kind::Object), m_text(describeVariant(v)) {
    m_isNil = !v.isValid() || v.isNull();
}

// Built straight from the container, so an empty map prints "{}" and is never nil.
DXFormatArgument::DXFormatArgument(const QVariantMap& v) : m_kind(Kind::Object), m_text(describeMap(v, 0)) {}

DXFormatArgument::DXFormatArgument(const QVariantList& v) : m_kind(Kind::Object), m_text(describeList(v, 0)) {}

// An empty URL counts as nil and prints "(null)".
DXFormatArgument::DXFormatArgument(const QUrl& v) : m_kind(Kind::Object) {
    m_isNil = v.isEmpty();
    m_text = m_isNil ? QStringLiteral("(null)") : v.toString();
}

DXFormatArgument::DXFormatArgument(const QDateTime& v) : m_kind(Kind::Object) {
    m_isNil = !v.isValid();
    // In this pattern "t" appends the time-zone abbreviation.
    m_text = m_isNil ? QStringLiteral("(null)") : v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}

// The domain, code and localized description fill the pattern in that order.
DXFormatArgument::DXFormatArgument(const platform::Error& v) : m_kind(Kind::Object) {
    m_isNil = v.isNull();
    m_text = m_isNil ? QStringLiteral("(null)")
                     : QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
                           .arg(v.domain())
                           .arg(v.code())
                           .arg(v.localizedDescription());
}

// Prints "<ClassName: 0x…>" with the runtime class from the meta-object. A non-empty object name
// is inserted before the closing ">", as in "<QTimer: 0x7f00 poll>".
DXFormatArgument::DXFormatArgument(const QObject* v) : m_kind(Kind::Object) {
    m_isNil = v == nullptr;
    if (m_isNil) {
        m_text = QStringLiteral("(null)");
    } else {
        m_text = QStringLiteral("<%1: %2>")
                     .arg(QString::fromLatin1(v->metaObject()->className()))
                     .arg(QStringLiteral("0x%1").arg(reinterpret_cast<std::uintptr_t>(v), 0, 16));
        if (!v->objectName().isEmpty()) {
            m_text.insert(m_text.size() - 1, QStringLiteral(" ") + v->objectName());
        }
    }
}

// Signed view of any kind. Unsigned values and pointers are cast, doubles drop their fraction, and
// text kinds are parsed after trimming, giving 0 when the text is not a whole number.
long long DXFormatArgument::toSigned() const {
    switch (m_kind) {
    case Kind::SignedInt:
    case Kind::Character:
        return m_int;
    case Kind::UnsignedInt:
        return static_cast<long long>(m_uint);
    case Kind::Double:
        return static_cast<long long>(m_double);
    case Kind::Pointer:
        return static_cast<long long>(m_ptr);
    case Kind::CString:
        return m_bytes.trimmed().toLongLong();
    case Kind::Object:
        return m_text.trimmed().toLongLong();
    }
    return 0;
}

// Unsigned and pointer kinds keep their full 64-bit value. Every other kind goes through toSigned,
// so -1 becomes 18446744073709551615.
unsigned long long DXFormatArgument::toUnsigned() const {
    switch (m_kind) {
    case Kind::UnsignedInt:
        return m_uint;
    case Kind::Pointer:
        return m_ptr;
    default:
        return static_cast<unsigned long long>(toSigned());
    }
}

// Text kinds parse as decimal numbers after trimming, with 0 on failure. Integer-like kinds
// convert their numeric value.
double DXFormatArgument::toDouble() const {
    switch (m_kind) {
    case Kind::Double:
        return m_double;
    case Kind::UnsignedInt:
        return static_cast<double>(m_uint);
    case Kind::CString:
        return m_bytes.trimmed().toDouble();
    case Kind::Object:
        return m_text.trimmed().toDouble();
    default:
        return static_cast<double>(toSigned());
    }
}

// Text used by %@. Doubles use 17 significant digits, so 0.1 prints "0.10000000000000001". A
// character becomes a single code point, and a pointer becomes lowercase hex after "0x".
QString DXFormatArgument::description() const {
    switch (m_kind) {
    case Kind::SignedInt:
        return QString::number(m_int);
    case Kind::UnsignedInt:
        return QString::number(m_uint);
    case Kind::Double:
        return QString::number(m_double, 'g', 17);
    case Kind::Character: {
        const char32_t ch = static_cast<char32_t>(m_int);
        return QString::fromUcs4(&ch, 1);
    }
    case Kind::Pointer:
        return QStringLiteral("0x") + QString::number(m_ptr, 16);
    case Kind::CString:
        return m_isNil ? QStringLiteral("(null)") : QString::fromUtf8(m_bytes);
    case Kind::Object:
        return m_isNil ? QStringLiteral("(null)") : m_text;
    }
    return QString();
}

// %s gets the raw bytes of a C-string argument. Every other kind falls back to its description
// encoded as UTF-8.
QByteArray DXFormatArgument::cString() const {
    if (m_kind == Kind::CString) {
        return m_isNil ? QByteArrayLiteral("(null)") : m_bytes;
    }
    return description().toUtf8();
}

namespace {

// Widths, precisions and argument positions beyond this make the format fail: format texts
// come from strings tables, and "%999999999d" must not allocate gigabytes.
constexpr int kMaximumField = 10000;

// One directive's flags. A width or precision of -1 means none was given.
struct Spec {
    bool leftAlign = false;
    bool zeroPad = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    int width = -1;
    int precision = -1;
};

// Applies width and padding to an already converted text.
QString pad(const QString& text, const Spec& spec, bool numeric) {
    // Text that already fills the field is never cut: width only adds characters.
    if (spec.width < 0 || text.size() >= spec.width) {
        return text;
    }
    const qsizetype fill = spec.width - text.size();
    if (spec.leftAlign) {
        return text + QString(fill, QLatin1Char(' '));
    }
    // The 0 flag applies only to numeric text. Zeros go after a leading sign or "0x", so "-42" at
    // width 6 becomes "-00042" and "0x1f" becomes "0x001f".
    if (spec.zeroPad && numeric) {
        // Zeros go after a sign or a 0x prefix.
        qsizetype at = 0;
        if (!text.isEmpty()
            && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+') || text[0] == QLatin1Char(' '))) {
            at = 1;
        }
        if (text.mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
            at += 2;
        }
        return text.left(at) + QString(fill, QLatin1Char('0')) + text.mid(at);
    }
    return QString(fill, QLatin1Char(' ')) + text;
}

// Signed conversions narrow to the requested width before the sign is taken, so %hhd of 200 gives
// -56.
QString formatInteger(const DXFormatArgument& arg, QChar conv, const Spec& spec, int lengthBits) {
    QString digits;
    bool negative = false;
    if (conv == QLatin1Char('d') || conv == QLatin1Char('i')) {
        long long v = arg.toSigned();
        if (lengthBits == 8) {
            v = static_cast<signed char>(v);
        } else if (lengthBits == 16) {
            v = static_cast<short>(v);
        } else if (lengthBits == 32) {
            v = static_cast<int>(v);
        }
        negative = v < 0;
        // Negating in unsigned arithmetic keeps the most negative 64-bit value from overflowing.
        const unsigned long long magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        digits = QString::number(magnitude);
    } else {
        unsigned long long v = arg.toUnsigned();
        if (lengthBits == 8) {
            v = static_cast<unsigned char>(v);
        } else if (lengthBits == 16) {
            v = static_cast<unsigned short>(v);
        } else if (lengthBits == 32) {
            v = static_cast<unsigned int>(v);
        }
        int base = 10;
        if (conv == QLatin1Char('x') || conv == QLatin1Char('X')) {
            base = 16;
        } else if (conv == QLatin1Char('o')) {
            base = 8;
        }
        digits = QString::number(v, base);
        if (conv == QLatin1Char('X')) {
            digits = digits.toUpper();
        }
        // The # prefix is added only for nonzero values, so %#x of 0 prints "0".
        if (spec.alternate && v != 0) {
            if (base == 16) {
                digits.prepend(conv == QLatin1Char('X') ? QStringLiteral("0X") : QStringLiteral("0x"));
            } else if (base == 8) {
                digits.prepend(QLatin1Char('0'));
            }
        }
    }
    // Precision is a minimum digit count, filled before the sign is attached: %.5d of -42 gives
    // "-00042".
    if (spec.precision >= 0 && digits.size() < spec.precision) {
        digits.prepend(QString(spec.precision - digits.size(), QLatin1Char('0')));
    }
    if (negative) {
        digits.prepend(QLatin1Char('-'));
    } else if (spec.plus && (conv == QLatin1Char('d') || conv == QLatin1Char('i'))) {
        digits.prepend(QLatin1Char('+'));
    } else if (spec.space && (conv == QLatin1Char('d') || conv == QLatin1Char('i'))) {
        digits.prepend(QLatin1Char(' '));
    }
    Spec s = spec;
    // An explicit precision turns off the 0 flag, so %08.3d of 7 prints five spaces followed by
    // "007".
    if (spec.precision >= 0) {
        s.zeroPad = false;
    }
    return pad(digits, s, true);
}

QString formatDouble(const DXFormatArgument& arg, QChar conv, const Spec& spec) {
    // The C library renders floating point exactly as the original platform did.
    std::string fmt = "%";
    // Only the sign flags, # and precision go into the C format. Width, - and 0 are left to pad
    // afterwards.
    if (spec.plus)
        fmt += '+';
    if (spec.space)
        fmt += ' ';
    if (spec.alternate)
        fmt += '#';
    if (spec.precision >= 0) {
        fmt += '.' + std::to_string(spec.precision);
    }
    fmt += static_cast<char>(conv.unicode());
    const double value = arg.toDouble();
    // The first call only measures. The second writes into a buffer one byte larger, to leave room
    // for the terminator.
    const int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
    if (n <= 0)
        return QString();
    QByteArray buffer(n + 1, '\0');
    std::snprintf(buffer.data(), static_cast<size_t>(buffer.size()), fmt.c_str(), value);
    QString text = QString::fromLatin1(buffer.constData(), n);
    // Infinity and NaN are padded with spaces even under the 0 flag.
    return pad(text, spec, std::isfinite(arg.toDouble()));
}

} // namespace

std::optional<QString> DXStringWithFormatArguments(const QString& format,
                                                   const std::vector<DXFormatArgument>& arguments) {
    QString out;
    out.reserve(format.size() + 16 * static_cast<qsizetype>(arguments.size()));
    size_t next = 0;
    // A positive position picks that one-based argument without moving the sequential counter.
    // Otherwise the next sequential argument is consumed. Out of range yields null, which fails
    // the format.
    auto take = [&](int position) -> const DXFormatArgument* {
        const size_t index = position > 0 ? static_cast<size_t>(position - 1) : next++;
        return index < arguments.size() ? &arguments[index] : nullptr;
    };

    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A lone % at the end of the format fails the whole call.
        if (++i >= n) {
            return std::nullopt;
        }
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // Positional argument "%2$@".
        int position = 0;
        {
            // Digits count as a position only when a '$' follows. Otherwise i is left unchanged
            // and the digits are read again as flags and width, so "%05d" still works.
            qsizetype j = i;
            int value = 0;
            while (j < n && format[j].isDigit()) {
                // Checking before each multiply keeps the value at most 100009, well inside int.
                if (value > kMaximumField)
                    return std::nullopt;
                value = value * 10 + format[j].digitValue();
                ++j;
            }
            if (j > i && j < n && format[j] == QLatin1Char('$')) {
                position = value;
                i = j + 1;
            }
        }
        Spec spec;
        for (; i < n; ++i) {
            const QChar f = format[i];
            if (f == QLatin1Char('-'))
                spec.leftAlign = true;
            else if (f == QLatin1Char('0'))
                spec.zeroPad = true;
            else if (f == QLatin1Char('+'))
                spec.plus = true;
            else if (f == QLatin1Char(' '))
                spec.space = true;
            else if (f == QLatin1Char('#'))
                spec.alternate = true;
            else if (f == QLatin1Char('\''))
                continue;
            else
                break;
        }
        // "*" always consumes the next sequential argument, even in a positional directive. A
        // negative value means left alignment, so -6 gives a left-aligned width of 6.
        if (i < n && format[i] == QLatin1Char('*')) {
            const DXFormatArgument* w = take(0);
            if (!w)
                return std::nullopt;
            const long long width = w->toSigned();
            if (width > kMaximumField || width < -kMaximumField)
                return std::nullopt;
            spec.width = static_cast<int>(width);
            if (spec.width < 0) {
                spec.leftAlign = true;
                spec.width = -spec.width;
            }
            ++i;
        } else {
            // Starts at -1 so that "no digits" means no width.
            int w = -1;
            while (i < n && format[i].isDigit()) {
                if (w > kMaximumField)
                    return std::nullopt;
                w = (w < 0 ? 0 : w * 10) + format[i].digitValue();
                ++i;
            }
            spec.width = w;
        }
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            if (i < n && format[i] == QLatin1Char('*')) {
                const DXFormatArgument* p = take(0);
                if (!p)
                    return std::nullopt;
                const long long precision = p->toSigned();
                if (precision > kMaximumField)
                    return std::nullopt;
                // A negative precision from "*" counts as none given.
                spec.precision = precision < 0 ? -1 : static_cast<int>(precision);
                ++i;
            } else {
                // A '.' with no digits means precision 0, so "%.f" of 3.7 prints "4".
                int p = 0;
                while (i < n && format[i].isDigit()) {
                    if (p > kMaximumField)
                        return std::nullopt;
                    p = p * 10 + format[i].digitValue();
                    ++i;
                }
                spec.precision = p;
            }
        }
        int lengthBits = 64;
        bool explicitLength = false;
        while (i < n) {
            const QChar l = format[i];
            if (l == QLatin1Char('h')) {
                // One h gives 16 bits and hh gives 8. Any of l, ll, q, j, z, t or L resets to 64.
                lengthBits = (explicitLength && lengthBits == 16) ? 8 : 16;
            } else if (l == QLatin1Char('l') || l == QLatin1Char('q') || l == QLatin1Char('j') || l == QLatin1Char('z')
                       || l == QLatin1Char('t') || l == QLatin1Char('L')) {
                lengthBits = 64;
            } else {
                break;
            }
            explicitLength = true;
            ++i;
        }
        // The format ended before a conversion character.
        if (i >= n) {
            return std::nullopt;
        }
        const QChar conv = format[i];
        // Taken after any "*" arguments, so "%*d" reads the width first and the value second.
        const DXFormatArgument* arg = take(position);
        if (!arg) {
            return std::nullopt;
        }
        switch (conv.unicode()) {
        case '@': {
            QString text = arg->description();
            // For %@ the precision is a maximum number of characters: "%.3@" of "hello" gives
            // "hel".
            if (spec.precision >= 0)
                text = text.left(spec.precision);
            out += pad(text, spec, false);
            break;
        }
        case 's': {
            QString text = QString::fromUtf8(arg->cString());
            if (spec.precision >= 0)
                text = text.left(spec.precision);
            out += pad(text, spec, false);
            break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            // Without a length modifier an integer keeps its own width: our arguments know
            // their type, a C vararg did not.
            out += formatInteger(*arg, conv, spec, explicitLength ? lengthBits : arg->bits());
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            out += formatDouble(*arg, conv, spec);
            break;
        case 'c':
        case 'C': {
            const long long code = arg->toSigned();
            // Codes outside the Unicode range become U+FFFD.
            const char32_t ch = (code >= 0 && code <= 0x10FFFF) ? static_cast<char32_t>(code) : 0xFFFD;
            QString text = QString::fromUcs4(&ch, 1);
            out += pad(text, spec, false);
            break;
        }
        case 'p':
            // %p ignores the 0 flag, because the text is padded as non-numeric.
            out += pad(QStringLiteral("0x") + QString::number(arg->toPointer(), 16), spec, false);
            break;
        default:
            // An unknown conversion such as "%k" fails the whole format.
            return std::nullopt;
        }
    }
    return out;
}
