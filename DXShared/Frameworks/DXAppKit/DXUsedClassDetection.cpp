/*
 * Walks every top-level widget and all of its descendant widgets, counting them by Qt class name.
 * The slot writes those counts to the info log.
 */
#include "DXUsedClassDetection.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>

DXUsedClassDetection::DXUsedClassDetection(QObject* parent) : QObject(parent) {}

QMap<QString, int> DXUsedClassDetection::usedClasses() {
    QMap<QString, int> counts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        ++counts[QString::fromLatin1(window->metaObject()->className())];
        // findChildren searches recursively, so nested widgets are counted too.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            ++counts[QString::fromLatin1(child->metaObject()->className())];
        }
    }
    return counts;
}

// The argument is ignored.
void DXUsedClassDetection::detectUsedClasses(const QVariant&) {
    const QMap<QString, int> counts = usedClasses();
    qInfo().noquote() << "Used view classes:";
    // QMap iterates in key order, so the log lists the classes alphabetically.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        qInfo().noquote() << QStringLiteral("  %1: %2").arg(it.key()).arg(it.value());
    }
}
