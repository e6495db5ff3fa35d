#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "tablefile/TableFile.h"

// Reads a table file in pieces of at most TABLE_LINE_LIMIT - 1 characters, the
// way a text-mode line read sees it: CR LF reads as LF, and the LF that ends a
// piece is consumed but not stored. Memory stays bounded whatever the file.
class CTableLineReader {
public:
    // copy, when given, receives every byte read from the file, as read.
    explicit CTableLineReader(std::FILE* file, std::string* copy = nullptr);

    // The next piece into m_line (NUL-terminated, may hold NULs inside);
    // false once the file is at its end or a read failed.
    bool ReadPiece();

    const char* Line() const { return m_line; }
    std::size_t Length() const { return m_length; }
    bool ReadFailed() const { return m_bReadFailed; }
    bool ReadAnything() const { return m_bReadAnything; }
    // The file went on past TABLE_READ_LIMIT bytes (an endless stream, a huge file): reading stopped there.
    bool TooLong() const { return m_bTooLong; }
    // Where the piece stands in the file: its line, from 1, and how many
    // characters of that line went before it in earlier pieces.
    std::size_t LineNumber() const { return m_lineNumber; }
    std::size_t PieceStart() const { return m_pieceStart; }

private:
    int RawChar();
    int NextChar();

    static constexpr std::size_t BLOCK_SIZE = 8 * 1024;

    std::FILE* m_file;
    std::string* m_copy;
    std::vector<char> m_block;
    std::size_t m_blockPos = 0;
    std::size_t m_blockLen = 0;
    int m_pushedBack = EOF;
    bool m_bAtEnd = false;
    bool m_bReadFailed = false;
    bool m_bReadAnything = false;
    bool m_bTooLong = false;
    std::size_t m_total = 0;
    char m_line[TABLE_LINE_LIMIT];
    std::size_t m_length = 0;
    std::size_t m_lineNumber = 0;
    std::size_t m_pieceStart = 0;
    bool m_lineEnded = true; // the last piece ended its line (or none was read)
};
