/*
 * Collects Qt messages while one instance lives: the constructor installs a static handler and
 * marks itself active, and the destructor restores the earlier handler. Only messages in category
 * dxptputils are kept, and none are passed on to the earlier handler.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects the library's console lines while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() {
        QMutexLocker locker(&mutex());
        active() = this;
        m_previous = qInstallMessageHandler(&ConsoleCapture::handler);
    }
    ~ConsoleCapture() {
        QMutexLocker locker(&mutex());
        qInstallMessageHandler(m_previous);
        active() = nullptr;
    }
    QStringList lines() const {
        QMutexLocker locker(&mutex());
        return m_lines;
    }
    // Counts lines that contain the fragment, not occurrences, so a line holding it twice adds
    // one.
    int count(const QString& fragment) const {
        int n = 0;
        for (const QString& line : lines()) {
            n += line.contains(fragment) ? 1 : 0;
        }
        return n;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
        QMutexLocker locker(&mutex());
        if (active() && context.category && QByteArray(context.category) == "dxptputils") {
            active()->m_lines.append(message);
        }
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static ConsoleCapture*& active() {
        static ConsoleCapture* a = nullptr;
        return a;
    }
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
