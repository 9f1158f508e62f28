/*
 * Creates a form, sorts the direct children of one panel into label texts and named fields, and
 * copies out what it reads, so the form can be destroyed on return.
 */
#include "EntryFormLayout.h"

#include "controls/widgets/Zt3CodeBox.h"
#include "controls/widgets/Zt3HCtrls.h"
#include "entry/widgets/RVX3401FM.h"

#include <QLabel>

#include <memory>

EntryFormLayout entryFormLayout()
{
    std::unique_ptr<TFORM_RPT> entry(TfmBase::createForm<TFORM_RPT>());
    EntryFormLayout layout;
    // Widgets nested inside a field are not fields themselves.
    for (QWidget *w : entry->panel_rvx3002->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label != entry->ZLabel4)  // never seen, under middle_no
                layout.labels.append(label->text());
            continue;
        }
        // Positions are relative to the panel.
        layout.fields.insert(w->objectName(), w->geometry());
        if (auto *box = qobject_cast<TZCodeBox *>(w)) {
            layout.codeValues.insert(w->objectName(), box->Values());
            layout.codeItems.insert(w->objectName(), box->Items());
        }
    }
    return layout;
}
