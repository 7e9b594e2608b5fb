#pragma once
// The desktop's clipboard as the general pasteboard. Needs a GUI application object; without
// one (a program without display) writes are refused and nothing can be read.
#include "FWTPasteboard.h"

class FWTSystemPasteboard : public FWTPasteboard {
public:
    bool setMimeData(std::unique_ptr<QMimeData> data) override;
    const QMimeData* mimeData() const override;
};
