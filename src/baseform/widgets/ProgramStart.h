// The start-up every program of the family runs: the application object
// (Qt's global thread pool held to one thread, for the paint engine's
// fills) with Qt's own texts in Traditional Chinese, the modules' initialisation
// (the launcher's window messages, the default input method, the Ming face
// for the forms' Windows faces, unhinted text), then the program's forms,
// the main window shown, the event loop until it closes, and the forms'
// destruction in reverse order of creation (end entries, shared blocks).
// With RVX_EXIT_AFTER_SHOW set, the main window reports its first paint and
// closes (ShowProbe.h). GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

// What a program creates at start-up, kept until the event loop has ended
// and then released last first: each object kept, each step added, in
// reverse order of keeping.
class ProgramForms {
public:
    ProgramForms() = default;
    ProgramForms(const ProgramForms &) = delete;
    ProgramForms &operator=(const ProgramForms &) = delete;
    ~ProgramForms();

    // Takes the object; returns it for the program to use.
    template<class T>
    T *keep(std::unique_ptr<T> object)
    {
        T *kept = object.get();
        m_release.push_back([object = std::shared_ptr<T>(std::move(object))]() mutable { object.reset(); });
        return kept;
    }
    template<class T>
    T *keep(T *object)
    {
        return keep(std::unique_ptr<T>(object));
    }
    // A step that runs at its place among the releases (for example: a form
    // lets go of an object kept after it, before that object goes).
    void onRelease(std::function<void()> step);

private:
    std::vector<std::function<void()>> m_release;
};

// Creates the program's forms into `forms` and returns the main window. An
// exception it raises ends the start-up.
using CreateProgramForms = std::function<QWidget *(ProgramForms &forms)>;

// Runs the program; returns its exit code. A failure to create the forms
// is shown the platform's standard way (an error box), then the forms made
// so far are released and the exit code is 1; EAbort (the user ended the
// start, as by cancelling a login) releases them with exit code 0.
int RunProgram(int &argc, char **argv, const CreateProgramForms &createForms);
