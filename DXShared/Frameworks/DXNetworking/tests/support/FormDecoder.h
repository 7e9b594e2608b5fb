#pragma once

// Decodes an application/x-www-form-urlencoded body with Python's urllib, an independent
// reader of the format: what any form-handling server would see.

#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

#include <optional>

namespace nettest {

using FormFields = QList<QPair<QString, QString>>;

// Each body decoded, in one run of the decoder; nullopt when python3 is missing or a body
// is not a valid form (strict parsing). Bodies are ASCII without line breaks.
inline std::optional<QList<FormFields>> decodeFormsWithPython(const QList<QByteArray>& bodies,
                                                              QString* reason = nullptr) {
    const QString python = platform::testing::findTool(QStringLiteral("python3"));
    if (python.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("python3 is not installed");
        return std::nullopt;
    }
    QProcess process;
    process.start(python,
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, json, urllib.parse\n"
                                  "lines = sys.stdin.buffer.read().decode('ascii').split('\\n')[:-1]\n"
                                  "print(json.dumps([urllib.parse.parse_qsl(t, keep_blank_values=True, "
                                  "strict_parsing=bool(t), encoding='utf-8', errors='strict') for t in lines]))\n")});
    for (const QByteArray& body : bodies) {
        process.write(body + '\n');
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        if (reason)
            *reason = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    QList<FormFields> all;
    for (const auto& form : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        FormFields fields;
        for (const auto& pair : form.toArray()) {
            fields.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
        }
        all.append(fields);
    }
    return all;
}

inline std::optional<FormFields> decodeFormWithPython(const QByteArray& body, QString* reason = nullptr) {
    const auto all = decodeFormsWithPython({body}, reason);
    if (!all || all->size() != 1) {
        return std::nullopt;
    }
    return all->first();
}

} // namespace nettest
