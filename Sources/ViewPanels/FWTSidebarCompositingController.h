#pragma once
// The compositing tab: two media browsers that put a picture or movie in front of the live
// picture (foreground) or behind it (background), and the chroma key that lets the background
// show through. A chosen medium becomes a track of the movie in one undoable step; choosing
// the medium in use again removes it. The first background of a window can set the key colour
// from the live picture; keying is on exactly while the movie has background tracks.
#include "FWTChromaKeyTexture.h"
#include "FWTCompositorParts.h"
#include "FWTMediaSource.h"
#include "FWTViewPanel.h"

#include "Error.h"
#include "Observation.h"

#include <QPointer>

#include <functional>
#include <memory>

class DXOpenGLTextureView;
class FWTMovieTrack;
class FWTTextureViewColorPicker;
class QPushButton;

inline const QString FWTAutodetectChromakeyColorOnceKey = QStringLiteral("Autodetect Chromakey Color Once");

class FWTSidebarCompositingController : public FWTSidebarCompositingControllerInterface,
                                        public FWTViewPanel,
                                        public FWTMediaSource::Owner {
    Q_OBJECT
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab)

public:
    static constexpr int AutodetectRange = 90;
    static constexpr int AutodetectFeather = 50;

    FWTSidebarCompositingController();
    ~FWTSidebarCompositingController() override;

    // Builds the panel into the tab's container (null: no widgets, as in tests).
    void awakeFromNib(QWidget* container);

    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    bool didChromaKeyAutodetect() const { return m_didChromaKeyAutodetect; }
    FWTMovieTrack* foregroundTrack() const { return m_foregroundTrack; }
    FWTMovieTrack* backgroundTrack() const { return m_backgroundTrack; }
    FWTMediaSource* foregroundMediaSource() const { return m_foregroundMediaSource.get(); }
    FWTMediaSource* backgroundMediaSource() const { return m_backgroundMediaSource.get(); }

    // --- media ---
    void chooseForegroundMedia(QObject* sender);
    void chooseBackgroundMedia(QObject* sender);
    void chooseMedia(QObject* sender, bool isForegroundMedia);
    void removeForegroundMedia() override;
    void removeBackgroundMedia() override;
    QString usedMediaFilePathForMediaSource(FWTMediaSource* source) override;
    void syncMediaSource(FWTMediaSource* source) override;

    // --- chroma key ---
    bool calculateBestChromaKeyColor();
    void calculateBestChromaKeyColorHomeUser(QObject* sender = nullptr);
    void calculateBestChromaKeyColorAdvanced(QObject* sender = nullptr);
    void userDidPickedColor(const imaging::Color& color);
    void updateColorPicker();
    // The live picture's key, unless one was given (not owned then).
    FWTChromaKeyTexture* keyTexture() const;
    void setKeyTexture(FWTChromaKeyTexture* texture) { m_givenKeyTexture = texture; }

    // Where import errors and beeps go (an alert on the window and the system beep unless
    // replaced).
    std::function<void(const platform::Error&)> presentError;
    std::function<void()> beep;

    KeyTable documentStateKeysDict() const override;
    void setNilValueForKey(const QString& key) override;
    void bindValues() override;
    void unbindValues() override;
    void registerForNotifications() override;
    void unregisterForNotifications() override;
    void cleanup() override;

protected:
    FWTMovieDocumentWindowController* panelWindowController() const override { return windowController(); }

private:
    void selectedTrackChanged(bool foreground);
    // Both previews show the selected source's live picture (none without a window).
    void updatePreviewTextures();
    void checkMediaSource(FWTMediaSource* source, const QString& oldPath, FWTMovieTrack* newTrack);
    QWidget* makeMediaPage(FWTMediaSource* source, bool foreground, QWidget* parent);
    QWidget* makeChromaKeyPage(QWidget* parent);

    std::unique_ptr<FWTForegroundMediaSource> m_foregroundMediaSource;
    std::unique_ptr<FWTBackgroundMediaSource> m_backgroundMediaSource;
    QPointer<FWTMovieTrack> m_foregroundTrack;
    QPointer<FWTMovieTrack> m_backgroundTrack;
    QString m_foregroundPath;
    QString m_backgroundPath;
    int m_selectedTab = 0;
    bool m_didChromaKeyAutodetect = false;
    FWTChromaKeyTexture* m_givenKeyTexture = nullptr;
    mutable std::unique_ptr<FWTChromaKeyTexture> m_windowKeyTexture;
    QPointer<QWidget> m_compositingView;
    QPointer<FWTTextureViewColorPicker> m_solidPreview;
    QPointer<DXOpenGLTextureView> m_alphaPreview;
    class QStackedWidget* m_pages = nullptr;
    std::vector<platform::Observation> m_observations;
    platform::Observation m_deviceObservation;
};
