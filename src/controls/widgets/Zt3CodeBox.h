// The code box: an edit part for a code and beside it a list part with the
// descriptive texts of all codes, kept in step. Leaving the edit part with
// a typed code that is not in the list is refused with a message, whatever
// moves the focus to another control of the form (the user, or a command
// while a message box had the activation); a click on a button that takes
// no focus leaves nothing. The lists are fixed (Items/Values) or filled
// once from a code table. GUI thread only.
#pragma once

#include "controls/Zt3Codes.h"
#include "controls/widgets/Zt3Ctrls.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "platform/Component.h"

#include <QFrame>
#include <QStringList>

#include <memory>

class TZCodeBox : public QFrame, public Component {
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE setStyleLink)
    Q_PROPERTY(StyleTypes::TControlType ControlType READ ControlType WRITE setControlType)
    Q_PROPERTY(QChar AddChar READ AddChar WRITE setAddChar)
    Q_PROPERTY(TZCustomEdit::TEditCharCase CharCase READ CharCase WRITE setCharCase)
    Q_PROPERTY(quint32 Color READ Color WRITE setColor)
    Q_PROPERTY(int EditWidth READ EditWidth WRITE setEditWidth)
    Q_PROPERTY(bool EditVisible READ EditVisible WRITE setEditVisible)
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE setAutoSkip)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(QStringList Values READ Values WRITE setValues)
    Q_PROPERTY(QString Classify READ Classify WRITE setClassify)
    Q_PROPERTY(TZCustomCode *Code READ Code WRITE setCode)
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)
    Q_PROPERTY(quint32 ComboBoxColor READ ComboBoxColor WRITE setComboBoxColor)
public:
    // A box placed by a form definition (owner set later with setOwner).
    explicit TZCodeBox(QWidget *parent = nullptr);
    TZCodeBox(Component *owner, QWidget *parent);
    ~TZCodeBox() override;

    TZEdit *EditPart() const { return m_edit; }
    TZComboBox *ListPart() const { return m_list; }

    TStyleLink *StyleLink() const { return m_styleLink.get(); }
    // Copies the settings into the box's link and the edit part's link.
    void setStyleLink(TStyleLink *link);
    // The role of the box's link and the edit part's, as a form designer sets it.
    TControlType ControlType() const { return m_styleLink->ControlType(); }
    void setControlType(TControlType type)
    {
        m_styleLink->setControlType(type);
        m_edit->StyleLink()->setControlType(type);
    }

    QChar AddChar() const { return m_edit->AddChar(); }
    void setAddChar(QChar c) { m_edit->setAddChar(c); }
    TZCustomEdit::TEditCharCase CharCase() const { return m_edit->CharCase(); }
    void setCharCase(TZCustomEdit::TEditCharCase c) { m_edit->setCharCase(c); }
    // The edit part's colour.
    TColor Color() const { return m_edit->Color(); }
    void setColor(TColor color) { m_edit->setColor(color); }
    int EditWidth() const { return m_editWidth; }
    void setEditWidth(int width);
    bool EditVisible() const { return m_editVisible; }
    // Hiding the edit part gives the list part the whole width and the tab stop.
    void setEditVisible(bool visible);
    bool AutoSkip() const { return m_edit->AutoSkip(); }
    void setAutoSkip(bool on) { m_edit->setAutoSkip(on); }
    int MaxLength() const { return m_edit->MaxLength(); }
    void setMaxLength(int length) { m_edit->setMaxLength(length); }
    bool ReadOnly() const { return m_edit->isReadOnly(); }
    void setReadOnly(bool on);
    QStringList Items() const;
    void setItems(const QStringList &items);
    QStringList Values() const;
    void setValues(const QStringList &values);
    QString Classify() const { return m_classify; }
    void setClassify(const QString &name) { m_classify = name; }
    TZCustomCode *Code() const { return m_code; }
    void setCode(TZCustomCode *code);
    bool TabStop() const;
    void setTabStop(bool on);
    TColor ComboBoxColor() const { return m_list->Color(); }
    void setComboBoxColor(TColor color) { m_list->setColor(color); }

    // The code shown in the edit part; setting it selects the matching entry.
    QString Text() const { return m_edit->text(); }
    void setText(const QString &text);
    // The selected entry, -1 for none; setting it puts that entry's code in the edit part.
    int ItemIndex() const { return m_list->currentIndex(); }
    void setItemIndex(int index);

    bool ItemsLoaded() const { return m_itemsLoaded; }
    void SetItemsLoaded(bool loaded);
    void ArrangeParts();

    TNotifyEvent OnChange;    // sender: the edit part
    TNotifyEvent OnDropDown;  // sender: the box
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    QSize sizeHint() const override;

protected:
    void Loaded() override;
    void Notification(Component *component, Operation operation) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init();
    void SyncItemIndex();
    void EditChange();
    void ListChange();
    void ListDropDown();
    void EditExit();
    void checkFocusLeft();
    void focusMoved(QWidget *old, QWidget *now);
    void leaveMissed();

    TZComboBox *m_list = nullptr;
    TZEdit *m_edit = nullptr;
    int m_editWidth = 40;
    bool m_editVisible = true;
    bool m_arranging = false;
    QString m_classify;
    TZCustomCode *m_code = nullptr;
    bool m_itemsLoaded = false;
    bool m_focusInside = false;
    // The window lost the activation while the edit part had the focus;
    // the edit part has not been left since.
    bool m_leaveMissed = false;
    std::unique_ptr<TStyleLink> m_styleLink;
};
