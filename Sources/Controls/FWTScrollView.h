#pragma once

#include <QScrollArea>

// A scroll area over the compositor's dark pattern ("compositor-background").
class FWTScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit FWTScrollView(QWidget* parent = nullptr);

    // The brush the area's background is filled with.
    QBrush backgroundBrush() const;
};
