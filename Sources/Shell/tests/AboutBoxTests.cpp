// The about panel: loaded once, both texts read from their resources, the credits switch,
// and its two links opened only when the online defaults give web addresses.
#include "FWTAboutBoxController.h"
#include "OffscreenPlatform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextDocument>
#include <QUrl>

namespace {

// Every test shares the one shared controller, so the loaded panel and the credits flag carry over
// between tests; each test closes the box when done.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces link opening with a recorder, so each opened address is kept and reported as
        // opened.
        controller.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
    }
    FWTAboutBoxController& controller = FWTAboutBoxController::sharedController();
    QList<QUrl> opened;
};

} // namespace

TEST_F(AboutBox, LoadsOnceAndSwitchesBetweenItsTexts) {
    controller.openAboutBox(QVariant());
    controller.openAboutBox(QVariant());
    ASSERT_NE(controller.panel(), nullptr);
    // Opening twice loads the panel only once.
    EXPECT_EQ(controller.loadCount(), 1);
    EXPECT_TRUE(controller.versionField()->text().startsWith(QStringLiteral("Version ")));
    EXPECT_TRUE(controller.aboutView()->document()->toPlainText().contains(QStringLiteral("one frame at a time")));
    EXPECT_TRUE(controller.creditsView()->document()->toPlainText().contains(QStringLiteral("FFmpeg")));
    EXPECT_EQ(controller.creditsButton()->text(), QStringLiteral("Credits"));

    // The test compares against the starting state rather than a fixed value, because the shared
    // controller may start with either text showing.
    const bool before = controller.credits();
    controller.toggleCredits(QVariant());
    EXPECT_NE(controller.credits(), before);
    // Exactly one of the two views is shown at a time, and it follows the credits flag.
    EXPECT_EQ(controller.creditsView()->isHidden(), !controller.credits());
    EXPECT_EQ(controller.aboutView()->isHidden(), controller.credits());
    controller.toggleCredits(QVariant());
    EXPECT_EQ(controller.credits(), before);
    controller.closeAboutBox(QVariant());
}

namespace {

QStringList& consoleLines() {
    // Kept static because a Qt message handler is a plain function and cannot capture state.
    static QStringList lines;
    return lines;
}

// The informational lines (the platform plugin's own warnings are not the panel's).
void recordConsoleLine(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only info-level messages are kept; other messages are ignored.
    if (type == QtInfoMsg) {
        consoleLines() << message;
    }
}

} // namespace

// The switch reports itself on the console: first the call, then which text now shows.
TEST_F(AboutBox, CreditsSwitchWritesItsConsoleLines) {
    controller.openAboutBox(QVariant());
    consoleLines().clear();
    // The handler is in place only around the calls under test and is restored before the
    // expectations run.
    const QtMessageHandler previous = qInstallMessageHandler(recordConsoleLine);
    controller.setCredits(true);
    const QStringList credits = consoleLines();
    consoleLines().clear();
    controller.toggleCredits(QVariant());
    const QStringList toggled = consoleLines();
    qInstallMessageHandler(previous);
    // setCredits(true) logs its call and then the text it shows. The toggle below logs setCredits
    // too, so toggling goes through setCredits.
    EXPECT_EQ(credits.join(QLatin1Char('|')), QStringLiteral("setCredits|is credits"));
    EXPECT_EQ(toggled.join(QLatin1Char('|')), QStringLiteral("setCredits|is about"));
    EXPECT_FALSE(controller.credits());
    EXPECT_FALSE(controller.aboutView()->isHidden());
    controller.closeAboutBox(QVariant());
}

TEST_F(AboutBox, OpensOnlyWebAddresses) {
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {{"https://www.draxo.com/", true},
                 {"http://www.draxo.com/framewright/", true},
                 {"file:///etc/passwd", false},
                 {"mailto:info@draxo.com", false},
                 {"", false}};
    for (const Case& c : cases) {
        opened.clear();
        // Both link actions read this one address. A web address is opened twice, once per action,
        // and file, mailto or empty addresses are never opened.
        controller.onlineAddress = [&c](const QString&) { return QUrl(QString::fromLatin1(c.address)); };
        controller.lauchDraxoWebsite(QVariant());
        controller.lauchApplicationWebsite(QVariant());
        EXPECT_EQ(opened.size(), c.opens ? 2 : 0) << c.address;
    }
}
