/*
 * Reads and writes the body of a 'tmcd' sample description. The body holds a reserved word, then
 * the flags, time scale, frame duration and frame count, then a reserved byte, then an optional
 * user-data list that serves as the source reference. fromSampleDescription reads the fields in
 * the order toSampleDescription writes them.
 */
#include "TimeCodeDescription.h"

#include "AtomReader.h"
#include "AtomWriter.h"

namespace moviekit {

TimeCodeDescription TimeCodeDescription::withEmptyName(const TimeCodeDefinition& definition) {
    TimeCodeDescription d;
    d.definition = definition;
    // toSampleDescription writes this item after the fixed fields.
    d.sourceReference.addItem(fourCC("name"), UserData::textItem(QByteArray(), 0));
    return d;
}

std::optional<TimeCodeDescription> TimeCodeDescription::fromSampleDescription(const SampleDescription& description) {
    if (description.format() != fourCC("tmcd")) {
        return std::nullopt;
    }
    AtomReader r(description.body());
    TimeCodeDescription d;
    d.dataRefIndex = description.dataRefIndex();
    // Reserved fields are read only to step past them, and their values are ignored.
    r.u32(); // reserved
    d.definition.flags = r.u32();
    d.definition.timeScale = r.i32();
    d.definition.frameDuration = r.i32();
    d.definition.numberOfFrames = r.u8();
    r.u8(); // reserved
    // A body shorter than the fixed fields fails here. Any bytes after them must parse as user
    // data, or the whole description is refused.
    if (!r.ok()) {
        return std::nullopt;
    }
    if (!r.atEnd()) {
        AtomReader rest = r.rest();
        if (!UserData::parse(rest, &d.sourceReference)) {
            return std::nullopt;
        }
    }
    return d;
}

SampleDescription TimeCodeDescription::toSampleDescription() const {
    AtomWriter w;
    w.u32(0);
    w.u32(definition.flags);
    w.i32(definition.timeScale);
    // The frame duration is narrowed to the 32 bits the layout holds.
    w.i32(int32_t(definition.frameDuration));
    w.u8(definition.numberOfFrames);
    w.u8(0);
    // A source reference with no items still goes through UserData::write, so its encoding decides
    // what trails the fixed fields.
    sourceReference.write(w);
    return SampleDescription(fourCC("tmcd"), w.take(), dataRefIndex);
}

} // namespace moviekit
