#pragma once
// Turns a running flag into the localised "Start" / "Stop" title of the time-lapse button;
// registered as "FWTStartStopStringTransformer". No reverse; nil gives nil.
#include "ValueTransformer.h"

class FWTStartStopStringTransformer : public platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
    static void registerTransformer();
};
