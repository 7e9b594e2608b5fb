#pragma once

#include "SampleDescription.h"
#include "TimeCodeDefinition.h"
#include "UserData.h"

#include <optional>

namespace moviekit {

// The sample description of a time-code media: the counting definition and the source
// reference, a user-data list (a 'name' text item names the source tape or reel).
struct TimeCodeDescription {
    uint16_t dataRefIndex = 1;
    TimeCodeDefinition definition;
    UserData sourceReference;

    // A description whose source reference holds one empty 'name' text item.
    static TimeCodeDescription withEmptyName(const TimeCodeDefinition& definition);

    static std::optional<TimeCodeDescription> fromSampleDescription(const SampleDescription& description);
    SampleDescription toSampleDescription() const;

    bool operator==(const TimeCodeDescription&) const = default;
};

} // namespace moviekit
