// The feedback assistant's plug-in: the question pane and the contact pane.
#include "DXAssistantPaneProvider.h"
#include "DXFeedbackAssistantPanes.h"

// Registers both feedback panes under their class names, so the host can build them from the pane
// configuration.
class DXFeedbackAssistantPaneProvider : public DXAssistantPaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXAssistantPaneProviderInterface_iid FILE "DXFeedbackAssistant.json")
public:
    DXFeedbackAssistantPaneProvider() {
        // Each factory builds a new pane from the plug-in's bundle and the pane's configuration
        // map. The caller owns the pane.
        registerPaneClass(QStringLiteral("DXFeedbackStep0AssistantPane"),
                          [](const platform::Bundle* bundle, const QVariantMap& config) {
                              return std::make_unique<DXFeedbackStep0AssistantPane>(bundle, config);
                          });
        registerPaneClass(QStringLiteral("DXFeedbackStep1AssistantPane"),
                          [](const platform::Bundle* bundle, const QVariantMap& config) {
                              return std::make_unique<DXFeedbackStep1AssistantPane>(bundle, config);
                          });
    }
    // The bundle is ignored: every bundle gets the same base name for the pane configuration file.
    QString assistantPanesConfigFileName(const platform::Bundle*) const override {
        return QStringLiteral("FeedbackAssistantPanes");
    }
};

#include "DXFeedbackAssistantPlugin.moc"
