#pragma once

#include "AOSegmentedControl.h"
#include "Document.h"
#include "WindowController.h"

#include <QAction>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <QTextBrowser>
#include <QToolBar>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QUrl;

// The window that shows the documents shipped with the program (read me, version history,
// licence, ...), one at a time, switched by a segmented control in the toolbar. The documents
// and their order come from the resource "ReadMeFiles.plist", translated through the strings
// table "ReadMeFiles". Rich-text and plain-text documents show in a text view, HTML documents
// in a web view; links open in the user's browser, never in the window.
//
// One controller per process.
class DXReadMeWindowController : public platform::WindowController {
    Q_OBJECT
public:
    inline static const QString DocumentToolbarItem = QStringLiteral("Document");
    inline static const QString ToolbarIdentifier = QStringLiteral("ReadMeWindowToolbar");

    // The shared controller, made on first use (from any thread).
    static DXReadMeWindowController* defaultController();

    // The list as read and translated; the documents in display order, each with its "Key";
    // the segment labels in that order.
    QVariantMap fileList() const { return m_fileList; }
    QVariantList fileDescriptions() const { return m_fileDescriptions; }
    QStringList orderedFileNames() const { return m_orderedFileNames; }

    // Opens the window. A sender with a tag opens it on the document at tag modulo 100 (menu
    // items 100, 101, ... stand for the first, second, ... document); others keep the current
    // one.
    Q_INVOKABLE void showWindow(QObject* sender);
    void showWindowForTag(std::optional<int> tag);

    // Shows the document of the selected segment.
    void selectDocument();

    // What the window shows (tests).
    AOSegmentedControl* segmentedControl() const { return m_segmentedControl; }
    QTextBrowser* textView() const { return m_textView; }
    QTextBrowser* webView() const { return m_webView; }
    bool isShowingWebView() const;
    QToolBar* toolbar() const { return m_toolbar; }

    // Reads the list again from the main bundle's "ReadMeFiles.plist".
    void initFileList();
    // Takes a (translated) list as it stands, in place of the resource's (tests).
    void setFileList(const QVariantMap& fileList);

    // The documents of a list in display order, each with its "Key", and their labels: the
    // titles, or the keys of all when any document lacks a title.
    static void orderFileList(const QVariantMap& fileList, QVariantList* descriptions, QStringList* labels);

    // Where a clicked link goes; by default the desktop opens it. Only web and mail addresses
    // are followed.
    void setLinkOpener(std::function<bool(const QUrl&)> opener);

protected:
    std::unique_ptr<QWidget> makeWindow() override;
    void windowDidLoad() override;

private:
    DXReadMeWindowController();
    void displayTextView();
    void displayWebView();
    void showText(const QString& text);
    void linkClicked(const QUrl& url);

    QVariantMap m_fileList;
    QVariantList m_fileDescriptions;
    QStringList m_orderedFileNames;
    QPointer<AOSegmentedControl> m_segmentedControl;
    QPointer<QTextBrowser> m_textView;
    QPointer<QTextBrowser> m_webView;
    QPointer<QStackedWidget> m_views;
    QPointer<QToolBar> m_toolbar;
    QPointer<QAction> m_documentItem; // the toolbar item "Document": enabled while there are documents
    std::function<bool(const QUrl&)> m_linkOpener;
};
