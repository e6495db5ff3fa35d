#pragma once

class QKeyEvent;

// The controls whose typed characters must be hexadecimal digits: the address,
// length and data fields, "Clear lower 3K E2PROM" and the size list.
constexpr int HEX_FILTER_FIRST_ID = 1025;
constexpr int HEX_FILTER_LAST_ID = 1046;

inline bool IsHexFilteredId(int id)
{
    return id >= HEX_FILTER_FIRST_ID && id <= HEX_FILTER_LAST_ID;
}

// True when the key press types a character. Tab, Enter and Escape belong to
// the dialog's navigation and Delete and the cursor keys type nothing, so
// they are not characters here.
bool CarriesCharacter(const QKeyEvent& key);

// True when the typed character may reach a hex field: '0'-'9', 'a'-'f',
// 'A'-'F' or backspace. A character typed with Control held is a control
// character (copy, cut, paste...) and never passes.
bool IsHexCharacter(const QKeyEvent& key);
