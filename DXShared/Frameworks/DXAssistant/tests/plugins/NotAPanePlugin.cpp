// A plug-in whose object offers no panes: the assistant window must refuse it.
#include <QObject>
#include <QtPlugin>

class NotAPaneProvider : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.draxo.SomethingElse/1" FILE "NotAPane.json")
};

#include "NotAPanePlugin.moc"
