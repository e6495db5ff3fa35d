#pragma once

#include <string>
#include <vector>

// The window's dialog template in memory, made from the control table: the
// frame, "MS Shell Dlg" 8 (the font the table's dialog units are laid out
// for) and every control with its ID, kind, caption, position, size and
// style. The controls of the Tab walk come first, in its order, since a
// dialog walks its controls in the order the template makes them.
// The words are in the layout DLGTEMPLATE and DLGITEMTEMPLATE describe.
std::vector<unsigned short> BuildDialogTemplate(const std::string& title);

// How far a list drops down below its closed height, in dialog units.
constexpr int LIST_DROP_DLU = 120;
