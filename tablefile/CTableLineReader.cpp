#include "tablefile/CTableLineReader.h"

#include <cstring>

namespace {
const char UTF8_BOM[3] = {'\xEF', '\xBB', '\xBF'};
}

CTableLineReader::CTableLineReader(std::FILE* file, std::string* copy)
    : m_file(file), m_copy(copy), m_block(BLOCK_SIZE)
{
    m_line[0] = '\0';
}

int CTableLineReader::RawChar()
{
    if (m_blockPos == m_blockLen) {
        if (m_bAtEnd)
            return EOF;
        m_blockLen = std::fread(m_block.data(), 1, BLOCK_SIZE, m_file);
        m_blockPos = 0;
        m_total += m_blockLen;
        if (m_copy && m_total <= TABLE_READ_LIMIT)
            m_copy->append(m_block.data(), m_blockLen);
        if (m_total > TABLE_READ_LIMIT) {
            m_bTooLong = true;
            m_bAtEnd = true;
            m_blockLen = 0;
            return EOF;
        }
        if (m_blockLen == 0) {
            m_bAtEnd = true;
            m_bReadFailed = std::ferror(m_file) != 0;
            return EOF;
        }
        // A UTF-8 byte order mark at the very start is no part of the first line:
        // kept, it would shift the columns by one.
        if (!m_bReadAnything && m_blockLen >= sizeof UTF8_BOM &&
            std::memcmp(m_block.data(), UTF8_BOM, sizeof UTF8_BOM) == 0)
            m_blockPos = sizeof UTF8_BOM;
        m_bReadAnything = true;
        if (m_blockPos == m_blockLen)
            return RawChar();
    }
    return static_cast<unsigned char>(m_block[m_blockPos++]);
}

int CTableLineReader::NextChar()
{
    int c;
    if (m_pushedBack != EOF) {
        c = m_pushedBack;
        m_pushedBack = EOF;
    } else {
        c = RawChar();
    }
    if (c != '\r')
        return c;
    // A CR belongs to the line end only directly before the LF.
    const int next = RawChar();
    if (next == '\n')
        return '\n';
    // CR CR LF thus yields CR, then LF. An EOF stored here means nothing is pushed back, and
    // RawChar reports the end again.
    m_pushedBack = next;
    return '\r';
}

bool CTableLineReader::ReadPiece()
{
    m_length = 0;
    m_line[0] = '\0';
    if (m_bReadFailed || m_bTooLong)
        return false;
    bool gotAny = false;
    bool ended = false;
    std::size_t before = m_lineEnded ? 0 : m_pieceStart + TABLE_LINE_LIMIT - 1;
    while (m_length < TABLE_LINE_LIMIT - 1) {
        const int c = NextChar();
        if (c == EOF)
            break;
        gotAny = true;
        if (c == '\n') {
            ended = true;
            break;
        }
        m_line[m_length++] = static_cast<char>(c);
    }
    if (gotAny) {
        if (m_lineEnded)
            ++m_lineNumber;
        m_pieceStart = before;
        // A piece cut at the limit goes on in the next one, on the same line.
        m_lineEnded = ended || m_length < TABLE_LINE_LIMIT - 1;
    }
    m_line[m_length] = '\0';
    return gotAny && !m_bReadFailed && !m_bTooLong;
}
