// SPDX-License-Identifier: Apache-2.0
#include "trackfiles.h"

#include <QFileInfo>

namespace corvane {

namespace {

// The longest start of text that takes at most bytes in UTF-8, cut between
// characters.
QString leadingBytes(const QString &text, qsizetype bytes)
{
    qsizetype used = 0, end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size();
        const char32_t c =
            pair ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1)) : text.at(end).unicode();
        const qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (used + size > bytes) break;
        used += size;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

} // namespace

TrackFiles::TrackFiles(const QString &targetPath, const QString &extension)
    : m_stem(pathStem(targetPath)), m_extension(extension)
{
    m_used.insert(QFileInfo(targetPath).absoluteFilePath().toCaseFolded());
}

const QString &TrackFiles::pathOf(const QString &trackName)
{
    auto it = m_paths.constFind(trackName);
    if (it == m_paths.cend()) it = m_paths.insert(trackName, uniquePath(trackName));
    return it.value();
}

QString TrackFiles::uniquePath(const QString &trackName)
{
    // File names hold 255 bytes; room is kept for a number and for the
    // hidden files the save writes beside it (".name.corvane-part-XXXXXX").
    constexpr qsizetype fileNameBytes = 224;
    const QString part = safeFileNamePart(trackName);
    const qsizetype fixedBytes =
        (QFileInfo(m_stem).fileName() + QLatin1Char('_') + m_extension).toUtf8().size();
    const QString cut = leadingBytes(part, fileNameBytes - fixedBytes);
    const QString base = m_stem + QLatin1Char('_') + cut;
    QString path = base + m_extension;
    int n = 1;
    while (m_used.contains(QFileInfo(path).absoluteFilePath().toCaseFolded()))
        path = base + QLatin1Char('_') + QString::number(++n) + m_extension;
    m_used.insert(QFileInfo(path).absoluteFilePath().toCaseFolded());
    m_files.append({trackName, path, n > 1, cut.size() < part.size()});
    return path;
}

} // namespace corvane
