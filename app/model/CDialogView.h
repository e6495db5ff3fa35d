#pragma once

#include <functional>
#include <string>

// What the dialog model needs from the view that shows it. All calls but
// PostToWindow come on the window's thread.
class CDialogView {
public:
    virtual ~CDialogView() = default;

    // The model's state of this control changed: show it.
    virtual void ControlChanged(int id) = 0;
    // The verdict changed: repaint the whole window face, erased first.
    virtual void VerdictChanged() = 0;
    // The input lock began or ended.
    virtual void BusyChanged() = 0;
    // Asks for a file under the dialog's title. False when the operator cancelled.
    virtual bool ChooseFile(const std::string& title, std::string& path) = 0;
    // Runs change on the window's thread later; callable from any thread while
    // the view lives. Dropped once the view is gone.
    virtual void PostToWindow(std::function<void()> change) = 0;
};
