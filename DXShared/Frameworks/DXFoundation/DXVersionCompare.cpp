/*
 * Compares version strings component by component after lowercasing them and splitting on dots.
 * Each pair is compared first by its leading integer, then by the weight of any development
 * suffix, then by the number after that suffix. When all shared components tie, the string with
 * more components is newer, so "1.0" is older than "1.0.0". The letter-trimming overload only
 * preprocesses both strings and delegates.
 */
#include "DXVersionCompare.h"

#include <QStringList>

#include <limits>

namespace DXVersionCompare {

namespace {

// The digits at the start of a component; 0 when it does not begin with one.
qint64 leadingInteger(QStringView text) {
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        const int digit = c.unicode() - '0';
        // Saturates at the qint64 maximum instead of overflowing, so very long digit runs compare
        // equal.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::numeric_limits<qint64>::max();
        }
        value = value * 10 + digit;
    }
    return value;
}

// The first suffix found, searched in this order, anywhere in the component: so "1beta"
// contains "a" and weighs as alpha.
int suffixWeight(const QString& component) {
    static const struct {
        const char* text;
        int weight;
    } suffixes[] = {{"d", 0}, {"a", 1}, {"b", 2}, {"fc", 3}, {"rc", 3}};
    for (const auto& s : suffixes) {
        if (component.contains(QLatin1String(s.text)))
            return s.weight;
    }
    return 4;
}

qint64 numberAfterSuffix(const QString& component) {
    qsizetype start = 0;
    // Starts after the last suffix letter anywhere in the component: "0b10" reads 10 and "0rc3"
    // reads 3.
    for (qsizetype i = 0; i < component.size(); ++i) {
        if (QStringView(u"dabfcr").contains(component[i]))
            start = i + 1;
    }
    return leadingInteger(QStringView(component).mid(start));
}

int sign(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

QString trimLetters(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isLetter())
        ++begin;
    while (end > begin && text[end - 1].isLetter())
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

int compareVersion(const QString& first, const QString& second) {
    if (first.isNull() && second.isNull())
        return 0;
    if (first.isNull())
        return -1;
    if (second.isNull())
        return 1;

    const QStringList a = first.toLower().split(QLatin1Char('.'));
    const QStringList b = second.toLower().split(QLatin1Char('.'));
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (int r = sign(leadingInteger(a[i]), leadingInteger(b[i])))
            return r;
        const int wa = suffixWeight(a[i]);
        const int wb = suffixWeight(b[i]);
        if (int r = sign(wa, wb))
            return r;
        // Weight 4 means no suffix, and then no trailing number is compared. For "2.0b3" against
        // "2.0b10", the components "0b3" and "0b10" tie on 0 and on weight 2, then 3 < 10 gives
        // -1.
        if (wa < 4) {
            if (int r = sign(numberAfterSuffix(a[i]), numberAfterSuffix(b[i])))
                return r;
        }
    }
    return sign(a.size(), b.size());
}

int compareVersion(const QString& first, const QString& second, bool ignoreLetters) {
    if (!ignoreLetters)
        return compareVersion(first, second);
    // Null strings pass through untrimmed, so the null ordering above still applies.
    return compareVersion(first.isNull() ? first : trimLetters(first), second.isNull() ? second : trimLetters(second));
}

} // namespace DXVersionCompare
