// The presenter that shows real message boxes and file dialogs for the
// GUI-free dialogs interface (platform/Dialogs.h). The application object
// installs one, so every program shows real boxes. A box is wide enough
// for a window manager to show its whole title; the buttons speak Chinese;
// the file dialogs show sizes, types and dates in Chinese and in full.
// Boxes and dialogs open over the window the user works in (the active
// modal widget, else the active window). GUI thread only.
#pragma once

#include "platform/Dialogs.h"

namespace dialogs {

class WidgetPresenter : public Presenter {
public:
    Answer showBox(const Shown &box) override;
    std::optional<QString> chooseFile(const FileRequest &request) override;
    std::optional<QStringList> chooseFiles(const FileRequest &request) override;
    // The login box (LoginBox.h).
    std::optional<QString> askPassword(const LoginRequest &request) override;
};

} // namespace dialogs
