// Every modal window of the program goes through this interface: the program shows Qt's, tests
// script their own.
#pragma once

#include <QString>

namespace quelvar {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain message box: no icon, one OK button, the program's title as caption.
    virtual void message(const QString& text) = 0;
    // Error box: error icon, one OK button.
    virtual void error(const QString& caption, const QString& text) = 0;
};

// The title of every message box: the executable's file name without its extension.
QString programTitle();

// Message boxes owned by the active window, which blocks it and gets its focus back afterwards.
class QtDialogs final : public Dialogs {
public:
    void message(const QString& text) override;
    void error(const QString& caption, const QString& text) override;
};

} // namespace quelvar
