/*
 * Answers the register window's questions from an EntryModel built afresh for each call, so
 * nothing carries over between calls. Colours and code lists come from the untouched model, and
 * saveFault first fills it through regfile::toForm.
 */
#include "register/widgets/EntryRules.h"

#include "entry/EntryModel.h"
#include "entry/Validation.h"

namespace entryrules {

TColor fieldColour(const QString &field)
{
    const EntryModel form;
    const HeaderField *f = form.field(field);
    // A name the model does not know gets the plain window colour.
    return f ? f->colour() : clWindow;
}

CodeLists codeLists(const QString &field)
{
    const EntryModel form;
    const CodeBoxField *box = form.codeBox(field);
    return box ? CodeLists{box->Values(), box->Items()} : CodeLists{};
}

std::optional<Fault> saveFault(const ApplicationData &application)
{
    EntryModel form;
    regfile::toForm(application, form);
    if (const auto fault = validation::check(form))
        return Fault{fault->message, fault->fieldName};
    return std::nullopt;
}

} // namespace entryrules
