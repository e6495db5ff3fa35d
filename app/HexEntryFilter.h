#pragma once

#include "app/model/DialogControls.h"

class QKeyEvent;

// True when the key press types a character. Tab, Enter and Escape belong to
// the dialog's navigation and Delete and the cursor keys type nothing, so
// they are not characters here.
bool CarriesCharacter(const QKeyEvent& key);

// True when the typed character may reach a hex field: '0'-'9', 'a'-'f',
// 'A'-'F' or backspace. A character typed with Control held is a control
// character (copy, cut, paste...) and never passes.
bool IsHexCharacter(const QKeyEvent& key);
