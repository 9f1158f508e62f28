// The register form: the application register's working window. A base
// form (TfmBase) whose navigator NAV shows all fourteen buttons on the
// applications (the data module's coreApplication) and carries two
// commands: register one or more application data files, and write the
// current application back as a data file. panMain holds the seventeen
// header fields as data-aware controls where the entry form has them and
// under its labels (the two coded fields as data-aware code boxes with the
// entry form's code lists), the key, the registration time and the source
// file (read-only but in query by form), and the grid of the current
// application's goods items (coreItem), whose cells are keyed in place.
//
// The base form does the rest: status texts and the mode indicator, the
// close question with unsaved changes, the launcher contract. The user's
// rights reach the navigator through the module's USER: a user without
// the modify right cannot start editing by typing, and the item cells
// take no change from such a user either. GUI thread only.
#pragma once

#include "baseform/widgets/BFROM.h"
#include "platform/Dialogs.h"

#include <memory>

class DBEdit;
class DBGrid;
class QFrame;
class QScrollArea;
class QToolButton;
class RVX3402DM;
class TZDBCodeBox;
class TZLabel;
namespace Ui { class TRVX3402FM; }
namespace validation { struct Fault; }

class TRVX3402FM : public TfmBase {
    Q_OBJECT
public:
    // Build it with TfmBase::createForm<TRVX3402FM>(dm, owner): the module
    // must outlive the form.
    explicit TRVX3402FM(RVX3402DM *dm, Component *owner = nullptr, QWidget *parent = nullptr);
    ~TRVX3402FM() override;

    RVX3402DM *dm() const { return m_dm; }

    // Components of the form definition (owned by the form).
    QFrame *panel_rvx3402 = nullptr;
    QScrollArea *headerScroll = nullptr;  // round panel_rvx3402: it scrolls when the window is smaller
    TZDBCodeBox *kind = nullptr;
    DBEdit *imp_appl_cust = nullptr;
    DBEdit *middle_no = nullptr;
    DBEdit *applno_trov = nullptr;
    DBEdit *exp_appl_cust = nullptr;
    DBEdit *appl_regno = nullptr;
    DBEdit *appl_name = nullptr;
    DBEdit *appl_c_address = nullptr;
    DBEdit *appl_e_address = nullptr;
    DBEdit *appl_tel_1 = nullptr;
    DBEdit *appl_tel_2 = nullptr;
    DBEdit *appl_tel_3 = nullptr;
    DBEdit *appl_fax_1 = nullptr;
    DBEdit *appl_fax_2 = nullptr;
    TZDBCodeBox *return_code = nullptr;
    DBEdit *return_country = nullptr;
    DBEdit *goods_st_addr = nullptr;
    DBEdit *app_key = nullptr;
    DBEdit *registered_at = nullptr;
    DBEdit *source_file = nullptr;
    TZLabel *ZLabel5 = nullptr;
    DBGrid *DBGrid_Detail = nullptr;
    QToolButton *SpeedButton1 = nullptr;  // register files
    QToolButton *SpeedButton2 = nullptr;  // write the current application back

    // The header field controls in the order of the data file.
    QList<QWidget *> headerControls() const;

    // Handlers (sender: the clicked button).
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;
    // Registers the files chosen in the open dialog one by one; each one
    // refused is told as the entry program tells its fault, then a summary.
    void SpeedButton1Click(QObject *sender = nullptr);
    // Writes the current application as a data file: the entry program's
    // save checks, save dialog, final name and replace question.
    void SpeedButton2Click(QObject *sender = nullptr);

protected:
    void setupDerivedUi() override;

private:
    void bindControls();
    void bindCodeBox(TZDBCodeBox *box, const QString &field);
    void setupGrid();
    void setupButtons();
    // The header (scrolling where panMain is smaller than it) and below it
    // the grid to the lower edge of panMain.
    void placeParts();
    // Scrolls the header so that the control (or the one holding it) shows whole.
    void showWhole(QWidget *headerControl);
    // The user's rights and the data mode: which commands and controls take input.
    void applyAccess();
    void registerFiles();
    void writeBack();
    // A file dialog of the entry program's, opening where the last one of
    // this window was left (for the run).
    dialogs::FileRequest inLastFolder(dialogs::FileRequest request) const;
    void rememberFolder(const QString &file);
    // A save check's message in a plain box, then the focus on the header
    // control or the grid's cell (its record made current) at fault.
    void showSaveFault(const validation::Fault &fault);
    // Runs a command; an exception it lets out goes to the application's
    // exception handling (shown, and logged when launched).
    void run(void (TRVX3402FM::*command)(), QObject *sender);

    RVX3402DM *m_dm;
    std::unique_ptr<Ui::TRVX3402FM> m_ui;
    class RightsWatch;
    std::unique_ptr<RightsWatch> m_rightsWatch;
    QString m_lastFolder;  // of the last file chosen in a dialog; empty: none yet
};
