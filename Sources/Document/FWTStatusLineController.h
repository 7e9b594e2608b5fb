#pragma once
// The status line below the timeline (selection, frame count and duration) and the time
// display (the current frame as time code or frame number). It keeps copies of the movie's
// frame properties, bound while the window is connected, and rebuilds its three strings
// whenever one of them changes. Observable keys: "statusLineString", "displayTimeString",
// "displayTimeShortString".
#include "FWTMovie.h"
#include "Object.h"
#include "Observation.h"

#include <QPointer>
#include <QString>

#include <vector>

class FWTStatusLineController : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(QString statusLineString READ statusLineString)
    Q_PROPERTY(QString displayTimeString READ displayTimeString)
    Q_PROPERTY(QString displayTimeShortString READ displayTimeShortString)
    Q_PROPERTY(int frameSelected READ frameSelected WRITE setFrameSelected)
    Q_PROPERTY(int selectionStart READ selectionStart WRITE setSelectionStart)
    Q_PROPERTY(int selectionEnd READ selectionEnd WRITE setSelectionEnd)
    Q_PROPERTY(int frameCount READ frameCount WRITE setFrameCount)
    Q_PROPERTY(unsigned frameRate READ frameRate WRITE setFrameRate)
    Q_PROPERTY(int frameView READ frameView WRITE setFrameView)
    Q_PROPERTY(int movieStartTimeCodeInFrames READ movieStartTimeCodeInFrames WRITE setMovieStartTimeCodeInFrames)
    Q_PROPERTY(bool isTimeUnitFrames READ isTimeUnitFrames WRITE setIsTimeUnitFrames)

public:
    explicit FWTStatusLineController(QObject* parent = nullptr);
    ~FWTStatusLineController() override;

    // Binds the eight properties to the movie (frame rate first) and keeps the movie.
    void bindValuesTo(FWTMovie* movie);
    // Removes the bindings and forgets the movie.
    void unbindValues();
    FWTMovie* bindObject() const { return m_bindObject; }

    void updateStatusLine();

    QString statusLineString() const { return m_statusLineString; }
    QString displayTimeString() const { return m_displayTimeString; }
    QString displayTimeShortString() const { return m_displayTimeShortString; }

    int frameSelected() const { return m_frameSelected; }
    void setFrameSelected(int value);
    int selectionStart() const { return m_selectionStart; }
    void setSelectionStart(int value);
    int selectionEnd() const { return m_selectionEnd; }
    void setSelectionEnd(int value);
    int frameCount() const { return m_frameCount; }
    void setFrameCount(int value);
    unsigned frameRate() const { return m_frameRate; }
    // Only stores: a new rate shows with the next other change.
    void setFrameRate(unsigned value) { m_frameRate = value; }
    int frameView() const { return m_frameView; }
    void setFrameView(int value);
    int movieStartTimeCodeInFrames() const { return m_movieStartTimeCodeInFrames; }
    void setMovieStartTimeCodeInFrames(int value);
    bool isTimeUnitFrames() const { return m_isTimeUnitFrames; }
    void setIsTimeUnitFrames(bool value);

private:
    template <class T>
    void storeAndUpdate(T& field, T value) {
        if (field != value) {
            field = value;
            updateStatusLine();
        }
    }
    void setString(const QString& key, QString& field, const QString& value);

    QPointer<FWTMovie> m_bindObject;
    std::vector<platform::Observation> m_bindings;
    int m_frameSelected = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    int m_frameCount = 0;
    unsigned m_frameRate = 0;
    int m_frameView = 0;
    int m_movieStartTimeCodeInFrames = 0;
    QString m_statusLineString;
    QString m_displayTimeString;
    QString m_displayTimeShortString;
    bool m_isTimeUnitFrames = false;
};
