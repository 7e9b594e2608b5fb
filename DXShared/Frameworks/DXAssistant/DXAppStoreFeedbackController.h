#pragma once

// The review prompt: after enough use it asks the user for a review, a visit to the
// maker's forum, or feedback; a crash-report variant offers feedback only. The rules read
// the launch history and three user defaults; the buttons record the user's choice.
//
// The review link comes from a page of the maker's web service (a property list with
// "MASLink" or "Error"), asked with a properly encoded query; only https links are opened,
// and until one arrives the built-in review page is used.

#include "UserDefaults.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QCheckBox;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;
class DXGradientView;
class DXEmbossedTextField;
class DXLaunchCounter;

inline const QString DXAppStoreFeedbackSuppressAssistantKey = QStringLiteral("AppStoreFeedbackSuppressWindow");
inline const QString DXAppStoreFeedbackAssistantClosedKey = QStringLiteral("AppStoreFeedbackClosed");
inline const QString DXAppStoreFeedbackVersionCheckedKey = QStringLiteral("AppStoreFeedbackForVersion");
inline const QString DXAppStoreFeedbackShowFeedbackAssistantNotification =
    QStringLiteral("AppStoreFeedbackShowFeedbackAssistant");
inline const QString DXAppStoreFeedbackShowFeedbackAssistantCrashReportNotification =
    QStringLiteral("AppStoreFeedbackShowFeedbackAssistantCrashReport");

class DXAppStoreFeedbackController : public QObject {
    Q_OBJECT
public:
    // What the rules look at.
    struct RuleInput {
        bool suppressed = false;
        QList<QDateTime> launchDates; // newest first
        QDateTime closed;             // invalid: never closed
        double bundleVersion = 0;
        double versionChecked = 0;
        QDateTime now;
    };
    static bool rulesAllowShowing(const RuleInput& input);

    enum class Variant { Normal, CrashReport };

    struct Environment {
        platform::UserDefaults* defaults = nullptr;
        DXLaunchCounter* launchCounter = nullptr;
        std::function<QDateTime()> clock;
        std::function<double()> bundleVersion;
        // Loads the review link at creation (off in tests that do not serve one).
        bool loadAppStoreURL = true;
        static Environment standard();
    };

    DXAppStoreFeedbackController();
    explicit DXAppStoreFeedbackController(Environment environment);
    ~DXAppStoreFeedbackController() override;

    bool enforce() const { return m_enforce; }
    void setEnforce(bool enforce) { m_enforce = enforce; }
    bool enforceCrashReport() const { return m_enforceCrashReport; }
    void setEnforceCrashReport(bool enforce) { m_enforceCrashReport = enforce; }
    bool checkForCrashesOnly() const { return m_checkForCrashesOnly; }
    void setCheckForCrashesOnly(bool only) { m_checkForCrashesOnly = only; }

    // Forced: shows that variant and answers false. Otherwise shows the normal prompt and
    // answers true when the rules allow. Clears the forcing flags.
    bool triggerFeedback(QObject* sender = nullptr);
    // As triggerFeedback; when it answers true the handler is told the user's choice once:
    // 2 after Feedback…, 1 after Forum…, the review button and Close.
    bool triggerWithCompletionHandler(std::function<void(int)> handler);
    void resetProperties();

    void showFeedbackWindow();
    void showCrashReportWindow();

    QUrl appStoreURL() const { return m_appStoreURL; }
    // The address of the store-link request for the page `base`.
    static QUrl appStoreRequestURL(const QUrl& base, const QString& appName, const QString& option, int appVersion);
    // Reads a store-link reply: the link to use, or an empty URL (and *failure) to keep the
    // current one.
    static QUrl appStoreURLFromReply(const QByteArray& data, QString* failure);
    void loadAppStoreURL(const QUrl& base);

    QWidget* window() const { return m_window.get(); }
    Variant shownVariant() const { return m_variant; }

    // Button actions.
    void draxoLogoClicked();
    void feedbackButtonClicked();
    void feedbackButtonClickedCrashReport();
    void forumButtonClicked();
    void appStoreButtonClicked();
    void closeButtonClicked();

signals:
    void appStoreURLLoaded();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void loadWindow();
    void show(Variant variant);
    void storeVersion();
    void orderOut();
    void handleCompletionHandler(int code);
    void storeLinkFinished(QNetworkReply* reply);

    Environment m_env;
    bool m_enforce = false;
    bool m_enforceCrashReport = false;
    bool m_checkForCrashesOnly = false;
    QUrl m_appStoreURL;
    std::function<void(int)> m_completionHandler;
    Variant m_variant = Variant::Normal;
    std::unique_ptr<QNetworkAccessManager> m_network;

    std::unique_ptr<QWidget> m_window;
    DXGradientView* m_background = nullptr;
    DXEmbossedTextField* m_title = nullptr;
    QLabel* m_upperText = nullptr;
    QLabel* m_middleText = nullptr;
    QLabel* m_lowerText = nullptr;
    QPushButton* m_upperButton = nullptr;
    QPushButton* m_middleButton = nullptr;
    QPushButton* m_lowerButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QCheckBox* m_reminderCheckBox = nullptr;
    bool m_closingByButton = false;
};
