#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace moviekit {

// A movie file format this machine's FFmpeg writes, offered beside the named export settings
// for exports the user tailors: its muxer is the sub-type, its default video encoder and
// first file extension make a setting the user then customises.
struct ExportComponent {
    QString name;         // the format's long name
    QString subType;      // the muxer
    QString manufacturer; // "FFmpeg"
    QString extension;
    QString encoder; // the default video encoder
};

// Every format that writes one file holding video and whose default video encoder is
// present, ordered by name.
std::vector<ExportComponent> availableExportComponents();
// The video encoders the muxer can hold (the default first); empty for an unknown muxer.
QStringList videoEncodersForMuxer(const QString& muxer);
// The FFmpeg dictionary of an export setting (ExportSettingKey::FFmpeg) that writes with the
// component's muxer, extension and default encoder; empty for an unknown muxer.
QVariantMap exportComponentFFmpegDictionary(const QString& muxer);

} // namespace moviekit
