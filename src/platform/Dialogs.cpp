#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QVariant>

namespace dialogs {
namespace {

struct State {
    Presenter *presenter = nullptr;
    std::function<Answer(const Shown &)> script;
    std::function<std::optional<QString>(const FileRequest &)> fileScript;
    std::function<std::optional<QStringList>(const FileRequest &)> filesScript;
    std::function<std::optional<QString>(const LoginRequest &)> loginScript;
    int recordings = 0;  // live Recording guards
    QList<Shown> shown;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

void setPresenter(Presenter *presenter)
{
    state().presenter = presenter;
}

Presenter *presenter()
{
    return state().presenter;
}

Answer escapeAnswer(Buttons buttons)
{
    // The order decides when several buttons are offered: Yes | No | Cancel gives Cancel, Yes | No
    // gives No.
    if (buttons & Cancel)
        return Cancel;
    if (buttons & No)
        return No;
    return Ok;
}

QString applicationTitle()
{
    // The display name is a property of the GUI application; read by name
    // so that this layer needs no GUI module.
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no property to read; the static applicationName()
    // needs no object, so it serves as the fallback.
    const QString display = app ? app->property("applicationDisplayName").toString() : QString();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

Answer show(Kind kind, const QString &text, Buttons buttons)
{
    State &s = state();
    const Shown box{kind, applicationTitle(), text, buttons};
    if (s.recordings > 0)
        s.shown.append(box);
    if (s.script)
        return s.script(box);
    if (s.presenter)
        return s.presenter->showBox(box);
    return escapeAnswer(buttons);
}

void plain(const QString &text)
{
    show(Kind::Plain, text, Ok);
}

std::optional<QString> chooseFile(const FileRequest &request)
{
    State &s = state();
    if (s.fileScript)
        return s.fileScript(request);
    if (s.presenter)
        return s.presenter->chooseFile(request);
    return std::nullopt;
}

std::optional<QStringList> Presenter::chooseFiles(const FileRequest &request)
{
    const std::optional<QString> one = chooseFile(request);
    return one ? std::optional<QStringList>(QStringList{*one}) : std::nullopt;
}

std::optional<QStringList> chooseFiles(const FileRequest &request)
{
    State &s = state();
    std::optional<QStringList> files;
    if (s.filesScript) {
        files = s.filesScript(request);
    } else if (s.fileScript) {
        if (const std::optional<QString> one = s.fileScript(request))
            files = QStringList{*one};
    } else if (s.presenter) {
        files = s.presenter->chooseFiles(request);
    }
    // An empty list from any source counts as a cancel, so a caller that gets a list may take its
    // first entry.
    if (files && files->isEmpty())
        return std::nullopt;
    return files;
}

std::optional<QString> Presenter::askPassword(const LoginRequest &)
{
    return std::nullopt;
}

std::optional<QString> askPassword(const LoginRequest &request)
{
    State &s = state();
    if (s.loginScript)
        return s.loginScript(request);
    if (s.presenter)
        return s.presenter->askPassword(request);
    return std::nullopt;
}

void setLoginScript(std::function<std::optional<QString>(const LoginRequest &)> script)
{
    state().loginScript = std::move(script);
}

void setScript(std::function<Answer(const Shown &)> script)
{
    state().script = std::move(script);
}

void setFileScript(std::function<std::optional<QString>(const FileRequest &)> script)
{
    state().fileScript = std::move(script);
}

void setFilesScript(std::function<std::optional<QStringList>(const FileRequest &)> script)
{
    state().filesScript = std::move(script);
}

Recording::Recording()
{
    ++state().recordings;
}

Recording::~Recording()
{
    State &s = state();
    if (--s.recordings == 0)
        s.shown.clear();
}

const QList<Shown> &history()
{
    return state().shown;
}

void clearHistory()
{
    state().shown.clear();
}

} // namespace dialogs
