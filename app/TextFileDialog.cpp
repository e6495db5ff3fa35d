#include "app/TextFileDialog.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>

namespace {

const QString TEXT_FILES = QStringLiteral("TXT Files (*.txt)");
const QString ALL_FILES = QStringLiteral("All Files (*.*)");

} // namespace

void ConfigureTextFileDialog(QFileDialog& dialog, const QString& title)
{
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // No default suffix: the dump adds ".txt" by its own rule. Qt's dialog has no read-only box to hide.
    dialog.setDefaultSuffix(QString());
    // Qt's own dialog everywhere: a desktop's native one could not be told what "*.*" means.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters({TEXT_FILES, ALL_FILES});
    dialog.selectNameFilter(TEXT_FILES);
    // "*.*" names every file, as on Windows; Qt would take it literally and hide
    // names without a dot. Once the dialog has applied the chosen filter, every
    // file is listed instead.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (types && files) {
        QObject::connect(
            types, &QComboBox::currentIndexChanged, files,
            [&dialog, files] {
                if (dialog.selectedNameFilter() == ALL_FILES)
                    files->setNameFilters({});
            },
            Qt::QueuedConnection);
    }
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
