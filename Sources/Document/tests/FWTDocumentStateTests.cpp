// The document state: the window frame and the thirteen controllers' entries, written in a
// fixed order before each save, travelling in the project file, and read back in the same
// order after opening.
#include "DocumentTestSupport.h"

#include "FWTDocumentWindowPlaceholders.h"
#include "FWTSidebarRecordingSourceController.h"
#include "OffscreenPlatform.h"

#include <QFileInfo>

using namespace fwdoc;

namespace {

// A part that keeps one value under a stored name of its own and notes each save and
// restore in a shared log.
template <class Base>
class Recording : public Base {
public:
    // Takes the log and a name for this part, and passes the remaining arguments on to the
    // placeholder base.
    template <class... Args>
    Recording(QStringList* log, QString name, Args&&... args)
        : Base(std::forward<Args>(args)...), m_log(log), m_name(std::move(name)) {}

    // One key under a name of this part's own: the timelapse part saves {"Stored timelapse":
    // value}.
    FWTStateArchiving::KeyTable documentStateKeysDict() const override {
        return {{QStringLiteral("Stored ") + m_name, QStringLiteral("stored")}};
    }
    // "stored" is served from m_stored, and every other key goes to the base.
    QVariant value(const QString& key) const override {
        return key == QLatin1String("stored") ? QVariant(m_stored) : Base::value(key);
    }
    // Only "stored" is taken here, as an int, and always accepted; other keys go to the base.
    bool setValue(const QString& key, const QVariant& value) override {
        if (key != QLatin1String("stored")) {
            return Base::setValue(key, value);
        }
        m_stored = value.toInt();
        return true;
    }
    // Logs first, then lets the base write through the key table, so the log order is the order in
    // which the window controller asks its parts to save.
    void saveToDict(QVariantMap& target) const override {
        m_log->append(QStringLiteral("save ") + m_name);
        Base::saveToDict(target);
    }
    void restoreFromDict(const QVariantMap& source) override {
        m_log->append(QStringLiteral("restore ") + m_name);
        Base::restoreFromDict(source);
    }
    using FWTStateArchiving::restoreFromDict;
    using FWTStateArchiving::saveToDict;

    // The value behind the "stored" key; public so tests can read it.
    int m_stored = 0;

private:
    QStringList* m_log;
    QString m_name;
};

// The capture-source controller keeps its keys at the top level of the state.
class RecordingCapture : public FWTPlaceholderCaptureSourceController {
public:
    // Keeps the selected source in its own field and writes it straight into the given map, so
    // "Capture Source Selection" sits at the top level of the state instead of under a "Controller
    // Status" entry.
    explicit RecordingCapture(QStringList* log) : m_log(log) {}
    void saveToDict(QVariantMap& target) const override {
        m_log->append(QStringLiteral("save capture"));
        target.insert(QStringLiteral("Capture Source Selection"), m_source);
    }
    // A missing key gives an empty source.
    void restoreFromDict(const QVariantMap& source) override {
        m_log->append(QStringLiteral("restore capture"));
        m_source = source.value(QStringLiteral("Capture Source Selection")).toString();
    }
    using FWTStateArchiving::restoreFromDict;
    using FWTStateArchiving::saveToDict;
    // Declares the same key that saveToDict writes by hand.
    FWTStateArchiving::KeyTable documentStateKeysDict() const override {
        return {{QStringLiteral("Capture Source Selection"), QStringLiteral("source")}};
    }
    // The source name that is saved and restored; the test sets and reads it directly.
    QString m_source;

private:
    QStringList* m_log;
};

// The track labels: a widget keeping its value as a dynamic property.
class RecordingTrackLabels : public FWTPlaceholderTrackLabelView {
public:
    // The widget's "stored" dynamic property starts at 0; the key table maps "Minimize Timeline
    // Height" onto it.
    RecordingTrackLabels(QStringList* log, QWidget* parent) : FWTPlaceholderTrackLabelView(parent), m_log(log) {
        setProperty("stored", 0);
    }
    FWTStateArchiving::KeyTable documentStateKeysDict() const override {
        return {{QStringLiteral("Minimize Timeline Height"), QStringLiteral("stored")}};
    }
    void saveToDict(QVariantMap& target) const override {
        m_log->append(QStringLiteral("save tracklabels"));
        // The shared archiving code reads the dynamic property through the key table, so setting
        // the property to 99 saves {"Minimize Timeline Height": 99}.
        FWTStateArchiving::saveToDict(target);
    }
    void restoreFromDict(const QVariantMap& source) override {
        m_log->append(QStringLiteral("restore tracklabels"));
        FWTStateArchiving::restoreFromDict(source);
    }
    using FWTStateArchiving::restoreFromDict;
    using FWTStateArchiving::saveToDict;

private:
    QStringList* m_log;
};

// A panel factory that makes a recording part over the given placeholder, runs both halves of
// construction with the window controller and view, and hands it back as the window's interface
// type.
template <class Placeholder, class Interface>
FWTDocumentWindowParts::Panel<Interface> recordingPanel(QStringList* log, const char* name) {
    return [log, name](FWTMovieDocumentWindowController* wc, QWidget* view) {
        auto panel = std::make_unique<Recording<Placeholder>>(log, QString::fromLatin1(name));
        panel->initWithWindowController(wc, view);
        return std::unique_ptr<Interface>(std::move(panel));
    };
}

class DocumentState : public DocumentTest {
protected:
    // Swaps each part factory in the shared window parts for a recording version, all writing into
    // this test's one log.
    void SetUp() override {
        DocumentTest::SetUp();
        FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
        QStringList* l = &log;
        // The capture-source factory receives only the window controller and makes the recording
        // capture part without attaching it.
        parts.captureSourceController = [l](FWTMovieDocumentWindowController*) {
            return std::unique_ptr<FWTCaptureSourceControllerInterface>(std::make_unique<RecordingCapture>(l));
        };
        parts.trackLabelView = [l](FWTMovieDocumentWindowController*, QWidget* parent) {
            return new RecordingTrackLabels(l, parent);
        };
        parts.timelapseController =
            recordingPanel<FWTPlaceholderTimelapseController, FWTTimelapseControllerInterface>(l, "timelapse");
        parts.continuousRecordingController =
            recordingPanel<FWTPlaceholderContinuousRecordingController,
                           FWTSidebarContinuousRecordingControllerInterface>(l, "continuous");
        // The tilt-shift factory takes an extra flag, which this version ignores.
        parts.tiltShiftController = [l](FWTMovieDocumentWindowController* wc, QWidget* view, bool) {
            auto panel = std::make_unique<Recording<FWTPlaceholderTiltShiftController>>(l, QStringLiteral("tiltshift"));
            panel->initWithWindowController(wc, view);
            return std::unique_ptr<FWTSidebarRecordingTiltShiftControllerInterface>(std::move(panel));
        };
        parts.colorCorrectionController =
            recordingPanel<FWTPlaceholderColorCorrectionController,
                           FWTSidebarRecordingColorCorrectionControllerInterface>(l, "colorcorrection");
        parts.blinkingController =
            recordingPanel<FWTPlaceholderBlinkingController, FWTBlinkingControllerInterface>(l, "blinking");
        parts.onionSkinsController =
            recordingPanel<FWTPlaceholderOnionSkinsController, FWTOnionSkinsControllerInterface>(l, "onionskins");
        parts.rotoscopeController =
            recordingPanel<FWTPlaceholderRotoscopeController, FWTRotoscopeControllerInterface>(l, "rotoscope");
        parts.soundtrackController =
            recordingPanel<FWTPlaceholderSoundtrackController, FWTSoundtrackControllerInterface>(l, "soundtrack");
        parts.compositorZoomController =
            recordingPanel<FWTPlaceholderCompositorZoomController, FWTCompositorZoomControllerInterface>(l, "zoom");
        parts.compositingController =
            recordingPanel<FWTPlaceholderCompositingController, FWTSidebarCompositingControllerInterface>(
                l, "compositing");
    }

    // Save and restore entries, in the order the parts were asked.
    QStringList log;
};

// The order the state is written and read in (the recording-source panel, second, is this
// area's own and not a recording fake).
const QStringList Order{"capture",    "timelapse", "continuous", "tiltshift", "colorcorrection", "blinking",
                        "onionskins", "rotoscope", "soundtrack", "zoom",      "compositing",     "tracklabels"};

// Turns the part order into log lines: prefixed("save ") gives "save capture", "save timelapse",
// and so on.
QStringList prefixed(const QString& prefix) {
    QStringList result;
    for (const QString& name : Order) {
        result << prefix + name;
    }
    return result;
}

// Saves distinct values from every part, reopens the file, and checks that the values come back
// and that both the saving and the restoring follow Order.
TEST_F(DocumentState, FrameAndThirteenControllersGoIntoTheProjectInOrderAndComeBack) {
    const QString path = folder + "/State.mov";
    FWTMovieDocument* document = newProject(path, 320, 240);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    flush(); // panels attach on the next turn

    // Distinct values in every part.
    int value = 11;
    const auto setStored = [&value](QObject* object) {
        // ASSERT inside the lambda ends only the lambda, so the later setStored calls still run.
        ASSERT_TRUE(platform::setValueForKey(object, "stored", value++));
    };
    setStored(wc->timelapseController());
    setStored(wc->sidebarRecordingContinuousRecordingController());
    setStored(wc->sideBarRecordingTiltShiftController());
    setStored(wc->sidebarRecordingColorCorrectionController());
    setStored(wc->blinkingController());
    setStored(wc->onionSkinsController());
    setStored(wc->rotoscopeController());
    setStored(wc->soundtrackController());
    setStored(wc->compositorZoomController());
    setStored(wc->sidebarCompositingController());
    wc->trackLabelView()->widget()->setProperty("stored", 99);
    // The cast holds because the SetUp factory made the capture part as a RecordingCapture.
    static_cast<RecordingCapture*>(wc->captureSourceController())->m_source = QStringLiteral("Camera A");
    // The recording-source panel is the window's own; its expanded flag is saved as "View
    // Expanded".
    wc->sidebarRecordingSourceController()->setContainerViewExpanded(false);
    const QRect frame(140, 90, 900, 640);
    wc->window()->setGeometry(frame);

    log.clear();
    platform::Error error;
    // The log is cleared just before saving, so it holds exactly this save's entries.
    ASSERT_TRUE(document->save(&error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(log, prefixed("save "));
    const QVariantMap state = document->documentStateSettings()->dictonaryRepresentation();
    EXPECT_EQ(state.value(FWTMovieDocumentWindowController::WindowFrameKey).toString(),
              FWTMovieDocumentWindowController::stringFromWindowFrame(frame));
    EXPECT_EQ(state.value(QStringLiteral("Capture Source Selection")).toString(), QStringLiteral("Camera A"));
    // The state key uses the placeholder's class name: Recording declares no Q_OBJECT, so its
    // meta-object class name is its base's.
    EXPECT_EQ(state.value(QStringLiteral("Controller Status FWTPlaceholderTimelapseController")).toMap(),
              (QVariantMap{{QStringLiteral("Stored timelapse"), 11}}));
    EXPECT_EQ(state.value(QStringLiteral("Controller Status FWTSidebarRecordingSourceController")).toMap(),
              (QVariantMap{{QStringLiteral("View Expanded"), false}}));
    EXPECT_EQ(state.value(QStringLiteral("Controller Status FWTPlaceholderTrackLabelView")).toMap(),
              (QVariantMap{{QStringLiteral("Minimize Timeline Height"), 99}}));
    document->close();
    flush();

    // The user defaults keep the panels' settings too (at window close); only the file's
    // copy may bring them back here.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const QString& key : state.keys()) {
        if (key.startsWith(QLatin1String("Controller Status"))) {
            defaults.removeObjectForKey(key);
        }
    }

    log.clear();
    auto* reopened = qobject_cast<FWTMovieDocument*>(
        platform::DocumentController::sharedDocumentController().openDocumentWithContentsOfUrl(
            QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(reopened, nullptr) << error.localizedDescription().toStdString();
    // Reopening restores the parts in the same order they were saved in.
    EXPECT_EQ(log, prefixed("restore "));
    FWTMovieDocumentWindowController* again = reopened->windowController();
    // The counter restarts at 11 and the list below follows the same order as the setStored calls.
    value = 11;
    for (QObject* object : std::initializer_list<QObject*>{
             again->timelapseController(), again->sidebarRecordingContinuousRecordingController(),
             again->sideBarRecordingTiltShiftController(), again->sidebarRecordingColorCorrectionController(),
             again->blinkingController(), again->onionSkinsController(), again->rotoscopeController(),
             again->soundtrackController(), again->compositorZoomController(), again->sidebarCompositingController()}) {
        EXPECT_EQ(platform::valueForKey(object, "stored").toInt(), value++) << object->metaObject()->className();
    }
    EXPECT_EQ(again->trackLabelView()->widget()->property("stored").toInt(), 99);
    EXPECT_EQ(static_cast<RecordingCapture*>(again->captureSourceController())->m_source, QStringLiteral("Camera A"));
    EXPECT_FALSE(again->sidebarRecordingSourceController()->containerViewExpanded());
    // The saved window frame is applied again on reopening.
    EXPECT_EQ(again->window()->geometry(), frame);
}

// A stored 200 × 100 frame is smaller than the window's minimum, and restoring leaves the window
// geometry as it was.
TEST_F(DocumentState, AStoredFrameSmallerThanTheWindowsMinimumIsIgnored) {
    const QString path = folder + "/Small.mov";
    FWTMovieDocument* document = newProject(path);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    const QRect before = wc->window()->geometry();
    document->documentStateSettings()->dictonaryRepresentation().insert(
        FWTMovieDocumentWindowController::WindowFrameKey, QStringLiteral("{{10, 10}, {200, 100}}"));
    wc->restoreFromDocumentState();
    EXPECT_EQ(wc->window()->geometry(), before);
}

// A frame turned into text and read back is the same frame. Text that does not parse, such as
// empty text, a missing height, non-frame text, a negative width or a coordinate like 1e99 that no
// int can hold, gives an invalid rectangle.
TEST(DocumentStateFrameText, FramesRoundTripThroughTheStoredTextAndBadTextIsNoFrame) {
    const QRect frame(12, 34, 800, 600);
    EXPECT_EQ(FWTMovieDocumentWindowController::windowFrameFromString(
                  FWTMovieDocumentWindowController::stringFromWindowFrame(frame)),
              frame);
    for (const char* bad : {"", "{{1, 2}, {3}}", "garbage", "{{1, 2}, {-3, 4}}", "{{1e99, 2}, {3, 4}}"}) {
        EXPECT_FALSE(FWTMovieDocumentWindowController::windowFrameFromString(QString::fromLatin1(bad)).isValid())
            << bad;
    }
}

} // namespace
