// The Helpers pane: the graphics application chosen by path, its name and 128-point icon,
// and a cancelled choice that keeps the previous one.
#include "FWTHelpersPrefs.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test starts with emptied stored defaults, and clears the test chooser at the end so it does
// not carry into the next test.
class FWTHelpersPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::UserDefaults::resetStandardUserDefaultsForTesting(); }
    void TearDown() override { FWTHelpersPrefs::setApplicationChooserForTesting(nullptr); }

    // Writes a minimal application entry named `name` under the temporary home, replacing any
    // earlier file, and returns its path; its Name= line is what the tests later expect as the
    // application's name.
    QString writeDesktopEntry(const QString& name) {
        const QString folder = platform::testing::temporaryHome() + QStringLiteral("/apps");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/painter.desktop");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=painter %f\n").arg(name).toUtf8());
        return path;
    }
};

// With nothing stored, the name is empty, the icon is null and the page's name label shows the
// placeholder text.
TEST_F(FWTHelpersPrefsTest, NoApplicationShowsNoNameAndNoIcon) {
    FWTHelpersPrefs pane;
    EXPECT_TRUE(pane.graphicsApplicationName().isEmpty());
    EXPECT_TRUE(pane.graphicsApplicationIcon().isNull());
    ASSERT_NE(pane.paneView(), nullptr);
    EXPECT_EQ(pane.paneView()->findChild<QLabel*>(QStringLiteral("graphicsApplicationName"))->text(),
              QStringLiteral("No application chosen"));
}

// The chooser records the prompt it receives and answers with the entry's path. A click on the
// page's choose button must store that path, take the name from the entry and give a 128 by 128
// icon.
TEST_F(FWTHelpersPrefsTest, ChoosingAnApplicationStoresItsPathAndShowsItsNameAndIcon) {
    const QString path = writeDesktopEntry(QStringLiteral("Frame Painter"));
    QString prompt;
    FWTHelpersPrefs::setApplicationChooserForTesting([&](QWidget*, const QString& p) {
        prompt = p;
        return path;
    });
    FWTHelpersPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    pane.paneView()->findChild<QPushButton*>(QStringLiteral("chooseButton"))->click();
    EXPECT_EQ(prompt, QStringLiteral("Choose"));
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(FWTGraphicsApplicationPathKey), path);
    EXPECT_EQ(pane.graphicsApplicationName(), QStringLiteral("Frame Painter"));
    ASSERT_FALSE(pane.graphicsApplicationIcon().isNull());
    // value(0) gives an invalid QSize when the icon lists no sizes, so the comparison then fails
    // instead of reading past the end.
    const QSize size = pane.graphicsApplicationIcon().availableSizes().value(0);
    EXPECT_EQ(size, QSize(128, 128));
    EXPECT_EQ(pane.paneView()->findChild<QLabel*>(QStringLiteral("graphicsApplicationName"))->text(),
              QStringLiteral("Frame Painter"));

    // A new pane reads the stored choice.
    FWTHelpersPrefs again;
    EXPECT_EQ(again.graphicsApplicationName(), QStringLiteral("Frame Painter"));
    EXPECT_EQ(again.graphicsApplicationPath(), path);
}

// A stored choice together with a chooser that answers empty, which counts as a cancel: no change
// signal is sent, and both the path and the name stay as they were.
TEST_F(FWTHelpersPrefsTest, CancellingThePanelKeepsThePreviousApplication) {
    const QString path = writeDesktopEntry(QStringLiteral("Frame Painter"));
    platform::UserDefaults::standardUserDefaults().setObject(path, FWTGraphicsApplicationPathKey);
    FWTHelpersPrefs::setApplicationChooserForTesting([](QWidget*, const QString&) { return QString(); });
    FWTHelpersPrefs pane;
    int changes = 0;
    QObject::connect(&pane, &FWTHelpersPrefs::graphicsApplicationChanged, [&] { ++changes; });
    pane.selectGraphicsApplication();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pane.graphicsApplicationPath(), path);
    EXPECT_EQ(pane.graphicsApplicationName(), QStringLiteral("Frame Painter"));
}

} // namespace
