// SPDX-License-Identifier: Apache-2.0
#include "linesource.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

// Room for a line put together from two chunks, to begin with.
constexpr size_t StartBytes = size_t(64) << 10;

Field withoutCarriageReturn(const char *begin, const char *end)
{
    if (end > begin && end[-1] == '\r') --end;
    return {begin, end};
}

} // namespace

LineSource::LineSource(const QByteArray &data)
{
    useText(data);
}

void LineSource::useText(const QByteArray &text)
{
    m_text = text;
    m_buffer = std::vector<char>();
    lookAt(m_text.constData(), m_text.constData() + m_text.size());
    m_final = true;
    m_size = m_text.size();
}

bool LineSource::nextAfterBuffer(Field &line)
{
    while (m_error.isEmpty()) {
        if (const char *nl = lineEnd()) {
            line = withoutCarriageReturn(m_pos, nl);
            m_pos = nl + 1;
            ++m_number;
            return true;
        }
        if (m_final) {
            if (m_pos >= m_end) return false;
            line = withoutCarriageReturn(m_pos, m_end);
            m_pos = m_end;
            ++m_number;
            m_unended = true;
            return true;
        }
        if (!refill()) return false;
    }
    return false;
}

// Goes on after the lines at hand. Lines are cut from the lent chunks
// where they lie; only a line that runs on into the next chunk is put
// together in the buffer, and the chunk's rest follows it.
bool LineSource::refill()
{
    if (m_pos == m_end && m_after.begin != m_after.end) {
        lookAt(m_after.begin, m_after.end);
        m_after = {};
        return true;
    }
    // The start of a line, copied before its chunk goes back to the source.
    const size_t rest = size_t(m_end - m_pos);
    if (m_buffer.size() < rest) m_buffer.resize(std::max(rest, StartBytes));
    if (rest > 0) std::memmove(m_buffer.data(), m_pos, rest);
    size_t held = rest;
    for (;;) {
        Field chunk{};
        if (!lend(chunk)) return false;
        if (chunk.begin == chunk.end) {
            m_final = true;
            break;
        }
        if (held == 0) {
            lookAt(chunk.begin, chunk.end);
            return true;
        }
        const char *nl = static_cast<const char *>(
            std::memchr(chunk.begin, '\n', size_t(chunk.end - chunk.begin)));
        const char *upTo = nl ? nl + 1 : chunk.end;
        const size_t more = size_t(upTo - chunk.begin);
        if (m_buffer.size() < held + more)
            m_buffer.resize(std::max(held + more, 2 * m_buffer.size()));
        std::memcpy(m_buffer.data() + held, chunk.begin, more);
        held += more;
        if (nl) {
            m_after = {upTo, chunk.end};
            break;
        }
    }
    lookAt(m_buffer.data(), m_buffer.data() + held);
    return true;
}

} // namespace corvane
