/*
 * Turns toolbox result codes into text and into platform errors. resultCodeName maps each listed
 * code to its name and adds the number in parentheses. errorForResult uses that text as the
 * description of an error in MovieToolboxErrorDomain, with the code as the error's code, and
 * returns a null error for NoError.
 */
#include "ResultCode.h"

namespace moviekit {

QString resultCodeName(ResultCode code) {
    // Any code the switch does not list keeps this name, so every int16 value still yields text;
    // -9999 gives "Unknown (-9999)".
    const char* name = "Unknown";
    switch (code) {
    case Result::NoError:
        name = "NoError";
        break;
    case Result::DiskFull:
        name = "DiskFull";
        break;
    case Result::IOError:
        name = "IOError";
        break;
    case Result::EndOfFile:
        name = "EndOfFile";
        break;
    case Result::FileNotFound:
        name = "FileNotFound";
        break;
    case Result::PermissionDenied:
        name = "PermissionDenied";
        break;
    case Result::WritePermission:
        name = "WritePermission";
        break;
    case Result::Unimplemented:
        name = "Unimplemented";
        break;
    case Result::ParameterError:
        name = "ParameterError";
        break;
    case Result::MemoryFull:
        name = "MemoryFull";
        break;
    case Result::CouldNotResolveDataRef:
        name = "CouldNotResolveDataRef";
        break;
    case Result::BadImageDescription:
        name = "BadImageDescription";
        break;
    case Result::BadMovieAtom:
        name = "BadMovieAtom";
        break;
    case Result::InvalidMedia:
        name = "InvalidMedia";
        break;
    case Result::InvalidTrack:
        name = "InvalidTrack";
        break;
    case Result::InvalidMovie:
        name = "InvalidMovie";
        break;
    case Result::InvalidSampleTable:
        name = "InvalidSampleTable";
        break;
    case Result::InvalidDuration:
        name = "InvalidDuration";
        break;
    case Result::InvalidTime:
        name = "InvalidTime";
        break;
    case Result::BadEditList:
        name = "BadEditList";
        break;
    case Result::MediaTypesDontMatch:
        name = "MediaTypesDontMatch";
        break;
    case Result::NonMatchingEditState:
        name = "NonMatchingEditState";
        break;
    case Result::UserDataItemNotFound:
        name = "UserDataItemNotFound";
        break;
    case Result::TrackNotInMovie:
        name = "TrackNotInMovie";
        break;
    case Result::InvalidSampleNumber:
        name = "InvalidSampleNumber";
        break;
    case Result::InvalidSampleDescriptionIndex:
        name = "InvalidSampleDescriptionIndex";
        break;
    case Result::InvalidSampleDescription:
        name = "InvalidSampleDescription";
        break;
    case Result::DataNotOpenForWrite:
        name = "DataNotOpenForWrite";
        break;
    case Result::NoMovieFound:
        name = "NoMovieFound";
        break;
    default:
        break;
    }
    // The name is plain ASCII, hence QLatin1String; the code follows as a signed number, so -2002
    // gives "BadMovieAtom (-2002)".
    return QStringLiteral("%1 (%2)").arg(QLatin1String(name)).arg(code);
}

platform::Error errorForResult(ResultCode code) {
    // Success maps to a default-constructed error, which the header calls the null error, so a
    // caller can pass a result through without checking it first.
    if (code == Result::NoError) {
        return {};
    }
    // The code itself is kept as the error code, and the description reuses resultCodeName, giving
    // for example "Movie toolbox error InvalidTrack (-2009)".
    return platform::Error::withDescription(MovieToolboxErrorDomain, code,
                                            QStringLiteral("Movie toolbox error %1").arg(resultCodeName(code)));
}

} // namespace moviekit
