#pragma once

#include <QString>
#include <functional>
#include <string>

class QFileDialog;
class QWidget;

// Asks for a text file by the dialog's title. False when the operator
// cancelled; otherwise path receives the chosen file's full path.
using CFileChooser = std::function<bool(const QString& title, std::string& path)>;

// The open dialog of the table and the dump: text files first, any file on
// request; a name of a file that does not exist yet is accepted, and naming an
// existing file asks nothing.
void ConfigureTextFileDialog(QFileDialog& dialog, const QString& title);

// Shows that dialog over parent.
bool ChooseTextFile(QWidget* parent, const QString& title, std::string& path);
