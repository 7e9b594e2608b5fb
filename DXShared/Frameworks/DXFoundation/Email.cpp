/*
 * Validates e-mail addresses with POSIX regular expressions and, on failure, explains why.
 * isValidEmailAddress matches the trimmed text against one whole-address pattern.
 * diagnoseEmailAddress splits the same text at the first "@" and the last "." and checks the
 * mailbox, the top-level domain and the domain, in that order. It returns a numeric code and
 * possibly the offending character, and emailValidationError turns that code into a localized
 * platform::Error. Compiled patterns are function-local statics built once, and every compile and
 * match runs under a temporary C locale.
 */
#include "Email.h"

#include "DXLog.h"
#include "LocalizedString.h"

#include <QByteArray>

#include <clocale>
#include <memory>
#include <mutex>

#include <locale.h>
#include <regex.h>

namespace Email {

namespace {

// Patterns are matched against the part wrapped in parentheses; POSIX extended expressions
// under the C locale, so "A-Z" and "+-/" are byte ranges and any non-ASCII byte fails.
constexpr const char* kWholeAddressPattern =
    "\\({1}[A-Za-z0-9.!#$%&'*+-/=?^_`{|}~]{1,}@[A-Za-z0-9.-]{1,}\\.{1}[A-Za-z]{2,6}\\){1}";
constexpr const char* kMailboxPattern = "\\({1}[A-Za-z0-9._%-]{1,}\\){1}";
constexpr const char* kDomainPattern = "\\({1}[A-Za-z0-9.-]{1,}\\){1}";
constexpr const char* kTopLevelDomainPattern = "\\({1}[A-Za-z]{2,6}\\){1}";

// Switches the calling thread to the C locale with uselocale for the scope's lifetime and restores
// the previous locale on destruction, leaving other threads untouched.
class CLocaleScope {
public:
    CLocaleScope() : m_previous(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t cLocale() {
        // Created once and kept for the whole process; every scope shares this handle.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }
    locale_t m_previous;
};

class Pattern {
public:
    explicit Pattern(const char* source) {
        CLocaleScope scope;
        // A compile failure leaves m_ok false, and matchesWholly then rejects every input.
        m_ok = regcomp(&m_regex, source, REG_EXTENDED) == 0;
    }
    ~Pattern() {
        if (m_ok)
            regfree(&m_regex);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // True when the first match starts at the opening parenthesis and covers the whole
    // wrapped part.
    bool matchesWholly(const QString& part) const {
        if (!m_ok)
            return false;
        // Every pattern begins with an escaped "(" and ends with ")". Wrapping the UTF-8 bytes and
        // requiring the match to span the whole buffer therefore anchors it at both ends.
        const QByteArray wrapped = "(" + part.toUtf8() + ")";
        regmatch_t match[1];
        match[0].rm_so = 0;
        // With REG_STARTEND, rm_so and rm_eo bound the search to the buffer instead of relying on
        // a terminating zero.
        match[0].rm_eo = static_cast<regoff_t>(wrapped.size());
        CLocaleScope scope;
        if (regexec(&m_regex, wrapped.constData(), 1, match, REG_STARTEND) != 0)
            return false;
        return match[0].rm_so == 0 && match[0].rm_eo == static_cast<regoff_t>(wrapped.size());
    }

private:
    regex_t m_regex;
    bool m_ok = false;
};

// Each accessor compiles its pattern on first use, and the static keeps it until the process
// exits.
const Pattern& wholeAddress() {
    static const Pattern p(kWholeAddressPattern);
    return p;
}
const Pattern& mailboxPattern() {
    static const Pattern p(kMailboxPattern);
    return p;
}
const Pattern& domainPattern() {
    static const Pattern p(kDomainPattern);
    return p;
}
const Pattern& topLevelDomainPattern() {
    static const Pattern p(kTopLevelDomainPattern);
    return p;
}

// Characters that the diagnosis reports by name when the mailbox fails its pattern.
const QString& mailboxSet() {
    static const QString set =
        QString::fromUtf8("±()<>[]∑∂äöüßÄÖÜáàâéèêíìîóòôúùûÁÀÂÉÈÊÍÌÎÓÒÔÚÙÛñÑåÅøØçÇıŒÆæœ!\"§|´°¡¿≠¶¢");
    return set;
}
const QString& domainSet() {
    static const QString set =
        QString::fromUtf8("+_%±()/=<>[]{}*∑∂äöüßÄÖÜáàâéèêíìîóòôúùûÁÀÂÉÈÊÍÌÎÓÒÔÚÙÛñÑåÅøØçÇıŒÆæœ!\"§$&'|#´`^°?¡¿≠¶¢~");
    return set;
}
const QString& topLevelDomainSet() {
    // Adds "." and "-", which the domain pattern allows but the letters-only top-level pattern
    // does not.
    static const QString set = domainSet() + QStringLiteral(".-");
    return set;
}

bool containsWhiteSpace(const QString& text) {
    for (QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

bool containsDigit(const QString& text) {
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    }
    return false;
}

// The first character of text (in text order) that is in set.
QChar firstOf(const QString& text, const QString& set) {
    for (QChar c : text) {
        if (set.contains(c))
            return c;
    }
    // A null QChar means no listed character, which callers turn into the "undefined" code.
    return QChar();
}

QString localized(const QString& key, const QString& fallback) {
    return platform::localizedString(QStringLiteral("DXFoundation"), key, fallback);
}

} // namespace

bool isValidEmailAddress(const QString& text) {
    // Surrounding whitespace is ignored, and text that is empty after trimming is invalid without
    // any match.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    return wholeAddress().matchesWholly(trimmed);
}

int diagnoseEmailAddress(const QString& text, QChar* offending) {
    // Diagnose what validation judged: the trimmed text.
    const QString t = text.trimmed();
    const qsizetype at = t.indexOf(QLatin1Char('@'));
    // Uses the first "@". Position 0 is checked before absence, so "@host.de" gives 1101 and
    // "host.de" gives 1001.
    if (at == 0)
        return 1101;
    if (at < 0)
        return 1001;

    const QString mailbox = t.left(at);
    DXLog(QStringLiteral("mailbox name: %@"), mailbox);
    // Whitespace is reported ahead of other characters. Otherwise the first listed character in
    // mailbox order is reported with 1111, or the code is 1112 when no listed character is
    // present.
    if (!mailboxPattern().matchesWholly(mailbox)) {
        if (containsWhiteSpace(mailbox))
            return 1110;
        const QChar c = firstOf(mailbox, mailboxSet());
        if (!c.isNull()) {
            if (offending)
                *offending = c;
            return 1111;
        }
        return 1112;
    }

    // The last dot splits the domain from the top-level domain. A dot only in the mailbox, as in
    // "first.last@host", gives 1003, and a trailing dot gives 1301.
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 1002;
    if (dot < at)
        return 1003;
    if (dot == t.size() - 1)
        return 1301;

    const QString topLevel = t.mid(dot + 1);
    DXLog(QStringLiteral("toplevel name: %@"), topLevel);
    if (!topLevelDomainPattern().matchesWholly(topLevel)) {
        // Length is judged before content: "c" gives 1305, and a seven-letter name gives 1306 even
        // with digits; then "de1" gives 1302. An empty top level cannot reach here, because a
        // trailing dot has already returned 1301.
        if (topLevel.size() <= 1)
            return 1305;
        if (topLevel.size() >= 7)
            return 1306;
        if (containsDigit(topLevel))
            return 1302;
        if (containsWhiteSpace(topLevel))
            return 1310;
        const QChar c = firstOf(topLevel, topLevelDomainSet());
        if (!c.isNull()) {
            if (offending)
                *offending = c;
            return 1311;
        }
        return 1312;
    }

    // An empty domain, as in "a@.de", is reported only after the top level has passed.
    if (dot == at + 1)
        return 1201;

    const QString domain = t.mid(at + 1, dot - at - 1);
    DXLog(QStringLiteral("domain name: %@"), domain);
    if (!domainPattern().matchesWholly(domain)) {
        if (containsWhiteSpace(domain))
            return 1210;
        const QChar c = firstOf(domain, domainSet());
        if (!c.isNull()) {
            if (offending)
                *offending = c;
            return 1211;
        }
        return 1212;
    }
    return 1000;
}

platform::Error emailValidationError(int code, QChar offending) {
    // The shared texts are looked up before the switch so that several cases can reuse them.
    const QString whiteSpace =
        localized(QStringLiteral("MAIL_ADDRESS_WITH_WHITESPACE_MESSAGE"),
                  QStringLiteral("The e-mail address you provided contains unallowed characters like \"space\".\n\n"
                                 "Please enter a valid e-mail address."));
    // Formats only for the codes that carry an offending character, substituting that character
    // for "%C".
    auto unallowed = [&] {
        const QString format = localized(QStringLiteral("MAIL_ADDRESS_UNALLOWED_CHARACTER_MESSAGE"),
                                         QStringLiteral("The e-mail address you provided contains the unallowed "
                                                        "character \"%C\".\n\nPlease enter a valid e-mail address."));
        return DXStringWithFormat(format, offending);
    };
    const QString undefined =
        localized(QStringLiteral("MAIL_ADDRESS_UNALLOWED_CHARACTER_UNDEFINED_MESSAGE"),
                  QStringLiteral("The e-mail address you provided contains an unallowed character.\n\n"
                                 "Please enter a valid e-mail address."));
    const QString noTopLevelTitle =
        localized(QStringLiteral("NO_TOP_LEVEL_DOMAIN_TITLE"), QStringLiteral("No top level domain given."));
    const QString noTopLevelMessage = localized(
        QStringLiteral("NO_TOP_LEVEL_DOMAIN_MESSAGE"),
        QStringLiteral("The e-mail address you provided doesn't contain a top level domain like .com or .de.\n\n"
                       "Please enter the top level domain of the e-mail address."));
    const QString mailboxUnallowedTitle = localized(QStringLiteral("MAILBOX_NAME_UNALLOWED_CHARACTER_TITLE"),
                                                    QStringLiteral("Mailbox name contains unallowed character."));
    const QString domainUnallowedTitle = localized(QStringLiteral("DOMAIN_NAME_UNALLOWED_CHARACTER_TITLE"),
                                                   QStringLiteral("Domain name contains unallowed character."));
    const QString topLevelUnallowedTitle =
        localized(QStringLiteral("TOP_LEVEL_DOMAIN_UNALLOWED_CHARACTER_TITLE"),
                  QStringLiteral("Top level domain name contains unallowed character."));

    QString title;
    QString message;
    switch (code) {
    case 1001:
        title = localized(QStringLiteral("NO_AT_FOUND_TITLE"), QStringLiteral("No \"@\" character found."));
        message = localized(QStringLiteral("NO_AT_FOUND_MESSAGE"),
                            QStringLiteral("There is no @ character in the e-mail address you provided.\n\nPlease "
                                           "enter the e-mail address with an @ dividing mailbox name from domain."));
        break;
    case 1002:
    // A missing dot, a dot only before the "@" and a trailing dot all share the no-top-level
    // texts.
    case 1003:
    case 1301:
        title = noTopLevelTitle;
        message = noTopLevelMessage;
        break;
    case 1101:
        title = localized(QStringLiteral("NO_MAILBOX_NAME_TITLE"), QStringLiteral("No mailbox name given."));
        message = localized(QStringLiteral("NO_MAILBOX_NAME_MESSAGE"),
                            QStringLiteral("You did not enter a mailbox name.\n\nPlease enter a mailbox name (name "
                                           "before @ sign) to the e-mail address."));
        break;
    case 1110:
        title = localized(QStringLiteral("MAILBOX_NAME_WITH_WHITESPACE_TITLE"),
                          QStringLiteral("Mailbox name contains whitespace."));
        message = whiteSpace;
        break;
    case 1111:
        title = mailboxUnallowedTitle;
        message = unallowed();
        break;
    case 1112:
        title = mailboxUnallowedTitle;
        message = undefined;
        break;
    case 1201:
        title = localized(QStringLiteral("NO_DOMAIN_TITLE"), QStringLiteral("No domain name given."));
        message = localized(QStringLiteral("NO_DOMAIN_MESSAGE"),
                            QStringLiteral("The e-mail address you provided doesn't contain a domain name.\n\nPlease "
                                           "enter the domain name of the mail provider."));
        break;
    case 1210:
        title = localized(QStringLiteral("DOMAIN_NAME_WITH_WHITESPACE_TITLE"),
                          QStringLiteral("Domain name contains whitespace."));
        message = whiteSpace;
        break;
    case 1211:
        title = domainUnallowedTitle;
        message = unallowed();
        break;
    case 1212:
        title = domainUnallowedTitle;
        message = undefined;
        break;
    case 1302:
        title = localized(QStringLiteral("TOP_LEVEL_DOMAIN_WITH_NUMBER_TITLE"),
                          QStringLiteral("Top level domain contains numbers."));
        message = localized(QStringLiteral("TOP_LEVEL_DOMAIN_WITH_NUMBER_MESSAGE"),
                            QStringLiteral("You've entered a number after the last dot. Top level domain never "
                                           "contain numbers.\n\nPlease enter the top level domain of the e-mail "
                                           "address correctly."));
        break;
    case 1305:
        title = localized(QStringLiteral("TOP_LEVEL_DOMAIN_TO_SHORT_TITLE"),
                          QStringLiteral("Top level domain name is only one character long."));
        message = localized(QStringLiteral("TOP_LEVEL_DOMAIN_TO_SHORT_MESSAGE"),
                            QStringLiteral("The top level domain name in the e-mail address you provided is only one "
                                           "character long. Top level domain names has to be two characters long at "
                                           "least.\n\nPlease enter a valid e-mail address."));
        break;
    case 1306:
        title = localized(QStringLiteral("TOP_LEVEL_DOMAIN_TO_LONG_TITLE"),
                          QStringLiteral("Top level domain name is more than six characters long."));
        message = localized(QStringLiteral("TOP_LEVEL_DOMAIN_TO_LONG_MESSAGE"),
                            QStringLiteral("The top level domain name in the e-mail address you provided is at least "
                                           "seven characters long. Top level domain names can not be longer than six "
                                           "characters.\n\nPlease enter a valid e-mail address."));
        break;
    case 1310:
        title = localized(QStringLiteral("TOP_LEVEL_DOMAIN_WITH_WHITESPACE_TITLE"),
                          QStringLiteral("Top level domain name contains whitespace."));
        message = whiteSpace;
        break;
    case 1311:
        title = topLevelUnallowedTitle;
        message = unallowed();
        break;
    case 1312:
        title = topLevelUnallowedTitle;
        message = undefined;
        break;
    // Any code not listed, including 1000 from a diagnosis that found no fault, becomes 1000 with
    // the unknown-error texts.
    default:
        code = 1000;
        title = localized(QStringLiteral("UNKONWN_ERROR_TITLE"), QStringLiteral("An unknown error occurred."));
        message = localized(QStringLiteral("UNKONWN_ERROR_MESSAGE"),
                            QStringLiteral("The e-mail address you provided could not be validated because of an "
                                           "unknown error.\n\nPlease retype the e-mail address completly and try "
                                           "again."));
        break;
    }
    // The title goes under the localized-description key and the message under the failure-reason
    // key.
    return platform::Error(
        DXEmailValidationErrorDomain, code,
        {{platform::LocalizedDescriptionKey, title}, {platform::LocalizedFailureReasonErrorKey, message}});
}

bool isValidEmailAddressWithError(const QString& text, platform::Error* error) {
    if (isValidEmailAddress(text))
        return true;
    // The diagnosis runs only on failure and only when the caller asked for an error; on success
    // *error is left as it was. When every part passes even though the whole pattern failed, the
    // error carries the unknown-error texts.
    if (error) {
        QChar offending;
        const int code = diagnoseEmailAddress(text, &offending);
        *error = emailValidationError(code, offending);
    }
    return false;
}

} // namespace Email
