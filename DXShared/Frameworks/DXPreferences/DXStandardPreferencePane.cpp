/*
 * Implements the shared pane behaviour: the page comes from the subclass's loadNib at most once,
 * followed by awakeFromNib, and a failed load is neither retried nor logged again. The icon comes
 * from a system-image lookup, which tests can replace through one static shared by all panes, else
 * from a PNG read afresh from the pane's bundle. Static helpers put a self-sizing gradient behind
 * a page and keep a check box and a boolean user default in step.
 */
#include "DXStandardPreferencePane.h"

#include "Bundle.h"
#include "DXGradientView.h"
#include "DXLog.h"
#include "LocalizedString.h"
#include "UserDefaults.h"

#include <QCheckBox>

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPixmap>

namespace {

// Empty until a test sets it; while empty, system images come from the theme table below.
std::function<QIcon(const QString&)>& systemImageProvider() {
    static std::function<QIcon(const QString&)> provider;
    return provider;
}

// The desktop's icon names for the system images the panes ask for.
const QHash<QString, QString>& themeNames() {
    static const QHash<QString, QString> names = {
        {QStringLiteral("General"), QStringLiteral("preferences-system")},
        {QStringLiteral("ToolbarAppsFolderIcon"), QStringLiteral("applications-other")},
        {QStringLiteral("ToolbarAdvanced"), QStringLiteral("preferences-other")},
        {QStringLiteral("NSDefaultApplicationIcon"), QStringLiteral("application-x-executable")},
    };
    return names;
}

// Keeps the gradient view the size of its page.
class FillParent : public QObject {
public:
    // Owned by the gradient view, so it is deleted along with it and its filter on the page goes
    // away then; the child must already have a parent widget.
    FillParent(QWidget* child) : QObject(child), m_child(child) { child->parentWidget()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == m_child->parentWidget()) {
            m_child->setGeometry(m_child->parentWidget()->rect());
        }
        // The page still handles its own resize.
        return false;
    }

private:
    QWidget* m_child;
};

} // namespace

DXStandardPreferencePane::DXStandardPreferencePane(Frame frame, QObject* parent)
    : DXPreferencePane(parent), m_frame(std::move(frame)) {}

DXStandardPreferencePane::~DXStandardPreferencePane() = default;

const platform::Bundle* DXStandardPreferencePane::bundle() const {
    return platform::Bundle::registerBundle(m_frame.bundleIdentifier, m_frame.resourceFolder);
}

QWidget* DXStandardPreferencePane::paneView() {
    // m_triedLoading keeps a failed load from being tried again; later calls return null.
    if (!m_contentView && !m_triedLoading) {
        m_triedLoading = true;
        m_contentView = loadNib(m_frame.nibName);
        if (!m_contentView) {
            DXLog(QStringLiteral("%s - Could not load the page %@ of %@."), "-[DXStandardPreferencePane paneView]",
                  m_frame.nibName, m_frame.bundleIdentifier);
            return nullptr;
        }
        awakeFromNib();
    }
    return m_contentView.get();
}

void DXStandardPreferencePane::awakeFromNib() {
    // A zero or negative alpha adds no gradient.
    if (m_frame.gradientAlpha > 0 && m_contentView) {
        addBackgroundGradient(m_contentView.get(), m_frame.gradientAlpha);
    }
}

QIcon DXStandardPreferencePane::paneIcon() const {
    if (!m_frame.systemImage.isEmpty()) {
        const QIcon system = systemImageNamed(m_frame.systemImage);
        // A system image the lookup cannot supply falls through to the bundle's own image.
        if (!system.isNull()) {
            return system;
        }
    }
    if (m_frame.ownImage.isEmpty()) {
        return {};
    }
    // Read from the file every time: a changed resource shows without a restart.
    const QString path = bundle()->pathForResource(m_frame.ownImage, QStringLiteral("png"));
    if (path.isEmpty()) {
        return {};
    }
    // QImage, not QPixmap(path): the pixmap cache would answer a replaced file's old picture.
    const QImage image(path);
    // An unreadable or missing file yields an empty icon.
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QIcon DXStandardPreferencePane::systemImageNamed(const QString& name) {
    if (systemImageProvider()) {
        // A set provider answers alone, null answers included; the theme is not consulted.
        return systemImageProvider()(name);
    }
    const QString themeName = themeNames().value(name);
    return themeName.isEmpty() ? QIcon() : QIcon::fromTheme(themeName);
}

void DXStandardPreferencePane::setSystemImageProviderForTesting(std::function<QIcon(const QString&)> provider) {
    systemImageProvider() = std::move(provider);
}

void DXStandardPreferencePane::addBackgroundGradient(QWidget* contentView, double alpha) {
    auto* gradient = new DXGradientView(contentView);
    gradient->setObjectName(QStringLiteral("backgroundGradient"));
    // From white 0.95 to white 0.75, in the gradient view's order (first stop at the bottom).
    gradient->setGradient(
        {{0.0, QColor::fromRgbF(0.95, 0.95, 0.95, alpha)}, {1.0, QColor::fromRgbF(0.75, 0.75, 0.75, alpha)}});
    gradient->setGeometry(contentView->rect());
    // Lowered beneath the page's existing children; children added later stack above it anyway.
    gradient->lower();
    new FillParent(gradient);
}

void DXStandardPreferencePane::bindCheckBoxToDefault(QCheckBox* checkBox, const QString& key) {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    checkBox->setChecked(defaults.boolForKey(key));
    // The check box is the context of both connections, so both end when it is destroyed.
    QObject::connect(checkBox, &QCheckBox::toggled, checkBox,
                     [key](bool on) { platform::UserDefaults::standardUserDefaults().setBool(on, key); });
    QObject::connect(&defaults, &platform::UserDefaults::valueChanged, checkBox,
                     [checkBox, key](const QString& changed) {
                         if (changed == key) {
                             const bool on = platform::UserDefaults::standardUserDefaults().boolForKey(key);
                             // Ends the round trip: a click writes the default, valueChanged comes
                             // back with an equal value, and nothing more is set.
                             if (checkBox->isChecked() != on) {
                                 checkBox->setChecked(on);
                             }
                         }
                     });
}

QString DXStandardPreferencePane::preferenceString(const QString& key) {
    return platform::localizedString(QStringLiteral("FWTPreference"), key);
}
