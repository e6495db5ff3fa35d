#include "app/TextFileDialog.h"

#include <QFile>
#include <QFileDialog>

void ConfigureTextFileDialog(QFileDialog& dialog, const QString& title)
{
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // No default suffix: the dump adds ".txt" by its own rule. Qt's dialog has no read-only box to hide.
    dialog.setDefaultSuffix(QString());
    dialog.setNameFilters({QStringLiteral("TXT Files (*.txt)"), QStringLiteral("All Files (*.*)")});
    dialog.selectNameFilter(QStringLiteral("TXT Files (*.txt)"));
}

bool ChooseTextFile(QWidget* parent, const QString& title, std::string& path)
{
    QFileDialog dialog(parent);
    ConfigureTextFileDialog(dialog, title);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}
