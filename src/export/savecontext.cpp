// SPDX-License-Identifier: Apache-2.0
#include "savecontext.h"

#include "formats/kit/stoprequest.h"
#include "table/numbers.h"

#include <algorithm>

namespace corvane {

SaveContext::SaveContext(const ExportParams &params, qsizetype expectedBytes)
    : m_save(params.inputs), m_targetPath(params.targetPath), m_currentPath(params.targetPath),
      m_encoder(QStringConverter::System), m_streaming(!params.inMemory),
      m_heldBytes(std::max<qsizetype>(params.heldBytes, 4096)), m_cancel(params.cancel),
      m_progress(params.progress)
{
    m_save.setCancel(params.cancel);
    m_save.setReplaceProtected(params.replaceProtected);
    m_current = &m_save.file(params.targetPath);
    // Room for the file (or for what is held of it between spills) at
    // once: growing a buffer step by step costs more than the writing.
    if (m_streaming) expectedBytes = std::min(expectedBytes, m_heldBytes + m_heldBytes / 4);
    if (expectedBytes > 0) m_current->reserve(expectedBytes);
}

bool SaveContext::mayFlush(double done)
{
    if (m_progress)
        m_progress->store(qint64(std::clamp(done, 0.0, 1.0) * 1000), std::memory_order_relaxed);
    if ((m_cancel && m_cancel->load(std::memory_order_relaxed)) || stopRequested())
        m_cancelled = true;
    if (m_cancelled) return false;
    noteHeld();
    if (m_streaming && m_current->size() >= m_heldBytes) m_save.spill(m_currentPath);
    return true;
}

void SaveContext::writeInt(long long value)
{
    appendInt(*m_current, value);
}

void SaveContext::writeTo(const QString &path)
{
    noteHeld();
    m_currentPath = path;
    m_current = &m_save.file(path);
}

void SaveContext::useTrackFiles(const QString &extension)
{
    m_trackFiles.emplace(m_targetPath, extension);
}

void SaveContext::switchToTrackFile(const QString &trackName)
{
    const QString &path = m_trackFiles->pathOf(trackName);
    if (m_writeOutLeft && m_currentPath != m_targetPath && m_currentPath != path)
        leave(m_currentPath);
    writeTo(path);
}

// Left files are written out together once they hold a piece's worth.
void SaveContext::leave(const QString &path)
{
    m_leftBytes += m_current->size();
    m_left.append(path);
    if (m_leftBytes < m_heldBytes) return;
    m_mostHeld = std::max(m_mostHeld, m_leftBytes);
    m_save.writeOut(m_left);
    m_left.clear();
    m_leftBytes = 0;
}

QString SaveContext::commitFiles(ExportResult &result, bool inMemory)
{
    result.notes = m_notes;
    if (m_trackFiles) {
        result.trackFiles = m_trackFiles->files();
        // The set of files replaces the set an earlier save of the target wrote.
        if (!inMemory) {
            QStringList files{m_targetPath};
            for (const TrackFile &file : m_trackFiles->files())
                files << file.path;
            m_save.replaceSet(m_targetPath, files);
        }
    }
    noteHeld();
    result.mostHeld = m_mostHeld;
    if (inMemory) {
        result.contents = m_save.contents();
        return QString();
    }
    const QString error = m_save.commit(result.written);
    result.writeProtected = m_save.writeProtected();
    result.recovered = m_save.recovered();
    return error;
}

} // namespace corvane
