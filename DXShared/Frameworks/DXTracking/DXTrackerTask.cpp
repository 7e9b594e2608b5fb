/*
 * Implements the part every hit shares: its issue time, its saved dictionary form and how it is
 * sent. dictionaryFromTask and taskFromDictionary form the round trip used by the queue file. On
 * the way back, the saved issue time replaces the one the factory set. executeWithURL merges the
 * basic parameters with the task's own and encodes them as a form with queue time and timestamp
 * appended. It logs the request when debugging and posts it through DXTrackerRequest. Only a
 * success or a dry run records the form in executionURL.
 */
#include "DXTrackerTask.h"

#include "DXTrackerConsole.h"
#include "DXTrackerConstants.h"
#include "DXTrackerRequest.h"
#include "DXTrackerSystemUtils.h"
#include "DXTrackerTaskAppView.h"
#include "DXTrackerTaskEvent.h"
#include "DXTrackerTaskSession.h"

#include <QDateTime>
#include <QDebug>

DXTrackerTask::DXTrackerTask() : m_issued(nowInMilliseconds()) {}

DXTrackerTask::~DXTrackerTask() = default;

qint64 DXTrackerTask::nowInMilliseconds() { return QDateTime::currentMSecsSinceEpoch(); }

QVariantMap DXTrackerTask::dictionaryFromTask(const DXTrackerTask& task) {
    const QVariantMap data = task.data();
    return {{kDXTrackerTaskClass, task.className()},
            {kDXTrackerTaskData, data.isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(data)},
            {kDXTrackerTaskIssued, task.issued()}};
}

std::unique_ptr<DXTrackerTask> DXTrackerTask::taskFromDictionary(const QVariantMap& dictionary) {
    if (!dictionary.contains(kDXTrackerTaskClass) || !dictionary.contains(kDXTrackerTaskData)
        || !dictionary.contains(kDXTrackerTaskIssued)) {
        QString description;
        QDebug(&description) << dictionary;
        DXTrackerConsoleLog(QStringLiteral("Unable to extract task from %1").arg(description));
        return nullptr;
    }
    // Only the three kinds: the file names the class, so it must not pick any other.
    const QString name = dictionary.value(kDXTrackerTaskClass).toString();
    const QVariantMap data = dictionary.value(kDXTrackerTaskData).toMap();
    std::unique_ptr<DXTrackerTask> task;
    if (name == QLatin1String("DXTrackerTaskAppView")) {
        task = DXTrackerTaskAppView::taskWithData(data);
    } else if (name == QLatin1String("DXTrackerTaskSession")) {
        task = DXTrackerTaskSession::taskWithData(data);
    } else if (name == QLatin1String("DXTrackerTaskEvent")) {
        task = DXTrackerTaskEvent::taskWithData(data);
    } else {
        DXTrackerConsoleLog(QStringLiteral("Can't get class for %1").arg(name));
        return nullptr;
    }
    if (!task) {
        DXTrackerConsoleLog(QStringLiteral("Unable to extract task from %1").arg(name));
        return nullptr;
    }
    // The factory of the task's kind stamped the current time; the saved issue time replaces it,
    // so the queue time and the loader's age check stay right.
    task->setIssued(dictionary.value(kDXTrackerTaskIssued).toLongLong());
    return task;
}

DXTrackerParameters DXTrackerTask::mergedParameters(const DXTrackerParameters& basicParameters) const {
    DXTrackerParameters parameters = basicParameters;
    for (const auto& own : POSTParameter()) {
        // A task's parameter overwrites a basic one of the same name in place and keeps its
        // position; a new name goes to the end. Basic t=pageview,tid=X with the task's own t=event
        // gives t=event,tid=X.
        const auto existing =
            std::find_if(parameters.begin(), parameters.end(), [&](const auto& p) { return p.first == own.first; });
        if (existing != parameters.end()) {
            existing->second = own.second;
        } else {
            parameters.append(own);
        }
    }
    return parameters;
}

QString DXTrackerTask::encodeFormPostParameters(const DXTrackerParameters& parameters) const {
    return encodeFormPostParameters(parameters, nowInMilliseconds());
}

QString DXTrackerTask::encodeFormPostParameters(const DXTrackerParameters& parameters, qint64 nowMilliseconds) const {
    // Every delimiter is escaped: a label such as "x&tid=..." stays one value.
    QByteArray text;
    for (const auto& [name, value] : parameters) {
        if (!text.isEmpty()) {
            text += '&';
        }
        text += name.toUtf8().toPercentEncoding();
        text += '=';
        text += value.toUtf8().toPercentEncoding();
    }
    // qt is how long the hit waited since it was issued: a hit issued at 1000 and sent at 4500
    // gets qt=3500&z=4500.
    text += "&qt=" + QByteArray::number(nowMilliseconds - m_issued);
    text += "&z=" + QByteArray::number(nowMilliseconds);
    return QString::fromLatin1(text);
}

bool DXTrackerTask::executeWithURL(const QUrl& url, const DXTrackerParameters& basicParameters, platform::Error* error,
                                   bool debugOn, bool dryRun, std::chrono::milliseconds timeout) {
    const QString form = encodeFormPostParameters(mergedParameters(basicParameters));
    const QByteArray body = form.toUtf8();
    const QByteArray userAgent = QStringLiteral("%1 (%2; %3; %4)")
                                     .arg(kDXTrackerUserAgend, DXTrackerSystemUtils::os(),
                                          DXTrackerSystemUtils::osName(), DXTrackerSystemUtils::locale())
                                     .toUtf8();
    const QByteArray contentLength = QByteArray::number(body.size());
    const QByteArray contentType = "application/x-www-form-urlencoded; charset=utf-8";
    if (debugOn) {
        DXTrackerConsoleLog(QStringLiteral("Hit URL: %1\n    Method: %2\n    Header User-Agent: %3\n    Header "
                                           "Content-Length: %4\n    Header Content-Type: %5\n    Body: %6")
                                .arg(url.toString(), QStringLiteral("POST"), QString::fromUtf8(userAgent),
                                     QString::fromLatin1(contentLength), QString::fromLatin1(contentType), form));
    }
    if (dryRun) {
        if (debugOn) {
            DXTrackerConsoleLog(QStringLiteral("!!! DRY RUN !!!"));
        }
        // A dry run records the form as if it had been sent, so callers can inspect what would
        // have gone out.
        m_executionURL = form;
        return true;
    }
    platform::Error failure;
    const auto status = DXTrackerRequest::post(
        url, {{"User-Agent", userAgent}, {"Content-Length", contentLength}, {"Content-Type", contentType}}, body,
        timeout, &failure);
    // Redirect statuses up to 399 count as delivered; a 404 or a 500 fails.
    if (!status || *status < 200 || *status > 399) {
        // Without a reply the request's error is passed on; with a bad status the caller's error
        // is reset to an empty one.
        if (!status) {
            platform::setError(error, failure);
        } else if (error) {
            *error = platform::Error();
        }
        return false;
    }
    m_executionURL = form;
    return true;
}
