/*
 * Manages the read-me window. initFileList reads the main bundle's "ReadMeFiles.plist", localizes
 * it and hands it to orderFileList, which produces parallel lists of descriptions and labels whose
 * indices match segment numbers. makeWindow builds two text browsers in a stack and a toolbar
 * holding the segmented control. windowDidLoad then fills the segments and picks the DisplayFirst
 * document. showWindowForTag centres the window and can select a document by tag. selectDocument
 * loads the selected file by its Filetype into one of the two views, and clicked links go through
 * a scheme filter to m_linkOpener.
 */
#include "DXReadMeWindowController.h"

#include "AOSegmentedControl.h"
#include "Bundle.h"
#include "DXPlistLocalizer.h"
#include "LocalizedString.h"
#include "MenuItem.h"
#include "OrderingComparator.h"
#include "PropertyList.h"
#include "RichTextReader.h"
#include "Workspace.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace {

// Keys of each document's description. KeyKey is not read from the list: orderFileList adds it to
// carry the document's key in the list.
const QString ReadMeTable = QStringLiteral("DXReadMe");
const QString ListTable = QStringLiteral("ReadMeFiles");
const QString TitleKey = QStringLiteral("Title");
const QString FilenameKey = QStringLiteral("Filename");
const QString FiletypeKey = QStringLiteral("Filetype");
const QString DisplayFirstKey = QStringLiteral("DisplayFirst");
const QString KeyKey = QStringLiteral("Key");

// An expanding spacer. One on each side centres the document item in the toolbar.
QWidget* flexibleSpace() {
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

} // namespace

namespace {
// Owns the controller, so the post routine can delete it when the application object goes.
std::unique_ptr<DXReadMeWindowController>& sharedController() {
    static std::unique_ptr<DXReadMeWindowController> controller;
    return controller;
}
} // namespace

DXReadMeWindowController* DXReadMeWindowController::defaultController() {
    // Made once, under the lock of the static's initialisation. It goes when the application
    // object does, before the application's widgets are torn down.
    static DXReadMeWindowController* const controller = [] {
        sharedController().reset(new DXReadMeWindowController);
        qAddPostRoutine([] { sharedController().reset(); });
        return sharedController().get();
    }();
    return controller;
}

DXReadMeWindowController::DXReadMeWindowController() {
    // By default, links open on the desktop. The list is read at construction, before any window
    // exists.
    m_linkOpener = [](const QUrl& url) { return platform::Workspace::openUrl(url); };
    initFileList();
}

void DXReadMeWindowController::initFileList() {
    // All three are cleared first, so a missing or unreadable list leaves no documents.
    // windowDidLoad then hides the toolbar.
    m_fileList.clear();
    m_fileDescriptions.clear();
    m_orderedFileNames.clear();
    const platform::Bundle* bundle = platform::Bundle::mainBundle();
    const QString path = bundle->pathForResource(ListTable, QStringLiteral("plist"));
    // A missing resource is silent. An unreadable file, or one whose top level is not a
    // dictionary, logs a warning.
    if (path.isEmpty()) {
        return;
    }
    platform::Error error;
    const std::optional<QVariant> read = platform::PropertyList::fromFile(path, &error);
    if (!read || read->typeId() != QMetaType::QVariantMap) {
        qWarning("The read-me list %s cannot be read: %s", qUtf8Printable(path),
                 qUtf8Printable(error.localizedDescription()));
        return;
    }
    // The list is translated through the strings table of the same name before ordering.
    setFileList(DXPlistLocalizer::localizePlist(*read, ListTable, bundle).toMap());
}

void DXReadMeWindowController::setFileList(const QVariantMap& fileList) {
    m_fileList = fileList;
    // The raw list and both ordered lists are always replaced together, so their indices stay in
    // step.
    orderFileList(m_fileList, &m_fileDescriptions, &m_orderedFileNames);
}

void DXReadMeWindowController::orderFileList(const QVariantMap& fileList, QVariantList* descriptions,
                                             QStringList* labels) {
    QList<QVariantMap> ordered;
    // QVariantMap iterates in key order. Because stable_sort keeps that order for entries the
    // comparator rates equal, ties end up sorted by key.
    for (auto it = fileList.constBegin(); it != fileList.constEnd(); ++it) {
        QVariantMap description = it.value().toMap();
        description.insert(KeyKey, it.key());
        ordered.append(description);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return OrderingComparator::compareWithOrderFromDictionary(a, b) < 0;
    });
    // Labels are all titles or all keys, never a mix. For example, if "readme" has a Title but
    // "licence" has none, both labels become their keys. An empty list counts as all titled and
    // gives no labels.
    const bool everyTitle =
        std::all_of(ordered.cbegin(), ordered.cend(), [](const QVariantMap& d) { return d.contains(TitleKey); });
    descriptions->clear();
    labels->clear();
    for (const QVariantMap& description : ordered) {
        descriptions->append(description);
        labels->append(description.value(everyTitle ? TitleKey : KeyKey).toString());
    }
}

std::unique_ptr<QWidget> DXReadMeWindowController::makeWindow() {
    auto window = std::make_unique<QMainWindow>();
    window->resize(640, 560);

    // QPointers owned by the window through its central widget. They become null if the window is
    // destroyed.
    m_views = new QStackedWidget;
    m_textView = new QTextBrowser;
    m_webView = new QTextBrowser;
    for (QTextBrowser* view : {m_textView.data(), m_webView.data()}) {
        // The views never follow links themselves, so every click arrives at linkClicked.
        view->setOpenLinks(false);
        view->setOpenExternalLinks(false);
        view->setTabStopDistance(28);
        view->document()->setDocumentMargin(12);
        connect(view, &QTextBrowser::anchorClicked, this, &DXReadMeWindowController::linkClicked);
        m_views->addWidget(view);
    }
    window->setCentralWidget(m_views);

    // The toolbar: the document switch between two flexible spaces.
    m_toolbar = new QToolBar;
    // Object names let other code and tests find the toolbar and the document item.
    m_toolbar->setObjectName(ToolbarIdentifier);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->toggleViewAction()->setEnabled(false); // no user customisation
    auto* documentView = new QWidget;
    auto* layout = new QHBoxLayout(documentView);
    layout->setContentsMargins(4, 2, 4, 2);
    m_segmentedControl = new AOSegmentedControl;
    m_segmentedControl->setToolTip(
        platform::localizedString(ReadMeTable, QStringLiteral("Choose document to be displayed")));
    layout->addWidget(m_segmentedControl);
    m_toolbar->addWidget(flexibleSpace());
    // The QAction returned for the embedded widget stands for the "Document" item. windowDidLoad
    // disables it when the list is empty.
    m_documentItem = m_toolbar->addWidget(documentView);
    m_documentItem->setObjectName(DocumentToolbarItem);
    m_documentItem->setText(platform::localizedString(ReadMeTable, QStringLiteral("Document")));
    m_toolbar->addWidget(flexibleSpace());
    window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    return window;
}

void DXReadMeWindowController::windowDidLoad() {
    // With no documents, the method returns before the control is connected or filled, so it stays
    // empty.
    if (m_fileDescriptions.isEmpty() || m_orderedFileNames.isEmpty()) {
        m_toolbar->setVisible(false);
        m_documentItem->setEnabled(false);
        return;
    }
    // The lambda ignores the clicked index, because selectDocument reads the selection itself.
    connect(m_segmentedControl, &AOSegmentedControl::activated, this, [this] { selectDocument(); });
    m_segmentedControl->setSegmentStyle(AOSegmentedControl::TexturedSquare);
    // setSegmentCount re-applies the TexturedSquare style to the new buttons.
    m_segmentedControl->setSegmentCount(int(m_orderedFileNames.size()));
    for (int i = 0; i < m_orderedFileNames.size(); ++i) {
        m_segmentedControl->setLabel(m_orderedFileNames.at(i), i);
    }
    m_segmentedControl->sizeToFit();
    QWidget* w = window();
    // Keeps 40 points beyond the control's fitted width so all segments stay visible. The height
    // stays as it is.
    w->setMinimumSize(m_segmentedControl->width() + 40, w->height());

    // The first description with a true DisplayFirst wins, and with none the first document shows.
    // For example, DisplayFirst on the third entry selects segment 2.
    int first = 0;
    for (int i = 0; i < m_fileDescriptions.size(); ++i) {
        if (m_fileDescriptions.at(i).toMap().value(DisplayFirstKey).toBool()) {
            first = i;
            break;
        }
    }
    m_segmentedControl->setSelectedSegment(first);
    // Called directly, because setting the selection from code emits no activated.
    selectDocument();
}

void DXReadMeWindowController::showWindow(QObject* sender) {
    // The tag comes from a MenuItem or from any sender with a "tag" property. With neither, no
    // document is selected here and the current one stays.
    std::optional<int> tag;
    if (const auto* item = qobject_cast<const platform::MenuItem*>(sender)) {
        tag = item->tag();
    } else if (sender && sender->property("tag").isValid()) {
        tag = sender->property("tag").toInt();
    }
    showWindowForTag(tag);
}

void DXReadMeWindowController::showWindowForTag(std::optional<int> tag) {
    QWidget* w = window();
    // The window is centred on the primary screen's available area each time it is shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    if (!m_fileDescriptions.isEmpty() && tag) {
        // For example, tag 101 gives index 1, the second document. Tag 205 gives 5, which is
        // ignored with fewer than six documents. A tag of -3 gives -3, which the range check
        // rejects.
        const int index = *tag % 100; // C++ keeps the sign of a negative tag, as intended
        if (index >= 0 && index < m_fileDescriptions.size()) {
            m_segmentedControl->setSelectedSegment(index);
            selectDocument();
        }
    }
    // The switch is shown only when there are at least two documents to choose between.
    m_toolbar->setVisible(m_fileDescriptions.size() > 1);
    WindowController::showWindow();
}

void DXReadMeWindowController::selectDocument() {
    // Until makeWindow has run there are no views to fill, so nothing happens.
    if (!m_textView) {
        return;
    }
    const int segment = m_segmentedControl->selectedSegment();
    // A segment of -1 or out of range yields an empty description.
    const QVariantMap description = m_fileDescriptions.value(segment).toMap();
    const QString type = description.value(FiletypeKey).toString();
    const QString path =
        platform::Bundle::mainBundle()->pathForResource(description.value(FilenameKey).toString(), type);
    if (path.isEmpty()) {
        showText(QStringLiteral(" File not found."));
        return;
    }
    // The type is matched without regard to case. Rich and plain text go through RichTextReader,
    // and on a read error only a warning is logged before the text view is shown.
    const QString lowerType = type.toLower();
    if (lowerType == QLatin1String("rtfd") || lowerType == QLatin1String("rtf") || lowerType == QLatin1String("txt")) {
        platform::Error error;
        if (!platform::RichTextReader::readFile(path, m_textView->document(), &error)) {
            qWarning("%s", qUtf8Printable(error.localizedDescription()));
        }
        displayTextView();
    } else if (lowerType == QLatin1String("html") || lowerType == QLatin1String("htm")) {
        // Loading by file URL lets the browser resolve resources relative to the document's own
        // folder.
        m_webView->setSource(QUrl::fromLocalFile(path));
        displayWebView();
    } else {
        showText(QStringLiteral(" Filetype not recognized."));
        // This returns before the title update, so the title keeps the previous document's label.
        return;
    }
    // The window title is the segment's label, either a title or a key.
    window()->setWindowTitle(m_segmentedControl->labelForSegment(segment));
    // The text view is reset to the top even when the web view is showing, so it starts at the top
    // the next time it is shown.
    m_textView->moveCursor(QTextCursor::Start); // the view follows its cursor when shown
    m_textView->verticalScrollBar()->setValue(0);
}

// Before the window exists, m_views is null and this returns false.
bool DXReadMeWindowController::isShowingWebView() const { return m_views && m_views->currentWidget() == m_webView; }

void DXReadMeWindowController::setLinkOpener(std::function<bool(const QUrl&)> opener) {
    m_linkOpener = std::move(opener);
}

void DXReadMeWindowController::displayTextView() { m_views->setCurrentWidget(m_textView); }

void DXReadMeWindowController::displayWebView() { m_views->setCurrentWidget(m_webView); }

void DXReadMeWindowController::showText(const QString& text) {
    m_textView->setPlainText(text);
    displayTextView();
}

void DXReadMeWindowController::linkClicked(const QUrl& url) {
    // The document stays; the link goes to the browser. Only web and mail addresses: a
    // document must not make the desktop run or open anything else.
    const QString scheme = url.scheme().toLower();
    // Any other scheme, such as file, is logged and dropped.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        qWarning("A read-me link to %s is not opened", qUtf8Printable(url.toString()));
        return;
    }
    // With no opener set, nothing happens. The opener's return value is not used.
    if (m_linkOpener) {
        m_linkOpener(url);
    }
}
