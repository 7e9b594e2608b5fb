/*
 * Builds a throwaway resources tree for assistant tests. Each of five named plug-in folders gets a
 * copy of a built pane module, a pane list, an English strings table and a coloured picture.
 * Folders meant to be refused sit between them. An assistants list then names two assistants by
 * pane order, and a main bundle is registered over the folder under a unique identifier. root
 * removes the whole tree when the fixture is destroyed.
 */
#pragma once

// A temporary resources folder with the five test pane plug-ins (and broken ones), an
// assistants list, and a main bundle over it.

#include "Bundle.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>

namespace assistanttest {

// Creates any missing parent folders before writing.
inline void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
}

// Serialises the value as XML property-list data.
inline QByteArray plist(const QVariant& value) {
    return platform::PropertyList::toData(value, platform::PropertyList::Format::Xml);
}

struct PluginSpec {
    QString folder;     // e.g. "1-Alpha.assistantPane"
    QString module;     // built module path
    QVariantList panes; // configuration list
    QString title;
    QString body;
    QColor picture;
};

class AssistantResources {
public:
    AssistantResources() {
        // FW_TEST_PANE_PLUGINS holds module paths separated by "|". modules.value(i) yields an
        // empty path when fewer than five are given.
        const QStringList modules = QString::fromUtf8(FW_TEST_PANE_PLUGINS).split(QLatin1Char('|'));
        const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"),
                                QStringLiteral("Delta"), QStringLiteral("Epsilon")};
        // One colour per name in the same order, so index i pairs them.
        const QList<QColor> colors{QColor(233, 80, 0), QColor(40, 120, 200), QColor(60, 160, 80), QColor(150, 60, 170),
                                   QColor(90, 90, 90)};
        for (int i = 0; i < names.size(); ++i) {
            const QString name = names.at(i);
            QVariantList panes;
            if (name == QLatin1String("Alpha")) {
                // Two panes of one class, told apart by their identifiers.
                panes << QVariantMap{{QStringLiteral("DXAssistantPaneClassName"), QStringLiteral("AlphaPane")},
                                     {QStringLiteral("DXAssistantPaneID"), QStringLiteral("alpha.one")}}
                      << QVariantMap{{QStringLiteral("DXAssistantPaneClassName"), QStringLiteral("AlphaPane")},
                                     {QStringLiteral("DXAssistantPaneID"), QStringLiteral("alpha.two")},
                                     {QStringLiteral("TitleKey"), QStringLiteral("SecondTitle")}};
            } else {
                // Every other plug-in has one pane whose class name is its name plus "Pane", e.g.
                // "BetaPane".
                QVariantMap pane{{QStringLiteral("DXAssistantPaneClassName"), name + QStringLiteral("Pane")}};
                // Only Gamma carries ForbidsClosing, CloseTitle, Terminates and Height, so tests
                // of those settings rely on it.
                if (name == QLatin1String("Gamma")) {
                    pane.insert(QStringLiteral("ForbidsClosing"), true);
                    pane.insert(QStringLiteral("CloseTitle"), QStringLiteral("Your contact data is still missing."));
                    pane.insert(QStringLiteral("Terminates"), true);
                    pane.insert(QStringLiteral("Height"), 200);
                }
                panes << pane;
            }
            // Folder names carry the 1-based index, so i = 2 gives "3-Gamma.assistantPane".
            addPlugin(QStringLiteral("%1-%2.assistantPane").arg(i + 1).arg(name), modules.value(i), panes,
                      QStringLiteral("%1 step").arg(name),
                      QStringLiteral("This is the %1 pane, with its own strings and picture.").arg(name), colors.at(i));
        }
        // Refused ones, between the good ones.
        writeFile(root.filePath(QStringLiteral("2b-Broken.assistantPane/libBroken.so")), "not a shared library");
        // A plug-in folder with no module at all.
        QDir().mkpath(root.filePath(QStringLiteral("3b-Empty.assistantPane")));
        QDir().mkpath(root.filePath(QStringLiteral("4b-Twin.assistantPane")));
        // A second copy of Alpha's module under another file name.
        QFile::copy(modules.value(0), root.filePath(QStringLiteral("4b-Twin.assistantPane/libTwin.so")));
        QDir().mkpath(root.filePath(QStringLiteral("4c-Other.assistantPane")));
        // Holds the library that FW_TEST_NOT_A_PANE names, in place of a pane module.
        QFile::copy(QString::fromUtf8(FW_TEST_NOT_A_PANE),
                    root.filePath(QStringLiteral("4c-Other.assistantPane/libOther.so")));

        // Turns pane identifiers into Order entries, e.g. {"alpha.one"} gives [{ID: "alpha.one"}].
        auto order = [](QStringList ids) {
            QVariantList list;
            for (const QString& id : ids)
                list << QVariantMap{{QStringLiteral("ID"), id}};
            return list;
        };
        // Each assistant uses one of Alpha's two panes and both end with Epsilon. Only Feedback
        // includes Gamma; only Welcome includes Beta and Delta.
        const QVariantList assistants{
            QVariantMap{{QStringLiteral("ID"), QStringLiteral("com.draxo.test.Welcome")},
                        {QStringLiteral("Name"), QStringLiteral("Welcome")},
                        {QStringLiteral("Order"),
                         order({QStringLiteral("alpha.one"), QStringLiteral("com.draxo.test.Beta"),
                                QStringLiteral("com.draxo.test.Delta"), QStringLiteral("com.draxo.test.Epsilon")})}},
            QVariantMap{
                {QStringLiteral("ID"), QStringLiteral("com.draxo.test.Feedback")},
                {QStringLiteral("Name"), QStringLiteral("Feedback")},
                {QStringLiteral("Order"), order({QStringLiteral("alpha.two"), QStringLiteral("com.draxo.test.Gamma"),
                                                 QStringLiteral("com.draxo.test.Epsilon")})}}};
        writeFile(root.filePath(QStringLiteral("Assistants.plist")), plist(assistants));
        // Only the Welcome name gets an English translation.
        writeFile(root.filePath(QStringLiteral("English.lproj/AssistantsPlist.strings")),
                  QStringLiteral("\"Welcome\" = \"Welcome to Framewright\";\n").toUtf8());
        // A fresh UUID gives each fixture's bundle its own identifier, so fixtures in one run
        // don't share a registry entry.
        bundle = platform::Bundle::registerBundle(
            QStringLiteral("com.draxo.test.main.") + QUuid::createUuid().toString(QUuid::Id128), root.path());
    }

    void addPlugin(const QString& folder, const QString& module, const QVariantList& panes, const QString& title,
                   const QString& body, const QColor& color) {
        const QString dir = root.filePath(folder);
        QDir().mkpath(dir);
        // The module keeps its built file name inside the plug-in folder.
        QFile::copy(module, dir + QLatin1Char('/') + QFileInfo(module).fileName());
        writeFile(dir + QStringLiteral("/Resources/assistantPanes.plist"), plist(panes));
        // PaneTitle and SecondTitle both use the title: for Beta, "Beta step" and "Beta step,
        // continued".
        writeFile(dir + QStringLiteral("/Resources/English.lproj/TestPane.strings"),
                  QStringLiteral("\"PaneTitle\" = \"%1\";\n\"SecondTitle\" = \"%1, continued\";\n\"Body\" = \"%2\";\n")
                      .arg(title, body)
                      .toUtf8());
        // A 120×40 transparent image holding a rounded rectangle filled with the plug-in's colour.
        QImage picture(120, 40, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, 120, 40), 8, 8);
        painter.end();
        QDir().mkpath(dir + QStringLiteral("/Resources"));
        picture.save(dir + QStringLiteral("/Resources/Picture.png"));
    }

    QTemporaryDir root;
    const platform::Bundle* bundle = nullptr;
};

// Screenshots go to the test artifacts folder named for DXAssistant.
inline QString screenshotPath(const QString& name) {
    return QDir(platform::testing::artifactsDir(QStringLiteral("DXAssistant"))).filePath(name);
}

} // namespace assistanttest
