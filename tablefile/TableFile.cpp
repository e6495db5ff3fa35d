#include "tablefile/TableFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "operator/COperator.h"
#include "tablefile/CTableLineReader.h"
#include "tablefile/HexText.h"
#include "tablefile/TableFileOpen.h"
#include "tablefile/TableStream.h"

namespace {

const char* const MSG_OPEN_FAILED = "Could not open file!";
const char* const MSG_FORMAT_WRONG = "The format of EEPROM table is wrong!";
const char* const MSG_TOO_LONG =
    "The EEPROM table holds more than 131072 table characters (64K bytes)!\nNothing was loaded.";
const char* const MSG_ODD_COUNT =
    "The EEPROM table holds an odd number of table characters; every byte needs two!\nNothing was loaded.";
const char* const MSG_READ_FAILED = "The EEPROM table file could not be read to its end!\nNothing was loaded.";
const char* const MSG_NO_WRITER = "Could not open file!\nNothing wrote into the FIFO within 2 seconds.";
const char* const MSG_TOO_BIG =
    "The EEPROM table file is longer than 4 MB, far beyond any table (a 64K dump is about 300 KB)!\n"
    "Nothing was loaded.";
const char* const MSG_NUL_BYTE = "The EEPROM table file holds NUL bytes and no table: it is no text file!\nNothing was loaded.";

bool IsTableChar(char c)
{
    return c == '*' || HexDigitValue(c) >= 0;
}

char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The offending character as the operator can read it: a control character or
// a byte from 0x80 on would show as nothing, or as a replacement sign.
std::string ShownCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, c);
    switch (c) {
    case '\r':
        return "\\r";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\b':
        return "\\b";
    case '\a':
        return "\\a";
    default:
        break;
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool ReadTableStream(std::FILE* file, char* pszText, std::int32_t* pnChars, COperator& op, CTableFileError* where,
                     std::string* fileBytes)
{
    // The table is gathered apart and put in place only once the whole file
    // has parsed, so a failed load never leaves a half table to be written.
    std::string scratch;

    std::string bytes;
    CTableLineReader reader(file, fileBytes ? &bytes : nullptr);
    bool sawNul = false;
    while (reader.ReadPiece()) {
        const char* line = reader.Line();
        const std::size_t length = std::strlen(line); // a NUL ends the line's text
        sawNul = sawNul || length != reader.Length();
        // Short lines and comments give nothing.
        const bool comment = length <= static_cast<std::size_t>(TABLE_FIRST_COLUMN) || line[0] == ';';
        for (std::size_t i = comment ? length : TABLE_FIRST_COLUMN; i < length; ++i) {
            const char c = ToUpper(line[i]);
            if (c == ';')
                break;
            if (c == '\t' || c == '\n' || c == ' ')
                continue;
            if (!IsTableChar(c)) {
                if (where) {
                    where->line = reader.LineNumber();
                    where->column = reader.PieceStart() + i + 1;
                    where->character = ShownCharacter(c);
                }
                op.Warning("c = " + ShownCharacter(c));
                op.Warning(MSG_FORMAT_WRONG);
                return false;
            }
            if (scratch.size() == static_cast<std::size_t>(TABLE_TEXT_CAPACITY)) {
                op.Warning(MSG_TOO_LONG);
                return false;
            }
            scratch.push_back(c);
        }
    }
    if (reader.TooLong()) {
        op.Warning(MSG_TOO_BIG);
        return false;
    }
    if (reader.ReadFailed()) {
        // A folder opens as a stream but fails at its first read.
        op.Warning(reader.ReadAnything() ? MSG_READ_FAILED : MSG_OPEN_FAILED);
        return false;
    }
    // A file of zeros (a disk image, a hole) would otherwise pass for an empty
    // table, which every chip "passes" and writing "succeeds" with.
    if (sawNul && scratch.empty()) {
        op.Warning(MSG_NUL_BYTE);
        return false;
    }
    if (scratch.size() % 2 != 0) {
        op.Warning(MSG_ODD_COUNT);
        return false;
    }

    std::memcpy(pszText, scratch.data(), scratch.size());
    *pnChars = static_cast<std::int32_t>(scratch.size());
    if (fileBytes)
        *fileBytes = std::move(bytes);
    return true;
}

bool ReadTableFile(const std::string& path, char* pszText, std::int32_t* pnChars, COperator& op,
                   CTableFileError* where, std::string* fileBytes)
{
    TableOpenOutcome opened = TableOpenOutcome::Refused;
    std::string reason;
    std::unique_ptr<std::FILE, FileCloser> file(OpenTableFile(path, opened, &reason));
    if (!file) {
        if (where && opened != TableOpenOutcome::NoWriter)
            where->reason = reason;
        op.Warning(opened == TableOpenOutcome::NoWriter ? MSG_NO_WRITER : MSG_OPEN_FAILED);
        return false;
    }
    return ReadTableStream(file.get(), pszText, pnChars, op, where, fileBytes);
}

std::string TableErrorLine(const std::string& path, const CTableFileError& where)
{
    if (where.line > 0)
        return path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": c = " +
               where.character;
    if (!where.reason.empty())
        return path + ": " + where.reason;
    return {};
}
