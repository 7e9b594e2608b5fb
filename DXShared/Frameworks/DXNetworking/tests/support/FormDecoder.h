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

// nullopt when python3 is missing or the body is not a valid form (strict parsing).
inline std::optional<FormFields> decodeFormWithPython(const QByteArray& body, QString* reason = nullptr) {
    const QString python = platform::testing::findTool(QStringLiteral("python3"));
    if (python.isEmpty()) {
        if (reason) *reason = QStringLiteral("python3 is not installed");
        return std::nullopt;
    }
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import sys, json, urllib.parse\n"
                                          "text = sys.stdin.buffer.read().decode('ascii')\n"
                                          "pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, "
                                          "strict_parsing=True, encoding='utf-8', errors='strict')\n"
                                          "print(json.dumps(pairs))\n")});
    process.write(body);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        if (reason) *reason = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    FormFields fields;
    const QJsonArray pairs = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    for (const auto& pair : pairs) {
        fields.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    }
    return fields;
}

} // namespace nettest
