#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>

// The update check. It asks the update feed over https, with the feed parameters of the
// online services (who the program is and, when the user allows it, what the computer is),
// compares the newest version the feed offers with this one, and tells the user: up to date,
// or what is new with a button that opens the download page in the browser. It never
// downloads or runs anything; installing stays with the user (or the distribution).
//
// The feed: the user default "UDFeedURL" when it is set (https only: anything else is refused
// and not asked), else the online defaults' feed of the build's channel (the pre-release
// feed when the user asks for pre-releases). Its format is RSS 2.0 with one <item> per
// version: <title>, <version>, <description> (what is new, plain text) and <link> (the
// download page, https).
class UDUpdater : public QObject {
    Q_OBJECT
public:
    struct Result {
        enum class Kind { UpToDate, UpdateAvailable, Failed };
        Kind kind = Kind::Failed;
        QString version; // the newest version offered
        QString title;
        QString releaseNotes;
        QUrl downloadPage; // https
        QString failure;   // for Failed
    };

    explicit UDUpdater(QObject* parent = nullptr);

    // Starts an interactive check: asks the feed on a worker thread and presents the result
    // on the main thread.
    Q_INVOKABLE void checkForUpdates(QObject* sender);
    // The parameters sent with the feed request.
    Q_INVOKABLE QVariantList profileData() const;
    static QVariantList feedParameters();

    // The feed this check asks, with its parameters; invalid (and *failure set) when none is
    // usable. Any thread.
    static QUrl feedRequestURL(QString* failure = nullptr);
    // Asks the feed and judges its answer, on the calling thread.
    static Result checkNow();
    // Reads a feed against the running version.
    static Result resultFromFeed(const QByteArray& feed, const QString& currentVersion);

    // How a result reaches the user; the default shows a message box whose button opens the
    // download page in the browser. Tests put their own.
    using Presenter = std::function<void(const Result&)>;
    static void setPresenterForTesting(Presenter presenter);
    static void present(const Result& result);

signals:
    void checkFinished();
};
