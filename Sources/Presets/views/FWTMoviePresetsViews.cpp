/*
 * Builds and lays out the editors through which a user picks a movie preset and completes its
 * missing settings, either in a save-panel accessory or in a separate document settings view. Each
 * field view is made once into a hidden pool widget and is moved into whichever container is being
 * laid out. Containers hand field views back to the pool when they go, and the pool deletes them
 * when the views object goes. Choosing a preset in the pop-up selects it, gives the editors the
 * object its copy() returns, and rebuilds the accessory: unset keys get editors, set keys get a
 * line in a text summary, and a delegate is consulted and notified about size changes. Editor
 * changes go into that object through setKey, and its Error key feeds the error label.
 */
#include "FWTMoviePresetsViews.h"

#include "FWTPASPSetting.h"
#include "FWTPASPSettingIDToNameTransformer.h"
#include "FWTTimeCodeFormatter.h"
#include "InfoPlist.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"
#include "ValueTransformer.h"
#include "Workspace.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QValidator>

#include <memory>

namespace {

// The key is looked up in the FWTDocument string table, so comparisons against it match the
// localized text.
QString documentText(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

// Replaces the "%@" placeholders of a summary format in order.
QString formatted(QString format, const QStringList& arguments) {
    // Each argument fills the leftmost remaining "%@"; surplus arguments are dropped and surplus
    // placeholders stay. For example, "Resolution: %@x%@" with 1024 and 576 gives "Resolution:
    // 1024x576".
    for (const QString& a : arguments) {
        const qsizetype at = format.indexOf(QStringLiteral("%@"));
        if (at < 0) {
            break;
        }
        format.replace(at, 2, a);
    }
    return format;
}

// Accepts what the time-code formatter accepts, and lets the user type on meanwhile.
class TimeCodeValidator : public QValidator {
public:
    using QValidator::QValidator;
    // A string the formatter parses is Acceptable. If the formatter's error starts with the
    // wrong-format message, the text is kept as Intermediate, a time code still being typed; any
    // other error rejects the edit as Invalid.
    State validate(QString& input, int&) const override {
        QVariant value;
        QString error;
        if (FWTTimeCodeFormatter().getObjectValue(&value, input, &error)) {
            return Acceptable;
        }
        return error.startsWith(documentText("Not the right format HH:MM:SS:FF")) ? Intermediate : Invalid;
    }
};

// This is the width of every field view and of the accessory's pop-up and labels; the containers
// are 20 wider.
constexpr int kFieldWidth = 400;
// This dynamic property marks widgets made by makeField, so a FieldContainer can tell the shared
// field views from children it owns itself.
constexpr const char* kFieldViewProperty = "fwtFieldView";

// A container of field views. The field views belong to the views object and serve both
// containers in turn, so a container that goes hands them back instead of deleting them:
// a sheet may delete its summary view while the views object lives on.
class FieldContainer : public QWidget {
public:
    explicit FieldContainer(QWidget* pool) : m_pool(pool) {}
    // Only marked direct children go back, hidden, to the pool. Other children, such as the
    // accessory's pop-up and labels, are deleted with the container. If the pool is already gone,
    // the QPointer is null and all children go with the container.
    ~FieldContainer() override {
        if (!m_pool) {
            return;
        }
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->property(kFieldViewProperty).toBool()) {
                child->hide();
                child->setParent(m_pool);
            }
        }
    }

private:
    QPointer<QWidget> m_pool;
};

// Offers the named settings of a settings file, their comments as tool tips.
void addSettings(QComboBox* popUp, const std::optional<moviekit::ExportSettingsFile>& file) {
    if (!file) {
        return;
    }
    for (const moviekit::ExportSetting& setting : file->settings()) {
        popUp->addItem(setting.name, setting.settingID);
        popUp->setItemData(popUp->count() - 1, setting.comment, Qt::ToolTipRole);
    }
}

} // namespace

// Without a model the views create and own one; all later code uses m_model either way.
FWTMoviePresetsViews::FWTMoviePresetsViews(FWTMoviePresets* model, QObject* parent) : QObject(parent) {
    if (!model) {
        m_ownModel = std::make_unique<FWTMoviePresets>();
        model = m_ownModel.get();
    }
    m_model = model;
    // The summary names a pixel-aspect-ratio setting through the transformer's class name.
    FWTPASPSettingIDToNameTransformer::registerTransformerClass();
    buildViews();
}

// The delegate observations are cancelled and the setting connections dropped first, so nothing
// reaches a delegate or this object's handlers during teardown.
FWTMoviePresetsViews::~FWTMoviePresetsViews() {
    setDelegate(nullptr);
    cleanup();
    // Take the field views back from the containers, so each is deleted once, here.
    for (const QPointer<QWidget>& w : {m_aspectRatio, m_comment, m_commentEditable, m_frameRate, m_name, m_resolution,
                                       m_timecode, m_exportSetting, m_previewSetting, m_error, m_help}) {
        if (w && w->parentWidget() != m_pool.get()) {
            w->hide();
            w->setParent(m_pool.get());
        }
    }
    // The accessory is ours unless a sheet took it into its window.
    if (m_saveDialogView && !m_saveDialogView->parentWidget()) {
        // Holding the accessory in a unique_ptr deletes it as this block ends. This happens before
        // m_pool.reset(), so its FieldContainer destructor still finds the pool.
        const std::unique_ptr<QWidget> accessory(m_saveDialogView.data());
    }
    // Deleting the pool deletes every field view in it.
    m_pool.reset();
}

// Every container made here returns its field views to the pool when it is deleted.
QWidget* FWTMoviePresetsViews::newContainer() { return new FieldContainer(m_pool.get()); }

// Setting the same delegate again does nothing. Otherwise the old observations are cancelled
// before new ones are added, so at most one delegate is notified.
void FWTMoviePresetsViews::setDelegate(FWTMoviePresetsViewsDelegate* delegate) {
    if (delegate == m_delegate) {
        return;
    }
    m_delegateSelectionObservation.cancel();
    m_delegateSizeObservation.cancel();
    m_delegate = delegate;
    if (!delegate) {
        return;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observations name this object as the sender, and each forwards to the delegate captured
    // at this call.
    m_delegateSelectionObservation = center.addObserverForName(
        FWTMoviePresetsViewSelectionDidChange, this,
        [delegate](const platform::Notification& n) { delegate->moviePresetsViewSelectionDidChange(n); });
    m_delegateSizeObservation =
        center.addObserverForName(FWTMoviePresetsViewSizeDidChange, this, [delegate](const platform::Notification& n) {
            delegate->moviePresetsViewSizeDidChange(n);
        });
}

// The bundle's help book name, trimmed, or FWTDefaultHelpBookName when it is empty, is joined to
// the anchor as the path of a help: URL, as in help:Book/Anchor.
QUrl FWTMoviePresetsViews::helpAnchorURL() {
    QString book = InfoPlist::bundleHelpBookName().trimmed();
    if (book.isEmpty()) {
        book = FWTDefaultHelpBookName;
    }
    QUrl url;
    url.setScheme(QStringLiteral("help"));
    url.setPath(book + QLatin1Char('/') + FWTMoviePresetsHelpAnchor);
    return url;
}

void FWTMoviePresetsViews::helpButtonPushed() { platform::Workspace::openUrl(helpAnchorURL()); }

// Each field is a row holding a label at least 130 wide and the editor, which the row takes over.
// It starts hidden in the pool, kFieldWidth wide at its preferred height; addPresetView uses that
// height as the step to the next row.
QWidget* FWTMoviePresetsViews::makeField(const QString& title, QWidget* editor) {
    auto* field = new QWidget(m_pool.get());
    field->setProperty(kFieldViewProperty, true);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(8, 2, 8, 2);
    auto* label = new QLabel(title, field);
    label->setMinimumWidth(130);
    layout->addWidget(label);
    if (editor) {
        editor->setParent(field);
        layout->addWidget(editor, 1);
    }
    field->resize(kFieldWidth, field->sizeHint().height());
    field->hide();
    return field;
}

void FWTMoviePresetsViews::buildViews() {
    // The pool must exist before any makeField call, because every field is created into it.
    m_pool = std::make_unique<QWidget>();
    // Each editor writes its key into the selected setting, reads the stored value back and
    // validates it; with no setting selected, an edit is ignored.
    auto setKey = [this](const QString& key, const QVariant& value) {
        if (!m_selectedDocumentSetting) {
            return;
        }
        m_selectedDocumentSetting->setValue(key, value);
        QVariant v = m_selectedDocumentSetting->value(key);
        platform::Error error;
        m_selectedDocumentSetting->validateValue(key, v, &error);
    };

    // Resolution: width x height.
    auto* size = new QWidget;
    auto* sizeLayout = new QHBoxLayout(size);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    auto* width = new QSpinBox(size);
    auto* height = new QSpinBox(size);
    for (QSpinBox* s : {width, height}) {
        s->setRange(0, 99999);
    }
    // Editor object names are preset keys, and fillEditors reads each editor's value from the key
    // its name gives.
    width->setObjectName(QStringLiteral("Width"));
    height->setObjectName(QStringLiteral("Height"));
    sizeLayout->addWidget(width);
    sizeLayout->addWidget(new QLabel(QStringLiteral("x"), size));
    sizeLayout->addWidget(height);
    connect(width, &QSpinBox::valueChanged, this, [setKey](int v) { setKey(FWTDocumentSettingWidth, v); });
    connect(height, &QSpinBox::valueChanged, this, [setKey](int v) { setKey(FWTDocumentSettingHeight, v); });
    m_resolution = makeField(tr("Resolution:"), size);

    // Pixel aspect ratio: the movie settings, and a ratio of the preset's own for "Custom".
    auto* ratio = new QWidget;
    auto* ratioLayout = new QHBoxLayout(ratio);
    ratioLayout->setContentsMargins(0, 0, 0, 0);
    auto* ratioPopUp = new QComboBox(ratio);
    ratioPopUp->setObjectName(QStringLiteral("PixelAspectRatioSettingID"));
    // The ratio pop-up is filled once, here, from the store's settings, with each setting ID as
    // item data.
    for (const FWTPASPSetting& s : m_model->paspSettings()) {
        ratioPopUp->addItem(s.name(), s.settingID());
    }
    auto* custom = new QDoubleSpinBox(ratio);
    custom->setObjectName(QStringLiteral("PixelAspectRatio"));
    custom->setDecimals(4);
    // The range is 0 to 100 with four decimals, so 10:11 shows as 0.9091.
    custom->setRange(0.0, 100.0);
    ratioLayout->addWidget(ratioPopUp, 1);
    ratioLayout->addWidget(custom);
    // Only the custom setting lets the user type a ratio of the preset's own.
    connect(ratioPopUp, &QComboBox::currentIndexChanged, this, [=](int index) {
        const QString id = ratioPopUp->itemData(index).toString();
        custom->setEnabled(id == FWTPASPCustomID);
        setKey(FWTDocumentSettingPixelAspectRatioSettingID, id);
    });
    connect(custom, &QDoubleSpinBox::valueChanged, this,
            [setKey](double v) { setKey(FWTDocumentSettingPixelAspectRatio, v); });
    m_aspectRatio = makeField(tr("Pixel Aspect Ratio:"), ratio);

    auto* rate = new QSpinBox;
    rate->setObjectName(QStringLiteral("FrameRate"));
    rate->setRange(0, 999);
    connect(rate, &QSpinBox::valueChanged, this, [setKey](int v) { setKey(FWTDocumentSettingFrameRate, v); });
    m_frameRate = makeField(tr("Frame Rate:"), rate);

    auto* timeCode = new QLineEdit;
    timeCode->setObjectName(QStringLiteral("StartTimeCode"));
    timeCode->setValidator(new TimeCodeValidator(timeCode));
    connect(timeCode, &QLineEdit::textEdited, this, [this, setKey](const QString& t) {
        // In time-code units the start offset is the time code: set both representations.
        const bool frames = m_selectedDocumentSetting && m_selectedDocumentSetting->isFrameBased();
        // In a frame-based setting the text is stored as StartTimeCode, otherwise as startOffset.
        setKey(frames ? FWTDocumentSettingStartTimeCode : QStringLiteral("startOffset"), t);
    });
    m_timecode = makeField(tr("Start Time Code:"), timeCode);

    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("Name"));
    connect(name, &QLineEdit::textEdited, this, [setKey](const QString& t) { setKey(FWTDocumentSettingName, t); });
    m_name = makeField(tr("Name:"), name);

    auto* commentEdit = new QLineEdit;
    commentEdit->setObjectName(QStringLiteral("Comment"));
    connect(commentEdit, &QLineEdit::textEdited, this,
            [setKey](const QString& t) { setKey(QStringLiteral("Comment"), t); });
    m_commentEditable = makeField(tr("Comment:"), commentEdit);

    // Export and preview settings: the named settings of the store's settings files. An
    // identifier the files do not name is kept and shown as it is (see fillEditors).
    auto* exportPopUp = new QComboBox;
    exportPopUp->setObjectName(QStringLiteral("ExportSettingID"));
    addSettings(exportPopUp, m_model->exportSettings());
    connect(exportPopUp, &QComboBox::currentIndexChanged, this,
            [=](int index) { setKey(FWTDocumentSettingExportSettingID, exportPopUp->itemData(index)); });
    m_exportSetting = makeField(tr("Export Setting:"), exportPopUp);
    auto* previewPopUp = new QComboBox;
    previewPopUp->setObjectName(QStringLiteral("PreviewSettingID"));
    addSettings(previewPopUp, m_model->previewSettings());
    connect(previewPopUp, &QComboBox::currentIndexChanged, this,
            [=](int index) { setKey(FWTDocumentSettingPreviewSettingID, previewPopUp->itemData(index)); });
    m_previewSetting = makeField(tr("Preview Setting:"), previewPopUp);

    // The read-only comment and the error label are kept as members, so fillEditors and the Error
    // observation can set their text directly.
    m_commentLabel = new QLabel;
    m_commentLabel->setWordWrap(true);
    m_comment = makeField(QString(), m_commentLabel);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("Error"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_errorLabel->setWordWrap(true);
    m_error = makeField(QString(), m_errorLabel);

    auto* help = new QPushButton(QStringLiteral("?"));
    help->setObjectName(QStringLiteral("Help"));
    help->setFixedWidth(28);
    help->setToolTip(tr("Help on presets"));
    connect(help, &QPushButton::clicked, this, [this] { helpButtonPushed(); });
    m_help = makeField(QString(), help);

    // The accessory: the preset pop-up, the summary of what the preset fills, then the stack.
    m_saveDialogView = newContainer();
    m_saveDialogView->resize(kFieldWidth + 20, 120);
    m_presetPopUp = new QComboBox(m_saveDialogView);
    m_presetPopUp->setObjectName(QStringLiteral("MoviePresets"));
    m_presetPopUp->setGeometry(10, 10, kFieldWidth, 28);
    m_summary = new QLabel(m_saveDialogView);
    m_summary->setObjectName(QStringLiteral("TempDescription"));
    m_summary->setWordWrap(true);
    m_summary->setGeometry(10, 42, kFieldWidth, 40);
    m_commentBox = new QLabel(tr("Please complete the settings below."), m_saveDialogView);
    m_commentBox->setGeometry(10, 86, kFieldWidth, 20);
    m_startSettingsViews = new QWidget(m_saveDialogView);
    // This marker sets where the first field view goes; addPresetView starts rows at its position
    // and hides it.
    m_startSettingsViews->setGeometry(10, 110, kFieldWidth, 10);

    // m_arranged keeps the pop-up's order, so a pop-up index maps to a preset. It is filled only
    // here, so later changes to the store do not appear in the pop-up.
    m_arranged = m_model->activeMoviePresets();
    for (const auto& p : m_arranged) {
        m_presetPopUp->addItem(p->objectForKey(FWTDocumentSettingName).toString());
    }
    // activated fires only on a user's choice, so the setCurrentIndex in setSelectedDocumentPreset
    // does not loop back here.
    connect(m_presetPopUp, &QComboBox::activated, this, [this](int index) { chooseArrangedObject(index); });
}

void FWTMoviePresetsViews::chooseArrangedObject(int index) {
    // An index outside the arranged list, such as -1, is ignored.
    if (index >= 0 && index < m_arranged.size()) {
        setSelectedDocumentPreset(m_arranged.at(index));
    }
}

void FWTMoviePresetsViews::setSelectedDocumentPreset(std::shared_ptr<FWTMoviePreset> preset) {
    // Choosing the selected preset again does nothing, so the accessory is not rebuilt.
    if (preset == m_selectedDocumentPreset) {
        return;
    }
    m_selectedDocumentPreset = std::move(preset);
    // A preset not among the arranged ones leaves the pop-up as it is.
    const int index = int(m_arranged.indexOf(m_selectedDocumentPreset));
    if (index >= 0) {
        m_presetPopUp->setCurrentIndex(index);
    }
    setSelectedDocumentSetting(m_selectedDocumentPreset.get());
    rebuildSavePanelAccessoryView();
}

void FWTMoviePresetsViews::setSelectedDocumentSetting(const FWTMoviePreset* preset) {
    // Connections to the previous setting are dropped before it is replaced, so its key changes no
    // longer reach the label.
    for (const auto& c : m_settingConnections) {
        disconnect(c);
    }
    m_settingConnections.clear();
    // The editors work on what copy() returns rather than on the preset in the store; a null
    // preset leaves nothing selected.
    m_selectedDocumentSetting = preset ? preset->copy() : nullptr;
    if (m_selectedDocumentSetting) {
        m_settingConnections << connect(
            m_selectedDocumentSetting.get(), &platform::Object::keyChanged, this, [this](const QString& key) {
                // Only the Error key is watched, and the label shows its new text whenever it
                // changes.
                if (key == FWTDocumentSettingError && m_errorLabel) {
                    m_errorLabel->setText(m_selectedDocumentSetting->objectForKey(key).toString());
                }
            });
    }
}

QWidget* FWTMoviePresetsViews::savePanelAccessoryView() {
    // Once a preset is selected, the accessory is returned as it stands.
    if (m_selectedDocumentPreset) {
        return m_saveDialogView;
    }
    // The first call restores the preset whose ID the defaults hold under
    // FWTChosenMoviePresetIDKey, if it is among the arranged presets; otherwise the first arranged
    // preset is chosen. With no arranged presets nothing is selected, and the accessory has no
    // fields.
    const QString chosen = platform::UserDefaults::standardUserDefaults().stringForKey(FWTChosenMoviePresetIDKey);
    if (!chosen.isEmpty()) {
        const auto known = m_model->moviePresetForID(chosen);
        if (known && m_arranged.contains(known)) {
            setSelectedDocumentPreset(known);
        }
    }
    if (!m_selectedDocumentPreset && !m_arranged.isEmpty()) {
        setSelectedDocumentPreset(m_arranged.first());
    }
    return m_saveDialogView;
}

void FWTMoviePresetsViews::rebuildSavePanelAccessoryView() {
    // These are the keys the accessory may use; "Width" stands for the height too. An unlisted key
    // gets neither an editor nor a summary line, except that the read-only comment follows its own
    // rule.
    static const QStringList keys{QStringLiteral("Description"),
                                  QStringLiteral("Width"),
                                  QStringLiteral("PixelAspectRatioSettingID"),
                                  QStringLiteral("FrameRate"),
                                  QStringLiteral("StartTimeCode"),
                                  QStringLiteral("ExportSettingID"),
                                  QStringLiteral("PreviewSettingID"),
                                  QStringLiteral("Error")};
    // With onlyEmptyFields true, a listed key gets an editor only while the setting has no value
    // for it, and otherwise a line in the summary.
    addMoviePresetViewsToView(m_saveDialogView, true, &keys);
    // Delegates hear of the new selection after the layout is done.
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTMoviePresetsViewSelectionDidChange, this);
}

void FWTMoviePresetsViews::addMoviePresetViewsToView(QWidget* container, bool onlyEmptyFields,
                                                     const QStringList* onlyKeys) {
    // Nothing is laid out until a preset has been selected.
    FWTMoviePreset* preset = m_selectedDocumentSetting.get();
    if (!container || !preset) {
        return;
    }
    const QSize oldSize = container->size();
    if (m_delegate) {
        // The delegate learns the old size before any field moves.
        m_delegate->moviePresetsViewWillChangeSize(container, oldSize);
    }
    // TempDescription collects this pass's summary lines, so it starts empty each time.
    preset->setValue(QStringLiteral("TempDescription"), QString());
    QPoint point(m_startSettingsViews->x(), m_startSettingsViews->y());
    m_startSettingsViews->hide();
    // The flag is reset so that only fields shown in this pass decide whether the error and help
    // rows appear.
    m_needsErrorView = false;
    const bool e = onlyEmptyFields;
    // The read-only comment's visibility depends only on the comment being non-empty, whatever
    // flag is passed here.
    point = addPresetView(m_comment, preset, QStringLiteral("Comment"), !e, onlyKeys, point, container, {},
                          documentText("Summary: %@"));
    point = addPresetView(m_name, preset, FWTDocumentSettingName, e, onlyKeys, point, container, {},
                          documentText("Name: %@"));
    // The resolution row is keyed on Width, with 320 as its default width; addPresetView defaults
    // the height to 280.
    point = addPresetView(m_resolution, preset, FWTDocumentSettingWidth, e, onlyKeys, point, container, 320,
                          documentText("Resolution: %@x%@"));
    point = addPresetView(m_aspectRatio, preset, FWTDocumentSettingPixelAspectRatioSettingID, e, onlyKeys, point,
                          container, {}, documentText("Pixel Aspect Ratio: %@"));
    // For an unset frame rate, checkDefaultValue tries the suggested rate and the user default
    // before 10.
    point = addPresetView(m_frameRate, preset, FWTDocumentSettingFrameRate, e, onlyKeys, point, container, 10,
                          documentText("Frame Rate: %@"));
    point = addPresetView(m_timecode, preset, FWTDocumentSettingStartTimeCode, e, onlyKeys, point, container,
                          QStringLiteral("00:00:00:00"), {});
    point = addPresetView(m_commentEditable, preset, QStringLiteral("Comment"), e, onlyKeys, point, container, {},
                          QStringLiteral("%@"));
    point = addPresetView(m_exportSetting, preset, FWTDocumentSettingExportSettingID, e, onlyKeys, point, container, {},
                          {});
    point = addPresetView(m_previewSetting, preset, FWTDocumentSettingPreviewSettingID, e, onlyKeys, point, container,
                          {}, {});
    // The error and help rows come last, so m_needsErrorView already tells whether any editable
    // field was shown above them. Help shares the Error key and therefore shows with it.
    point = addPresetView(m_error, preset, FWTDocumentSettingError, false, onlyKeys, point, container, {}, {});
    point = addPresetView(m_help, preset, FWTDocumentSettingError, false, onlyKeys, point, container, {}, {});
    if (container == m_saveDialogView) {
        // The prompt to complete the settings appears only when some editable field was shown.
        m_commentBox->setVisible(m_needsErrorView);
        // Each summary line begins with a space, and trimming removes the leading one.
        m_summary->setText(preset->objectForKey(QStringLiteral("TempDescription")).toString().trimmed());
    }
    // The editors are filled after defaults have been applied, so they show those values.
    fillEditors();
    // Rows stack from the marker's y, and the new height is the bottom of the last shown row plus
    // 5.
    const QSize newSize(container->width(), point.y() + 5);
    // The container is resized here unless a delegate returns true.
    if (!m_delegate || !m_delegate->moviePresetsViewShouldChangeFromSize(container, oldSize, newSize)) {
        container->resize(newSize);
    }
    // Observers are notified whether or not the size changed.
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTMoviePresetsViewSizeDidChange, this);
}

QPoint FWTMoviePresetsViews::addPresetView(QWidget* view, FWTMoviePreset* preset, const QString& key,
                                           bool onlyEmptyFields, const QStringList* onlyKeys, QPoint point,
                                           QWidget* container, const QVariant& defaultValue,
                                           const QString& descriptionFormat) {
    // A field view that does not exist adds neither a row nor a summary line.
    if (!view) {
        return point;
    }
    view->hide();
    // Every field starts back in the pool, hidden, so one left in another container does not stay
    // there.
    view->setParent(m_pool.get());
    const bool listed = !onlyKeys || onlyKeys->contains(key);
    // A field shows when its key is listed, or no list is given, and, with onlyEmptyFields, only
    // while the key has no value.
    bool show = listed && !(onlyEmptyFields && !platform::isNil(preset->objectForKey(key)));
    if (key == FWTDocumentSettingError) {
        // The error and help rows show only after an editable field has shown, whatever the list
        // says.
        show = m_needsErrorView;
    }
    // The read-only comment shows whenever the preset's comment is non-empty.
    if (view == m_comment) {
        const QVariant comment = preset->objectForKey(QStringLiteral("Comment"));
        show = !platform::isNil(comment) && !comment.toString().isEmpty();
    }
    if (show) {
        // The comment editor and the read-only comment do not count as fields that need the error
        // row.
        if (key != QStringLiteral("Comment")) {
            m_needsErrorView = true;
        }
        // A shown field takes a value from its fallbacks first, so its editor starts from a
        // default where one is found.
        checkDefaultValue(defaultValue, key, preset);
        if (key == FWTDocumentSettingWidth) {
            checkDefaultValue(280, FWTDocumentSettingHeight, preset);
        }
        if (key == FWTDocumentSettingPixelAspectRatioSettingID) {
            checkDefaultValue(1.0, FWTDocumentSettingPixelAspectRatio, preset);
        }
        // The field is placed at point, and the point returned is one row height further down.
        view->setParent(container);
        view->move(point);
        view->show();
        return {point.x(), point.y() + view->height()};
    }
    // A listed field that is not shown adds its value to the summary instead; for example, a set
    // width of 1024 and height of 576 append " Resolution: 1024x576".
    if (listed && !descriptionFormat.isEmpty()) {
        QStringList arguments;
        if (key == FWTDocumentSettingWidth) {
            arguments << preset->objectForKey(FWTDocumentSettingWidth).toString()
                      << preset->objectForKey(FWTDocumentSettingHeight).toString();
        } else if (key == FWTDocumentSettingPixelAspectRatioSettingID) {
            // The setting's name comes from the transformer registered under the class name in the
            // constructor; without that transformer the argument is empty.
            const auto names =
                platform::ValueTransformer::valueTransformer(QStringLiteral("FWTPASPSettingIDToNameTransformer"));
            arguments << (names ? names->transformedValue(preset->objectForKey(key)).toString() : QString());
        } else {
            arguments << preset->objectForKey(key).toString();
        }
        const QString summary = preset->objectForKey(QStringLiteral("TempDescription")).toString();
        preset->setValue(QStringLiteral("TempDescription"),
                         summary + QLatin1Char(' ') + formatted(descriptionFormat, arguments));
    }
    return point;
}

// A key that already has a value is left alone. Otherwise the candidates are, in order, the
// suggested frame rate (for the frame rate only), the user default under the same key, then
// defaultValue, and the first that is not nil is stored. For example, an unset width with no user
// default becomes 320.
void FWTMoviePresetsViews::checkDefaultValue(const QVariant& defaultValue, const QString& key, FWTMoviePreset* preset) {
    if (key.isEmpty() || !platform::isNil(preset->objectForKey(key))) {
        return;
    }
    QVariant value;
    if (key == FWTDocumentSettingFrameRate) {
        value = preset->objectForKey(FWTDocumentSettingSuggestedFrameRate);
    }
    if (platform::isNil(value)) {
        value = platform::UserDefaults::standardUserDefaults().objectForKey(key);
    }
    if (platform::isNil(value)) {
        value = defaultValue;
    }
    if (!platform::isNil(value)) {
        preset->setValue(key, value);
    }
}

// Copies the setting's values into the editors of the eight editable fields, matching each
// descendant widget by its object name.
void FWTMoviePresetsViews::fillEditors() {
    FWTMoviePreset* p = m_selectedDocumentSetting.get();
    if (!p) {
        return;
    }
    for (const QPointer<QWidget>& field : {m_resolution, m_aspectRatio, m_frameRate, m_timecode, m_name,
                                           m_commentEditable, m_exportSetting, m_previewSetting}) {
        if (!field) {
            continue;
        }
        for (QObject* child : field->findChildren<QWidget*>()) {
            const QString key = child->objectName();
            // Unnamed widgets and Qt's internal ones, whose names start with qt_, such as a spin
            // box's line edit, are not editors.
            if (key.isEmpty() || key.startsWith(QLatin1String("qt_"))) {
                continue;
            }
            // Blocking signals keeps the fill from running setKey and writing the values back.
            const QSignalBlocker blocker(child);
            const QVariant v = p->objectForKey(key);
            if (auto* spin = qobject_cast<QSpinBox*>(child)) {
                spin->setValue(v.toInt());
            } else if (auto* real = qobject_cast<QDoubleSpinBox*>(child)) {
                // Without a setting the ratio is not derived; show the one the preset keeps.
                real->setValue(platform::isNil(v) ? p->dictonaryRepresentation().value(key).toDouble() : v.toDouble());
                // The typed ratio is editable only with the custom setting, as in the pop-up
                // handler.
                real->setEnabled(p->objectForKey(FWTDocumentSettingPixelAspectRatioSettingID).toString()
                                 == FWTPASPCustomID);
            } else if (auto* line = qobject_cast<QLineEdit*>(child)) {
                line->setText(v.toString());
            } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
                // An export or preview ID that the files do not name is appended, with the ID as
                // its text, so it is kept. In the ratio pop-up an unknown ID leaves index -1,
                // which clears the selection.
                int index = combo->findData(v);
                if (index < 0 && !platform::isNil(v) && key != FWTDocumentSettingPixelAspectRatioSettingID) {
                    combo->addItem(v.toString(), v);
                    index = combo->count() - 1;
                }
                combo->setCurrentIndex(index);
            }
        }
    }
    if (m_commentLabel) {
        m_commentLabel->setText(p->objectForKey(QStringLiteral("Comment")).toString());
    }
    if (m_errorLabel) {
        m_errorLabel->setText(p->objectForKey(FWTDocumentSettingError).toString());
    }
}

// Each call makes a new container for a fixed set of document-setting keys and shows each listed
// field whether or not it holds a value. The caller owns the container, and deleting it returns
// the field views to the pool. It gets no summary, no delegate calls and no notifications, and it
// takes the field views away from the accessory.
QWidget* FWTMoviePresetsViews::documentSettingsView() {
    QWidget* view = newContainer();
    view->resize(kFieldWidth + 20, 600);
    m_needsErrorView = false;
    FWTMoviePreset* p = m_selectedDocumentSetting.get();
    if (!p) {
        // With nothing selected, the container is returned empty at a height of 600.
        return view;
    }
    static const QStringList keys{QStringLiteral("PixelAspectRatioSettingID"), QStringLiteral("StartTimeCode"),
                                  QStringLiteral("ExportSettingID"), QStringLiteral("PreviewSettingID"),
                                  QStringLiteral("Error")};
    QPoint point(0, 0);
    point =
        addPresetView(m_aspectRatio, p, FWTDocumentSettingPixelAspectRatioSettingID, false, &keys, point, view, {}, {});
    point = addPresetView(m_timecode, p, FWTDocumentSettingStartTimeCode, false, &keys, point, view, {}, {});
    point = addPresetView(m_exportSetting, p, FWTDocumentSettingExportSettingID, false, &keys, point, view, {}, {});
    point = addPresetView(m_previewSetting, p, FWTDocumentSettingPreviewSettingID, false, &keys, point, view, {}, {});
    point = addPresetView(m_error, p, FWTDocumentSettingError, false, &keys, point, view, {}, {});
    point = addPresetView(m_help, p, FWTDocumentSettingError, false, &keys, point, view, {}, {});
    fillEditors();
    // The height is the bottom of the last row plus 10.
    view->resize(view->width(), point.y() + 10);
    return view;
}

// Drops the connections to the selected setting; the setting itself stays selected.
void FWTMoviePresetsViews::cleanup() {
    for (const auto& c : m_settingConnections) {
        disconnect(c);
    }
    m_settingConnections.clear();
}
