#pragma once

// One hit of the Measurement Protocol, kept until it has been sent: the abstract base of
// the three hit kinds (screen view, session, event). A task knows its own protocol
// parameters and its saved form, and sends itself as one form post.

#include "Error.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <memory>

// Protocol parameters in the order they are sent.
using DXTrackerParameters = QList<QPair<QString, QString>>;

class DXTrackerTask {
public:
    virtual ~DXTrackerTask();

    // Milliseconds since 1970-01-01 UTC when the hit was made.
    qint64 issued() const { return m_issued; }
    void setIssued(qint64 issued) { m_issued = issued; }
    // The form text of the last successful (or dry-run) execution.
    QString executionURL() const { return m_executionURL; }

    // The class name stored with the task: one of the three kinds.
    virtual QString className() const = 0;
    // The kind's own fields as a dictionary.
    virtual QVariantMap data() const = 0;
    // The kind's own protocol parameters.
    virtual DXTrackerParameters POSTParameter() const = 0;

    // The saved form {"DXTrackerTaskClass", "DXTrackerTaskData", "DXTrackerTaskIssued"}.
    static QVariantMap dictionaryFromTask(const DXTrackerTask& task);
    // The task of a saved form; null (with a console line) when a key is missing, the class
    // is none of the three kinds, or its data lacks a required field.
    static std::unique_ptr<DXTrackerTask> taskFromDictionary(const QVariantMap& dictionary);

    // Sends the hit: basic parameters with the task's own on top, as a form post to url.
    // With dryRun nothing is sent and the execution succeeds. A reply status outside
    // 200..399, or no reply, fails.
    bool executeWithURL(const QUrl& url, const DXTrackerParameters& basicParameters, platform::Error* error,
                        bool debugOn, bool dryRun, std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // "name=value&..." with each value escaped for a form (only A-Z a-z 0-9 - . _ ~ stay),
    // then "&qt=<queue time>&z=<now>" in milliseconds.
    QString encodeFormPostParameters(const DXTrackerParameters& parameters) const;
    QString encodeFormPostParameters(const DXTrackerParameters& parameters, qint64 nowMilliseconds) const;

    // The parameters sent: basic ones, then the task's, a task's value replacing a basic one.
    DXTrackerParameters mergedParameters(const DXTrackerParameters& basicParameters) const;

    static qint64 nowInMilliseconds();

protected:
    DXTrackerTask();

private:
    qint64 m_issued;
    QString m_executionURL;
};
