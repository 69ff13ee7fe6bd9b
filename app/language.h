#pragma once
// The window's language: the core's messages (base/messages.h), Qt's own
// texts (buttons, the file dialog) from Qt's catalogue, and the window's own
// from app/i18n/*.ts, all in one language.

#include "base/messages.h"

namespace app {

// Installs `language` for the core and the window; call once the
// application object exists. German needs the window's catalogue, built
// into the program, and Qt's qtbase_de.qm from the translations folder
// beside the program, else from Qt's own.
void useLanguage(base::Language language);

} // namespace app
