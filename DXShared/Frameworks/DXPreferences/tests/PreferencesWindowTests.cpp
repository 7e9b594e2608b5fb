// The preferences window with two small pane plug-ins copied into a temporary folder: the
// folder is read by metadata, panes come in the given order, a missing one is skipped, an
// unnamed one is not shown, icons fall back from the system image to the pane's own, and a
// pane without a page shows an empty one.
#include "DXGradientView.h"
#include "DXPreferencesHost.h"
#include "DXPreferencesWindowController.h"
#include "DXStandardPreferencePane.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Bundle identifiers of the two test panes. Metadata, order lists and paneWithIdentifier use
// these, not the display names "Alpha" and "Beta".
const QString Alpha = QStringLiteral("com.example.TestPaneAlpha");
const QString Beta = QStringLiteral("com.example.TestPaneBeta");

// A 32×32 square of one colour, so a test can tell where an icon came from by the colour at its
// centre.
QIcon filledIcon(QColor color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Samples the centre of a 16×16 rendering. An icon filled with one colour gives that colour at any
// size.
QColor iconColor(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); }

class PreferencesWindowTest : public ::testing::Test {
protected:
    // Each test gets a fresh pane folder with copies of both built plug-ins and a fake library.
    // The resource folder is shared by the whole process.
    void SetUp() override {
        ASSERT_TRUE(panes.isValid() && resources().isValid());
        for (const char* name : {"libTestPaneAlpha.so", "libTestPaneBeta.so"}) {
            // Copying into a temporary folder means findPlugins sees exactly these files and
            // nothing else from the build's plug-in folder.
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(FW_TEST_PANES_DIR "/") + name, panes.filePath(QString::fromLatin1(name))));
        }
        // A file that only looks like a plug-in.
        QFile junk(panes.filePath(QStringLiteral("libJunk.so")));
        // findPlugins must pass over this file, so the first test expects exactly two results.
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
        junk.close();
        // Alpha's own image is blue, so it differs from both colours the system image provider
        // returns.
        QImage own(32, 32, QImage::Format_ARGB32);
        own.fill(Qt::blue);
        ASSERT_TRUE(own.save(resources().filePath(QStringLiteral("AlphaIcon.png"))));
        // AlphaPane reads this variable in its constructor to find AlphaIcon.png, so it must be
        // set before any controller loads the panes.
        qputenv("FW_TEST_PANE_RESOURCES", resources().path().toUtf8());
        // Replaces the system image lookup. It gives red for "General" (Alpha's), green for any
        // other name such as Beta's "ToolbarAdvanced", and a null icon while systemImages is
        // false. The lambda reads that flag at each call.
        DXStandardPreferencePane::setSystemImageProviderForTesting([this](const QString& name) {
            return systemImages ? filledIcon(name == QStringLiteral("General") ? Qt::red : Qt::green) : QIcon();
        });
    }
    // Clears the provider so the lambda, which captures this fixture, is never called after the
    // fixture is gone.
    void TearDown() override { DXStandardPreferencePane::setSystemImageProviderForTesting(nullptr); }

    // The tests expect each toolbar action's object name to be its pane's identifier, in toolbar
    // order.
    QStringList toolbarIdentifiers(const DXPreferencesWindowController& controller) const {
        QStringList ids;
        for (QAction* action : controller.toolbar()->actions()) {
            ids.append(action->objectName());
        }
        return ids;
    }

    // One resource folder for the process: a pane bundle keeps the folder it was first
    // registered with.
    static QTemporaryDir& resources() {
        static QTemporaryDir dir;
        return dir;
    }
    // A new empty folder for each test, removed with the fixture.
    QTemporaryDir panes;
    // Read by the provider lambda on every lookup, so a test can switch system images off
    // mid-test.
    bool systemImages = true;
};

// Both plug-ins come back sorted Alpha before Beta, each with its identifier and principal class.
TEST_F(PreferencesWindowTest, ReadsTheFolderByMetadataAndSkipsOtherFiles) {
    const auto found = DXPreferencesWindowController::findPlugins(panes.path());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].bundleIdentifier, Alpha);
    EXPECT_EQ(found[0].principalClass, QStringLiteral("TestPaneAlpha"));
    EXPECT_EQ(found[1].bundleIdentifier, Beta);
    // A folder that does not exist gives an empty list rather than a failure.
    EXPECT_TRUE(DXPreferencesWindowController::findPlugins(panes.filePath(QStringLiteral("nowhere"))).isEmpty());
}

TEST_F(PreferencesWindowTest, ShowsThePanesInTheGivenOrderAndSkipsMissingOnes) {
    struct Case {
        QStringList order;
        QStringList shown;
    };
    // The first case shows the given order winning over identifier order, with the unknown
    // identifier dropped. In the second case Beta is found but not named, so it is not shown. In
    // the last case nothing matches, so there are no panes at all.
    const Case cases[] = {
        {{Beta, QStringLiteral("com.example.Missing"), Alpha}, {Beta, Alpha}},
        {{Alpha}, {Alpha}},  // a pane found but not named is not shown
        {{}, {Alpha, Beta}}, // no order: every pane, by identifier
        {{QStringLiteral("com.example.Missing")}, {}},
    };
    for (const Case& c : cases) {
        // A new controller for each case, so no pane or order carries over.
        DXPreferencesWindowController controller(panes.path());
        controller.setPanesOrder(c.order);
        // Forces the toolbar to show even with one pane or none, which is why the visibility check
        // holds in every case.
        controller.setAlwaysShowsToolbar(true);
        controller.showWindow();
        // Streaming the order into the failure message identifies which case failed.
        EXPECT_EQ(toolbarIdentifiers(controller), c.shown) << c.order.join(u',').toStdString();
        QStringList paneIds;
        // The controller's panes list holds only the panes shown, in the same order as the
        // toolbar.
        for (DXPreferencePane* pane : controller.panes()) {
            paneIds.append(pane->paneID());
        }
        EXPECT_EQ(paneIds, c.shown);
        EXPECT_TRUE(controller.toolbar()->isVisible());
    }
}

TEST_F(PreferencesWindowTest, SwitchesPagesByToolbarAndByNameAndRebuildsAfterDestroy) {
    DXPreferencesWindowController controller(panes.path());
    controller.setPanesOrder({Alpha, Beta});
    controller.setAlwaysCentered(true);
    controller.showWindow();
    ASSERT_NE(controller.window(), nullptr);
    // The first pane in the order is selected on show, and the title follows the selected pane's
    // name.
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Alpha"));
    // This label only exists once AlphaPane::loadNib has built the page.
    EXPECT_NE(controller.window()->findChild<QLabel*>(QStringLiteral("alphaLabel")), nullptr);

    // Index 1 is Beta because the order is Alpha, Beta.
    controller.toolbar()->actions().at(1)->trigger();
    EXPECT_EQ(controller.selectedPane()->paneID(), Beta);
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Beta"));
    // Looks up panes by display name, not by identifier.
    EXPECT_TRUE(controller.loadAndDisplayPaneNamed(QStringLiteral("Alpha")));
    EXPECT_EQ(controller.selectedPane()->paneID(), Alpha);
    // An unknown name returns false and leaves the selection as it was.
    EXPECT_FALSE(controller.loadAndDisplayPaneNamed(QStringLiteral("Gamma")));
    EXPECT_EQ(controller.selectedPane()->paneID(), Alpha);

    // destroyWindow drops the window and the panes. A new order takes effect on the next
    // showWindow.
    controller.destroyWindow();
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_TRUE(controller.panes().isEmpty());
    controller.setPanesOrder({Beta});
    controller.showWindow();
    EXPECT_EQ(toolbarIdentifiers(controller), QStringList{Beta});

    // A screenshot of the rebuilt two-pane window goes to the test artifacts. Only the success of
    // the save is checked.
    const QString shot =
        platform::testing::artifactsDir(QStringLiteral("DXPreferences")) + QStringLiteral("/test-panes.png");
    controller.setPanesOrder({Alpha, Beta});
    controller.destroyWindow();
    controller.showWindow();
    EXPECT_TRUE(controller.window()->grab().save(shot));
}

TEST_F(PreferencesWindowTest, IconsFallBackFromTheSystemImageToThePanesOwn) {
    // Runs once with system images and once without. The flag is set before the controller loads
    // its panes.
    for (bool available : {true, false}) {
        systemImages = available;
        DXPreferencesWindowController controller(panes.path());
        controller.setPanesOrder({Alpha, Beta});
        controller.showWindow();
        DXPreferencePane* alpha = controller.paneWithIdentifier(Alpha);
        DXPreferencePane* beta = controller.paneWithIdentifier(Beta);
        ASSERT_TRUE(alpha && beta);
        // Alpha's system image "General" is red. Without it, Alpha falls back to its own blue
        // AlphaIcon.png.
        EXPECT_EQ(iconColor(alpha->paneIcon()), available ? QColor(Qt::red) : QColor(Qt::blue));
        // No image of its own: nothing without the system image.
        EXPECT_EQ(beta->paneIcon().isNull(), !available);
    }
}

// Overwrites the shared image file after the window is shown. A yellow icon shows the pane reads
// the file at each paneIcon call.
TEST_F(PreferencesWindowTest, AnOwnImageIsReadAgainEveryTime) {
    systemImages = false;
    DXPreferencesWindowController controller(panes.path());
    controller.setPanesOrder({Alpha});
    controller.showWindow();
    DXPreferencePane* alpha = controller.paneWithIdentifier(Alpha);
    QImage changed(32, 32, QImage::Format_ARGB32);
    changed.fill(Qt::yellow);
    ASSERT_TRUE(changed.save(resources().filePath(QStringLiteral("AlphaIcon.png"))));
    EXPECT_EQ(iconColor(alpha->paneIcon()), QColor(Qt::yellow));
}

TEST_F(PreferencesWindowTest, APageIsMadeOnceWithItsGradientAndAMissingPageLeavesThePaneEmpty) {
    DXPreferencesWindowController controller(panes.path());
    controller.setPanesOrder({Alpha, Beta});
    controller.showWindow();
    DXPreferencePane* alpha = controller.paneWithIdentifier(Alpha);
    // The first call builds the page through loadNib. The next check expects the same widget back,
    // not a new one.
    QWidget* page = alpha->paneView();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(alpha->paneView(), page);
    auto* gradient =
        qobject_cast<DXGradientView*>(page->children().isEmpty() ? nullptr : page->findChild<DXGradientView*>());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).first(), gradient); // behind the rest
    // The gradient fills the whole page.
    EXPECT_EQ(gradient->geometry(), page->rect());
    ASSERT_EQ(gradient->gradient().size(), 2);
    // Two stops are expected: the first with alpha 0.5 and red 0.95, the last with red 0.75.
    EXPECT_NEAR(gradient->gradient().first().second.alphaF(), 0.5, 0.01);
    EXPECT_NEAR(gradient->gradient().first().second.redF(), 0.95, 0.01);
    EXPECT_NEAR(gradient->gradient().last().second.redF(), 0.75, 0.01);
    // Alpha's page has a fixed size, and the test expects neither direction to be resizable.
    EXPECT_FALSE(alpha->allowsHorizontalResizing() || alpha->allowsVerticalResizing());

    DXPreferencePane* beta = controller.paneWithIdentifier(Beta);
    // BetaPane::loadNib returns nullptr, so Beta has no page.
    EXPECT_EQ(beta->paneView(), nullptr);
    controller.toolbar()->actions().at(1)->trigger();
    // Even after switching to Beta, the window's stack still has a current widget.
    auto* pages = controller.window()->findChild<QStackedWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_NE(pages->currentWidget(), nullptr); // an empty page stands in
}

// Exercises the process-wide registry of named class methods and object factories.
TEST(PreferencesHostTest, AnswersRegisteredNamesOnlyAndNothingForTheRest) {
    // The registrations are static, so they are cleared first to keep earlier tests out.
    DXPreferencesHost::resetForTesting();
    int calls = 0;
    DXPreferencesHost::registerClassMethod(QStringLiteral("Speech"), QStringLiteral("setup"),
                                           [&](const QVariantList& args) {
                                               ++calls;
                                               return QVariant(args.size());
                                           });
    bool found = false;
    // The handler returns its argument count, here 2, and found reports that a handler ran.
    EXPECT_EQ(DXPreferencesHost::perform(QStringLiteral("Speech"), QStringLiteral("setup"), {1, 2}, &found),
              QVariant(2));
    EXPECT_TRUE(found);
    // An unregistered method on a registered class gives an invalid QVariant and found false. The
    // handler is not called, so calls stays 1.
    EXPECT_FALSE(DXPreferencesHost::perform(QStringLiteral("Speech"), QStringLiteral("other"), {}, &found).isValid());
    EXPECT_FALSE(found);
    EXPECT_EQ(calls, 1);
    QObject owner;
    // Before a factory is registered, makeObject returns null.
    EXPECT_EQ(DXPreferencesHost::makeObject(QStringLiteral("Cell"), &owner), nullptr);
    DXPreferencesHost::registerFactory(QStringLiteral("Cell"), [](QObject* parent) { return new QObject(parent); });
    // The factory gets the owner as parent, so the owner's destruction deletes the made object.
    QObject* made = DXPreferencesHost::makeObject(QStringLiteral("Cell"), &owner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), &owner);
    // The reset clears method registrations as well as factories.
    DXPreferencesHost::resetForTesting();
    EXPECT_FALSE(DXPreferencesHost::respondsTo(QStringLiteral("Speech"), QStringLiteral("setup")));
}

} // namespace
