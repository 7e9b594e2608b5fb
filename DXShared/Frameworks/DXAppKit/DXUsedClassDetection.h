#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// A debugging aid: lists which widget classes the application's windows use now, with how
// many of each, and writes the list to the log output. Nothing reads the result back.
class DXUsedClassDetection : public QObject {
    Q_OBJECT
public:
    explicit DXUsedClassDetection(QObject* parent = nullptr);

    // Class name -> number of widgets of that class in all top-level windows.
    static QMap<QString, int> usedClasses();

public slots:
    void detectUsedClasses(const QVariant& sender);
};
