// The panel base: set-up one turn after attaching, the window's closing, views, and the
// settings kept in the user defaults.
#include "DocumentTestSupport.h"

#include "FWTViewController.h"
#include "NotificationCenter.h"
#include "OffscreenPlatform.h"
#include "WindowController.h"

using namespace fwdoc;

namespace {

// A test panel that records, in order, when bind, unbind and notification registration run. Its
// one state key, "View Expanded", maps to containerViewExpanded and is what the closing window
// saves. makeView counts how often a view is built.
class Panel : public FWTViewController {
public:
    explicit Panel(const QString& nib = {}) : FWTViewController(nib) {}
    KeyTable documentStateKeysDict() const override {
        return {{QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")}};
    }
    // The base runs before bind is recorded, and unbind is recorded before the base runs, so the
    // list keeps the order in which the overrides are entered.
    void bindValues() override {
        FWTViewController::bindValues();
        calls << QStringLiteral("bind");
    }
    void unbindValues() override {
        calls << QStringLiteral("unbind");
        FWTViewController::unbindValues();
    }
    void registerForNotifications() override { calls << QStringLiteral("register"); }
    QStringList calls;
    int viewsMade = 0;

protected:
    std::unique_ptr<QWidget> makeView() override {
        ++viewsMade;
        return std::make_unique<QWidget>();
    }
};

class ViewController : public DocumentTest {
protected:
    // Builds a document with its window controller and makes the window. It then removes the
    // stored controller status, so no earlier test's saved state reaches this one.
    void SetUp() override {
        DocumentTest::SetUp();
        document = std::make_unique<FWTMovieDocument>();
        document->makeWindowControllers();
        wc = document->windowController();
        wc->window();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("Controller Status FWTViewController"));
    }
    void TearDown() override {
        // The document goes first, taking its window controller with it, before the base fixture
        // tears down.
        document.reset();
        DocumentTest::TearDown();
    }
    std::unique_ptr<FWTMovieDocument> document;
    FWTMovieDocumentWindowController* wc = nullptr;
};

// Attaching only marks set-up as pending; bind and then register run on the next turn of the event
// loop.
TEST_F(ViewController, APanelIsSetUpOneTurnAfterItIsAttached) {
    Panel panel;
    panel.initWithWindowController(wc, nullptr);
    EXPECT_TRUE(panel.calls.isEmpty());
    EXPECT_TRUE(panel.isSetupPending());
    flush();
    EXPECT_EQ(panel.calls, (QStringList{"bind", "register"}));
    panel.setWindowController(wc); // the same controller again: nothing
    flush();
    EXPECT_EQ(panel.calls.size(), 2);
    panel.cleanup();
}

// Detaching before the loop turns cancels the pending set-up. A panel that was never set up also
// does not react to its former window closing.
TEST_F(ViewController, APanelDetachedInTheSameTurnIsNeverSetUp) {
    Panel panel;
    panel.initWithWindowController(wc, nullptr);
    panel.setWindowController(nullptr);
    flush();
    EXPECT_TRUE(panel.calls.isEmpty());
    // Nor does it hear the window close.
    platform::NotificationCenter::defaultCenter().postNotificationName(platform::WindowWillCloseNotification,
                                                                       wc->window());
    EXPECT_TRUE(panel.calls.isEmpty());
}

// Another window's closing leaves the panel attached. Its own window's closing detaches it, calls
// unbind last, and saves the mapped state under the base class's status key.
TEST_F(ViewController, OnlyItsOwnWindowsClosingSavesAndCleansUp) {
    Panel panel;
    panel.initWithWindowController(wc, nullptr);
    flush();
    QWidget other;
    platform::NotificationCenter::defaultCenter().postNotificationName(platform::WindowWillCloseNotification, &other);
    EXPECT_EQ(panel.windowController(), wc);

    panel.setContainerViewExpanded(false);
    platform::NotificationCenter::defaultCenter().postNotificationName(platform::WindowWillCloseNotification,
                                                                       wc->window());
    EXPECT_EQ(panel.windowController(), nullptr);
    EXPECT_EQ(panel.calls.last(), QStringLiteral("unbind"));
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()
                  .objectForKey(QStringLiteral("Controller Status FWTViewController"))
                  .toMap(),
              (QVariantMap{{QStringLiteral("View Expanded"), false}}));

    // A new panel starts with those settings, and again once its view is made.
    Panel next(QStringLiteral("SomePanel"));
    // With no window controller the panel still reads the saved false. Setting true is then
    // overwritten when loading the view reads the defaults again.
    next.initWithWindowController(nullptr, nullptr);
    EXPECT_FALSE(next.containerViewExpanded());
    next.setContainerViewExpanded(true);
    ASSERT_NE(next.view(), nullptr);
    EXPECT_EQ(next.viewsMade, 1);
    EXPECT_FALSE(next.containerViewExpanded()) << "read again after the view loaded";
    EXPECT_TRUE(next.isDocumentStateRestored());
}

TEST_F(ViewController, APanelWhoseWindowControllerWentFirstIsLeftAlone) {
    Panel panel;
    panel.initWithWindowController(wc, nullptr);
    // Destroying the document before the loop turns removes the window controller. The panel then
    // ends up detached without its set-up ever running.
    document.reset(); // the window controller goes with its document
    flush();
    EXPECT_EQ(panel.windowController(), nullptr);
    EXPECT_TRUE(panel.calls.isEmpty());
}

// A view handed in at set-up is used as it is, even with a nib name given, so makeView never runs.
// Setting a nil value for containerViewExpanded reads back as false.
TEST_F(ViewController, AReadyViewIsUsedAsItIsAndNilExpandedMeansNo) {
    Panel panel(QStringLiteral("NeverLoaded"));
    auto* view = new QWidget;
    panel.initWithWindowController(nullptr, view);
    EXPECT_TRUE(panel.isViewLoaded());
    EXPECT_EQ(panel.view(), view);
    EXPECT_EQ(panel.viewsMade, 0);
    panel.setContainerViewExpanded(true);
    panel.setNilValueForKey(QStringLiteral("containerViewExpanded"));
    EXPECT_FALSE(panel.containerViewExpanded());

    // Without a nib name there is nothing to load: view() gives nullptr and makeView is never
    // called.
    Panel withoutNib;
    EXPECT_EQ(withoutNib.view(), nullptr) << "no interface to load";
    EXPECT_EQ(withoutNib.viewsMade, 0);
}

} // namespace
