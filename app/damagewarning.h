#pragma once
// The warning after a Load of a savegame that holds what the game itself
// never writes (savegame/check.h): it was loaded as it is, and the box says
// what is wrong with it before the player trusts or saves what it shows.

#include <QCoreApplication>
#include <QString>

#include <string>

namespace savegame {
class Session;
}

namespace app {

class DamageWarning {
    Q_DECLARE_TR_FUNCTIONS(DamageWarning)

public:
    // The box's text for the savegame the session loaded from `path`, with
    // the findings past the first few in `detail`; an empty text when there
    // is nothing to say.
    static QString text(const savegame::Session& session, const std::string& path, QString* detail = nullptr);

    // Shows the warning box if there is something to say.
    static void showAfterLoad(const savegame::Session& session, const std::string& path);
};

} // namespace app
