// SPDX-License-Identifier: Apache-2.0
// The files of a per-track save, one a track: the target's stem, "_", the
// track name made safe, and the format's extension. Names that would share
// a file (compared without case, as some file systems do) get "_2", "_3",
// … so no two tracks share one.
#pragma once

#include "exporter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace corvane {

class TrackFiles
{
public:
    TrackFiles(const QString &targetPath, const QString &extension);

    // The track's file, named the first time the track is asked for.
    const QString &pathOf(const QString &trackName);
    const QList<TrackFile> &files() const { return m_files; }

private:
    QString uniquePath(const QString &trackName);

    QString m_stem;
    QString m_extension;
    QHash<QString, QString> m_paths; // track name -> its file
    QSet<QString> m_used;            // case-folded absolute paths of the save's files
    QList<TrackFile> m_files;
};

} // namespace corvane
