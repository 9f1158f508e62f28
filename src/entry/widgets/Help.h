// The operating-instructions dialog TAboutBox1: a fixed, always-on-top
// dialog with the program's instructions in a read-only text. One instance
// serves every request (created hidden at start-up), so it keeps its
// scroll position between showings. GUI thread only.
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QFrame;
class QPlainTextEdit;
class QPushButton;
namespace Ui { class TAboutBox1; }

class TAboutBox1 : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox1(QWidget *parent = nullptr);
    ~TAboutBox1() override;

    // The 94 lines of the instructions; line 7 carries the agency's web
    // site address set by the build (RVX_AGENCY_SITE).
    static QStringList instructionLines();

    QFrame *Panel1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *OKButton = nullptr;

public Q_SLOTS:
    // Closes the dialog, which ends a modal showing.
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TAboutBox1> m_ui;
};
