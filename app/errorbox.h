#pragma once
// The one place where the handlers' errors meet the user. Qt must not see an
// exception unwind through its event loop, so every entry from Qt into the
// editor's code runs inside guarded(), which shows what was thrown in the
// error box and returns to the event loop with everything as the handler left
// it.

#include <QString>

class QWidget;

namespace app {

// The message as the box shows it: a full stop is appended unless the last
// character is a full stop or has a lower character code (a blank, "!", ")").
QString withFullStop(const QString& message);

// The application's title from the executable's path: its file name without
// the folder and without everything from the first full stop on, with all
// letters but the first in lower case (the first stays as it is).
QString titleFromExecutable(const QString& executablePath);

// The title of this run, which the error box bears as its caption.
QString applicationTitle();

// The modal error box: message, caption, error icon, one OK button. A detail
// (what failed and where) goes in the box's details area, behind its own
// button, and leaves the message as it is.
void showErrorBox(const QString& message, const QString& detail = {});

// The same box with the warning icon: something went wrong after the work
// was done, and the work stands.
void showWarningBox(const QString& message, const QString& detail = {});

// Shows the exception being handled in the error box, with the detail of a
// savegame format error; only inside a catch.
void reportCurrentException() noexcept;

template <typename Handler>
void guarded(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        reportCurrentException();
    }
}

} // namespace app
