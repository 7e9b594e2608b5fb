#pragma once

#include <QString>

// A progress value from minimum to maximum on the application's launcher icon, where the
// desktop shows one (the launcher-entry signal on the session bus that docks and task bars
// listen to); hidden at creation. Without such a desktop nothing shows and nothing fails.
class DXDockTileProgress {
public:
    DXDockTileProgress(double minimum, double maximum);
    ~DXDockTileProgress();

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double value() const { return m_value; }
    void setValue(double value);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    // The value as a fraction of the range, 0 to 1.
    double fraction() const;

private:
    void publish() const;

    double m_minimum;
    double m_maximum;
    double m_value;
    bool m_hidden = true;
};
