#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CWindowOperator.h"
#include "app/CWindowProgress.h"
#include "app/TextFileDialog.h"
#include "app/model/CDialogModel.h"
#include "app/model/CDialogView.h"

class CPortSource;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The tool's only window, a Qt view over its dialog model: it builds its
// controls from the model's control table, hands the operator's edits and
// clicks to the model and shows whatever the model changes.
class CTalvikDlg : public QDialog, private CDialogView {
    Q_OBJECT
public:
    // Where the painted verdict's top-left corner lies, in pixels of the window face.
    // The control table in this view's bands, which its font needs (what moves and why: CTalvikDlg.cpp).
    static const std::vector<CControlInfo>& QtDialogControls();
    static constexpr int VERDICT_X = 360;
    static constexpr int VERDICT_Y = 170;

    explicit CTalvikDlg(const CPortSource& ports, QWidget* parent = nullptr);
    ~CTalvikDlg() override;

    // The window's state and decisions.
    CDialogModel& Model() { return *m_model; }
    const CDialogModel& Model() const { return *m_model; }

    void AddPort(const std::string& path) { m_model->AddPort(path); }
    bool SetTracePath(const std::string& path) { return m_model->SetTracePath(path); }
    const std::string& TracePath() const { return m_model->TracePath(); }

    // Replaces the open-file dialog (tests give the chosen path themselves).
    void SetFileChooser(CFileChooser chooser) { m_fileChooser = std::move(chooser); }

    // The control with the given ID, or nullptr.
    QWidget* Control(int id) const;

    COperator& Operator() { return *m_operator; }
    CProgress& Progress() { return *m_progressSink; }
    CLinkSettings LinkSettings() const { return m_model->LinkSettings(); }
    void RunBusy(std::function<void()> work, std::function<void()> done) { m_model->RunBusy(std::move(work), std::move(done)); }
    void RunBackground(std::function<void()> work, std::function<void()> done)
    {
        m_model->RunBackground(std::move(work), std::move(done));
    }
    bool IsInputLocked() const { return m_model->IsInputLocked(); }
    bool IsWorking() const { return m_model->IsWorking(); }
    bool IsTableWriting() const { return m_model->IsTableWriting(); }
    void ReadEepromBlock(std::uint8_t* destination, int n, std::function<void(bool)> done)
    {
        m_model->ReadEepromBlock(destination, n, std::move(done));
    }

    // The controls, owned by the window as their parent.
    QComboBox* m_comboE2promSize = nullptr;
    QPushButton* m_btnClear = nullptr;
    QLabel* m_staticTableFile = nullptr;
    QLabel* m_staticResult = nullptr;
    QPushButton* m_btnWriteTable = nullptr;
    QPushButton* m_btnDump = nullptr;
    QPushButton* m_btnVerify = nullptr;
    QLineEdit* m_editWriteMemLen = nullptr;
    QLineEdit* m_editWriteMemData = nullptr;
    QLineEdit* m_editWriteMemAddr = nullptr;
    QLineEdit* m_editReadMemLen = nullptr;
    QLineEdit* m_editReadMemData = nullptr;
    QLineEdit* m_editReadMemAddr = nullptr;
    QLineEdit* m_editWriteE2promLen = nullptr;
    QLineEdit* m_editWriteE2promData = nullptr;
    QLineEdit* m_editWriteE2promAddr = nullptr;
    QLineEdit* m_editReadE2promLen = nullptr;
    QLineEdit* m_editReadE2promAddr = nullptr;
    QLineEdit* m_editReadE2promData = nullptr;
    QLineEdit* m_editName = nullptr;
    QProgressBar* m_progress = nullptr;
    QComboBox* m_comboPort = nullptr;
    QComboBox* m_comboBaud = nullptr;
    QRadioButton* m_radioUsb = nullptr;
    QRadioButton* m_radioUart = nullptr;

    QIcon m_hIcon;

public slots:
    // Enter in a field or list: ignored, so Enter never closes the window.
    void OnOK() {}

    void accept() override { OnOK(); }
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The window face's menu stands for the system menu, which Qt cannot extend on every platform.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // CDialogView
    void ControlChanged(int id) override;
    void VerdictChanged() override;
    void BusyChanged() override;
    bool ChooseFile(const std::string& title, std::string& path) override;
    void PostToWindow(std::function<void()> change) override;

    void CreateControls();
    void BindControls();
    void ConnectControls();
    void SetTabOrder();
    void OnInitDialog();

    // Sees every event of the window's thread before it is delivered: the
    // input lock and the hex entry filter. True when the event is consumed.
    bool PreTranslateMessage(QObject* watched, QEvent* event);
    bool IsLockedInput(QObject* watched, const QEvent* event) const;
    bool IsFilteredHexKey(const QEvent* event) const;
    bool IsHexFieldPaste(QObject* watched, const QEvent* event) const;

    void PaintVerdict();
    void ShowSystemMenu(const QPoint& at);

    CFileChooser m_fileChooser;
    QFont m_verdictFont;
    std::unique_ptr<CWindowOperator> m_operator;
    std::unique_ptr<CWindowProgress> m_progressSink;
    std::unique_ptr<CDialogModel> m_model;
    bool m_bShowingModel = false; // the controls' own change signals are the model's, not the operator's
};
