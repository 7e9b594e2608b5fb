#pragma once
// The about panel: the version, an about text and a credits text (rich-text resources
// "AboutText" and "AboutCredits"), a button that switches between them, and links to the
// maker's and the product's web pages from the online defaults. It fades in and out and
// closes as soon as another window becomes active. One shared controller, main thread only.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <functional>

class FWTAboutBoxController : public QObject {
    Q_OBJECT
public:
    static constexpr int FadeMilliseconds = 300;

    static FWTAboutBoxController& sharedController();

    // The panel, once it has been loaded (null before).
    QWidget* panel() const { return m_panel; }
    QTextBrowser* aboutView() const { return m_aboutView; }
    QTextBrowser* creditsView() const { return m_creditsView; }
    QLabel* versionField() const { return m_versionField; }
    QPushButton* creditsButton() const { return m_creditsButton; }
    int loadCount() const { return m_loadCount; }

    bool credits() const { return m_credits; }
    void setCredits(bool credits);

    // Tests: where web addresses come from and how they are opened.
    std::function<QUrl(const QString& key)> onlineAddress;
    std::function<bool(const QUrl& url)> openUrl;

public slots:
    void openAboutBox(const QVariant& sender);
    void closeAboutBox(const QVariant& sender);
    void toggleCredits(const QVariant& sender);
    void lauchDraxoWebsite(const QVariant& sender);
    void lauchApplicationWebsite(const QVariant& sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FWTAboutBoxController();
    bool loadPanel();
    void openAddressForKey(const QString& key);
    void fade(bool in);

    QPointer<QWidget> m_panel;
    QPointer<QLabel> m_versionField;
    QPointer<QTextBrowser> m_aboutView;
    QPointer<QTextBrowser> m_creditsView;
    QPointer<QPushButton> m_creditsButton;
    bool m_credits = false;
    int m_loadCount = 0;
};
