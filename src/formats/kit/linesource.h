// SPDX-License-Identifier: Apache-2.0
// The lines of a text given one after another, as a reader that needs only
// the line at hand takes them: from bytes in memory, or from a file read
// piece by piece (see import/filetext.h), so that such a reader holds a few
// megabytes of a file of any size. Lines are cut as LineScanner cuts them.
#pragma once

#include "formats/trackset.h"
#include "textscan.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

class LineSource
{
public:
    explicit LineSource(const QByteArray &data);
    virtual ~LineSource() = default;
    LineSource(const LineSource &) = delete;
    LineSource &operator=(const LineSource &) = delete;

    // The next line, valid until the next call; false at the end of the
    // text, or when it cannot be read on (error() then says why). Inline for
    // a line in the buffer: a large file is a hundred million short lines.
    bool next(Field &line)
    {
        if (const char *nl = lineEnd()) {
            line = {m_pos, nl > m_pos && nl[-1] == '\r' ? nl - 1 : nl};
            m_pos = nl + 1;
            ++m_number;
            return true;
        }
        return nextAfterBuffer(line);
    }
    int number() const { return m_number; } // of the last line given, from 1
    // The last line given was the text's last, and no line end closed it.
    bool endsInsideALine() const { return m_unended; }
    // The text's size in bytes, for readers that size their tables by it.
    qint64 size() const { return m_size; }
    // The whole text, for a reader that needs more than the line at hand;
    // empty, with error() set, when it cannot be had.
    virtual QByteArray whole() { return m_text; }
    const QString &error() const { return m_error; }

protected:
    LineSource() = default;
    // The next bytes of the text, held by the source until the next call
    // (the lines are cut from them where they lie, not copied); empty at
    // its end; false when it cannot (after setError).
    virtual bool lend(Field &chunk)
    {
        chunk = {};
        return true;
    }
    void setError(const QString &error) { m_error = error; }
    void setSize(qint64 size) { m_size = size; }
    // From now on the lines are those of text, all in memory.
    void useText(const QByteArray &text);

private:
    // The next line end at hand, or null. The bytes are looked over 64 at a
    // time and their line ends kept as bits: most lines are short, and a
    // search per line would cost more than the line's reading.
    const char *lineEnd()
    {
#if defined(__SSE2__)
        while (m_ends == 0) {
            if (m_end - m_looked < 64) return lineEndInTail();
            m_block = m_looked;
            m_ends = lineEndBits(m_block);
            m_looked += 64;
        }
        const char *nl = m_block + __builtin_ctzll(m_ends);
        m_ends &= m_ends - 1;
        return nl;
#else
        return lineEndInTail();
#endif
    }
    const char *lineEndInTail()
    {
        if (m_looked >= m_end) return nullptr;
        const char *nl =
            static_cast<const char *>(std::memchr(m_looked, '\n', size_t(m_end - m_looked)));
        m_looked = nl ? nl + 1 : m_end;
        return nl;
    }
#if defined(__SSE2__)
    static quint64 lineEndBits(const char *at)
    {
        const __m128i nl = _mm_set1_epi8('\n');
        quint64 bits = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * i));
            bits |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, nl)))) << (16 * i);
        }
        return bits;
    }
#endif
    // The lines are cut from here on.
    void lookAt(const char *begin, const char *end)
    {
        m_pos = m_looked = begin;
        m_end = end;
        m_ends = 0;
    }
    bool nextAfterBuffer(Field &line);
    bool refill();

    QByteArray m_text; // the text, when it is all in memory
    // A line that runs from one lent chunk into the next, put together.
    std::vector<char> m_buffer;
    const char *m_pos = nullptr;
    const char *m_end = nullptr;
    Field m_after{}; // the rest of the lent chunk, after the line put together
    // The line ends found and not yet given: bits of the 64 bytes at m_block.
    const char *m_looked = nullptr; // looked over up to here
    const char *m_block = nullptr;
    quint64 m_ends = 0;
    bool m_final = false;
    int m_number = 0;
    bool m_unended = false;
    qint64 m_size = 0;
    QString m_error;
};

using LineReadFunction = ReadResult (*)(LineSource &lines, const QString &fileName);

// A line reader as a reader of bytes in memory.
template <LineReadFunction Read>
ReadResult readLinesOf(const QByteArray &data, const QString &fileName)
{
    LineSource lines(data);
    return Read(lines, fileName);
}

} // namespace corvane
