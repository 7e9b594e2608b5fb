/*
 * Four small models drive the key-value coding and observation tests. Track, Movie and Record
 * derive from platform::Object and pass every write through its announcement hooks. Scalar setters
 * use setKeyValue, Movie's to-many frames list uses explicit willChange/didChange pairs carrying a
 * ChangeKind and index list, and Record keeps arbitrary keys in a map behind overridden
 * value/setValue. Movie's dependentKeys class info chains frameCount and frameView into
 * isMovieAtStart and then into startLabel, so derived keys announce when their inputs change.
 * Plain is a bare QObject that only emits NOTIFY signals, which lets tests observe signal-driven
 * properties next to announcing ones.
 */
#pragma once

// Small observable models shared by the observation, binding and key-value coding tests.
#include "Object.h"

#include <QObject>
#include <QVariantList>

#include <algorithm>

namespace kvotest {

class Track : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(bool playbackEnabled READ playbackEnabled WRITE setPlaybackEnabled)
    Q_PROPERTY(double volume READ volume WRITE setVolume)
    Q_PROPERTY(int zoom READ zoom WRITE setZoom)
public:
    using platform::Object::Object;
    QString name() const { return m_name; }
    void setName(const QString& name) { setKeyValue("name", m_name, name); }
    bool playbackEnabled() const { return m_playbackEnabled; }
    void setPlaybackEnabled(bool on) { setKeyValue("playbackEnabled", m_playbackEnabled, on); }
    double volume() const { return m_volume; }
    void setVolume(double volume) { setKeyValue("volume", m_volume, volume); }
    int zoom() const { return m_zoom; }
    // Adjusts what it is given, as model setters that clamp do.
    void setZoom(int zoom) { setKeyValue("zoom", m_zoom, std::clamp(zoom, 1, 8)); }
    // Receives nil written to a scalar key; only playbackEnabled maps nil to a value (false), and
    // nil for volume or zoom leaves them unchanged here.
    void setNilValueForKey(const QString& key) override {
        if (key == "playbackEnabled") {
            setPlaybackEnabled(false);
        }
    }

private:
    QString m_name;
    // Starts true so that a nil write has a visible effect when it turns the value false.
    bool m_playbackEnabled = true;
    double m_volume = 1.0;
    // Starts at the lower clamp bound.
    int m_zoom = 1;
};

// A movie: scalar keys with a dependent key chain, an object key and a to-many key.
class Movie : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(int frameCount READ frameCount WRITE setFrameCount)
    Q_PROPERTY(int frameView READ frameView WRITE setFrameView)
    Q_PROPERTY(bool isMovieAtStart READ isMovieAtStart)
    Q_PROPERTY(QString startLabel READ startLabel)
    Q_PROPERTY(QObject* track READ track WRITE setTrack)
    Q_PROPERTY(QVariantList frames READ frames)
    Q_CLASSINFO("dependentKeys:isMovieAtStart", "frameCount, frameView")
    Q_CLASSINFO("dependentKeys:startLabel", "isMovieAtStart")
public:
    using platform::Object::Object;
    int frameCount() const { return m_frameCount; }
    void setFrameCount(int count) { setKeyValue("frameCount", m_frameCount, count); }
    int frameView() const { return m_frameView; }
    void setFrameView(int frame) { setKeyValue("frameView", m_frameView, frame); }
    // Read-only and derived, true when either input is 0. Because both inputs are listed as its
    // dependent keys, a change to either announces it. Example: with frameCount 10 and frameView 0
    // it is true, and setFrameView(4) makes it false.
    bool isMovieAtStart() const { return m_frameCount == 0 || m_frameView == 0; }
    // Depends only on isMovieAtStart, so a frameView or frameCount change reaches it through the
    // chain of declared dependencies.
    QString startLabel() const { return isMovieAtStart() ? "start" : "inside"; }
    QObject* track() const { return m_track; }
    // Stores a non-owning pointer; the caller keeps the track alive or replaces it.
    void setTrack(QObject* track) { setKeyValue("track", m_track, track); }

    // Returns a copy, so readers never see the list mid-mutation through this getter.
    QVariantList frames() const { return m_frames; }
    // Inserts consecutively, so element i lands at at + i; for example at 1 with two frames gives
    // indexes {1, 2}, and {f0,f1,f2} becomes {f0,n1,n2,f1,f2}.
    void insertFrames(int at, const QVariantList& frames) {
        QList<int> indexes;
        for (int i = 0; i < frames.size(); ++i) {
            indexes << at + i;
        }
        // Announced before the list changes so observers asking for Prior or Old can still read
        // the pre-change elements.
        willChange("frames", platform::ChangeKind::Insertion, indexes);
        for (int i = 0; i < frames.size(); ++i) {
            m_frames.insert(at + i, frames[i]);
        }
        didChange("frames", platform::ChangeKind::Insertion, indexes);
    }
    // Expects ascending indexes, which are removed back to front so earlier removals do not shift
    // later ones. For {0, 2} on {f0,f1,f2}, index 2 goes first, then index 0, leaving {f1}; in
    // forward order f2 would have shifted to index 1.
    void removeFrames(const QList<int>& indexes) {
        willChange("frames", platform::ChangeKind::Removal, indexes);
        for (int i = indexes.size() - 1; i >= 0; --i) {
            m_frames.removeAt(indexes[i]);
        }
        didChange("frames", platform::ChangeKind::Removal, indexes);
    }
    void replaceFrame(int index, const QVariant& frame) {
        // A replacement announces just the one index, before and after the write.
        willChange("frames", platform::ChangeKind::Replacement, {index});
        m_frames[index] = frame;
        didChange("frames", platform::ChangeKind::Replacement, {index});
    }

private:
    int m_frameCount = 0;
    int m_frameView = 0;
    QObject* m_track = nullptr;
    QVariantList m_frames;
};

// A record whose keys live in a dictionary (dynamic keys).
class Record : public platform::Object {
    Q_OBJECT
public:
    using platform::Object::Object;
    // A missing key yields an invalid QVariant, which key paths treat as nil.
    QVariant value(const QString& key) const override { return m_values.value(key); }
    // Accepts any key and always returns true. The will/did pair brackets every write with no
    // equality check, and a nil write removes the key so a later read is invalid.
    bool setValue(const QString& key, const QVariant& value) override {
        willChange(key);
        if (platform::isNil(value)) {
            m_values.remove(key);
        } else {
            m_values.insert(key, value);
        }
        didChange(key);
        return true;
    }

private:
    QVariantMap m_values;
};

// A plain QObject (no announcements) with NOTIFY properties, like a widget.
class Plain : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QObject* child READ child WRITE setChild NOTIFY childChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    using QObject::QObject;
    bool isChecked() const { return m_checked; }
    // Emits only on a real change, so each toggled signal marks a new value.
    void setChecked(bool on) {
        if (on != m_checked) {
            m_checked = on;
            emit toggled(on);
        }
    }
    int value() const { return m_value; }
    void setValue(int value) {
        // Counted before the equality check, so writes tallies every call, including ones that
        // change nothing.
        ++writes;
        if (value != m_value) {
            m_value = value;
            emit valueChanged(value);
        }
    }
    QObject* child() const { return m_child; }
    void setChild(QObject* child) {
        if (child != m_child) {
            m_child = child;
            // Unlike the other NOTIFY signals, this one carries no argument.
            emit childChanged();
        }
    }
    QString text() const { return m_text; }
    void setText(const QString& text) {
        if (text != m_text) {
            m_text = text;
            emit textChanged(text);
        }
    }
    int writes = 0;

signals:
    void toggled(bool checked);
    void valueChanged(int value);
    void childChanged();
    void textChanged(const QString& text);

private:
    bool m_checked = false;
    int m_value = 0;
    QObject* m_child = nullptr;
    QString m_text;
};

} // namespace kvotest
