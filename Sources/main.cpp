// Framewright's entry point. The application shell replaces this placeholder window.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Draxo");
    QApplication::setApplicationName("Framewright");

    QLabel window(QStringLiteral("Framewright"));
    window.setMinimumSize(480, 320);
    window.setAlignment(Qt::AlignCenter);
    window.show();

    // FW_QUIT_AFTER_MS lets scripts and smoke tests start the program and see it close cleanly.
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("FW_QUIT_AFTER_MS", &ok);
    if (ok) {
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    }
    return app.exec();
}
