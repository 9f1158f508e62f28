// The entry form TFORM_RPT: the program's working window. A base form
// (TfmBase) whose NAV strip shows no navigator button and carries the six
// toolbar buttons, whose panMain holds the header panel with the
// seventeen fields, the seven grid buttons, the detail grid and the hidden
// line buffer. Its action list binds F1, F2, F4, F5 and F12 ahead of every
// other key handling. It binds the entry model to these controls and is
// the commands' EntryServices: the focus, the message line, closing.
// GUI thread only.
#pragma once

#include "baseform/widgets/BFROM.h"
#include "entry/EntryServices.h"

#include <QList>

#include <memory>

class CodeBoxField;
class DetailGridView;
class EntryCommands;
class EntryModel;
class MaskEditWidget;
class QAction;
class QPlainTextEdit;
class QToolButton;
class TAboutBox1;
class TZCodeBox;
class TZLabel;
namespace Ui { class TFORM_RPT; }

class TFORM_RPT : public TfmBase, public EntryServices {
    Q_OBJECT
public:
    // Build it with TfmBase::createForm<TFORM_RPT>() (two-phase creation).
    explicit TFORM_RPT(Component *owner = nullptr, QWidget *parent = nullptr);
    ~TFORM_RPT() override;

    EntryModel &model() { return *m_model; }
    EntryCommands &commands() { return *m_commands; }

    // The instructions dialog F1 shows (not owned). Start-up sets the one
    // created hidden at start; without one the form makes its own on first use.
    void setAboutBox(TAboutBox1 *box);
    TAboutBox1 *aboutBox() const;

    // Components of the form definition (owned by the form).
    QFrame *panel_rvx3002 = nullptr;
    TZCodeBox *kind = nullptr;
    MaskEditWidget *imp_appl_cust = nullptr;
    MaskEditWidget *middle_no = nullptr;
    MaskEditWidget *applno_trov = nullptr;
    MaskEditWidget *exp_appl_cust = nullptr;
    MaskEditWidget *appl_regno = nullptr;
    MaskEditWidget *appl_name = nullptr;
    MaskEditWidget *appl_c_address = nullptr;
    MaskEditWidget *appl_e_address = nullptr;
    MaskEditWidget *appl_tel_1 = nullptr;
    MaskEditWidget *appl_tel_2 = nullptr;
    MaskEditWidget *appl_tel_3 = nullptr;
    MaskEditWidget *appl_fax_1 = nullptr;
    MaskEditWidget *appl_fax_2 = nullptr;
    TZCodeBox *return_code = nullptr;
    MaskEditWidget *return_country = nullptr;
    MaskEditWidget *goods_st_addr = nullptr;
    TZLabel *ZLabel4 = nullptr;
    TZLabel *ZLabel5 = nullptr;
    DetailGridView *AdvStringGrid_Detail = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
                *SpeedButton4 = nullptr, *SpeedButton5 = nullptr, *SpeedButton6 = nullptr,
                *SpeedButton7 = nullptr, *SpeedButton8 = nullptr, *SpeedButton9 = nullptr,
                *SpeedButton10 = nullptr, *SpeedButton11 = nullptr, *SpeedButton12 = nullptr,
                *SpeedButton13 = nullptr;
    // ActionList1: Action1 F1, Action2 F2, Action3 F3 (no handler, so it
    // takes no key), Action4 F4, Action5 F5, Action6 F12.
    QAction *Action1 = nullptr, *Action2 = nullptr, *Action3 = nullptr, *Action4 = nullptr,
            *Action5 = nullptr, *Action6 = nullptr;
    QList<QAction *> ActionList1;

    // Handlers (sender: the clicked button or the action).
    void FormCreate() override;
    void SpeedButton1Click(QObject *sender = nullptr);   // clear screen
    void SpeedButton2Click(QObject *sender = nullptr);   // load
    void SpeedButton3Click(QObject *sender = nullptr);   // save
    void SpeedButton4Click(QObject *sender = nullptr);   // operating instructions
    void SpeedButton5Click(QObject *sender = nullptr);   // exit
    void SpeedButton7Click(QObject *sender = nullptr);   // first item row
    void SpeedButton8Click(QObject *sender = nullptr);   // previous item row
    void SpeedButton9Click(QObject *sender = nullptr);   // next item row
    void SpeedButton10Click(QObject *sender = nullptr);  // last item row
    void SpeedButton11Click(QObject *sender = nullptr);  // insert an item row
    void SpeedButton12Click(QObject *sender = nullptr);  // delete the current item row
    void SpeedButton13Click(QObject *sender = nullptr);  // delete all item rows

    // EntryServices
    void focusField(const QString &componentName) override;
    void setMessage(const QString &text) override;
    void closeForm() override;

protected:
    void setupDerivedUi() override;

private:
    void bindModel();
    void bindCodeBox(TZCodeBox *box, CodeBoxField *field);
    void setupButtons();
    void setupActions();
    // The creation steps after the base form's, in FormCreate's order.
    void defaultParam5();
    void fitLabels();
    // Runs a command; an exception it lets out goes to the application's
    // exception handling (shown, and logged when launched).
    void run(void (EntryCommands::*command)(), QObject *sender);
    void placeGrid();

    std::unique_ptr<Ui::TFORM_RPT> m_ui;
    std::unique_ptr<EntryModel> m_model;
    std::unique_ptr<EntryCommands> m_commands;
    TAboutBox1 *m_aboutBox = nullptr;
    std::unique_ptr<TAboutBox1> m_ownAboutBox;
};
