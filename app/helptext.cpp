/*
 * Builds the help text as a fixed list in which each entry is one line and an empty string is a
 * blank line. Nothing in it is translated or computed from the editor's own limits, so a limit
 * that changes elsewhere has to be changed in this text by hand.
 */
#include "app/helptext.h"

namespace app {

QStringList helpLines()
{
    // The fill constructor repeats the character, giving one line of 67 equals signs that is
    // reused wherever the text needs a divider.
    const QString rule(67, QLatin1Char('='));
    // The order here is the order of the lines. The title is set in by 42 blanks, so with its 34
    // characters it ends at column 76, past the 67 of the dividers.
    return {
        QString(42, QLatin1Char(' ')) + QStringLiteral("Duskmoor - Character Editor V 1.62"),
        rule,
        QString(),
        QStringLiteral("Homepage: https://duskmoor-editor.example.org/"),
        QStringLiteral("Contact: editor@duskmoor-editor.example.org"),
        QString(),
        rule,
        QStringLiteral("I TAKE NO RESPONSIBILITY WHATSOEVER FOR DATA LOSS."),
        rule,
        QString(),
        QStringLiteral("Put the editor in any directory. DON'T EDIT CHARACTERS WHICH ARE NOT IN"),
        QStringLiteral("YOUR PARTY!"),
        QString(),
        QStringLiteral("LIMITS:"),
        QStringLiteral("EP: 999"),
        QStringLiteral("GC: 999"),
        QStringLiteral("FO: 20"),
        QStringLiteral("DR: 20"),
        QStringLiteral("Days: 21 (Use the 'Rest'-Button to have the char rested for so many days)"),
        QStringLiteral("CO & MP: 9999"),
        QStringLiteral("Physical & Mental Attributes: 23"),
        QStringLiteral("AT & PA: 20 (It's multiplied by 5 in the game)"),
        QString(),
        QStringLiteral("Have fun!!"),
        QString(),
        QString(),
        QString(19, QLatin1Char(' ')),
        rule,
        QStringLiteral("EP - Experience Points  "),
        QStringLiteral("GC - Gold Coins"),
        QStringLiteral("FO - Amount of Food"),
        QStringLiteral("DR - Number of Drinks"),
        QStringLiteral("DE - Dexterity"),
        QStringLiteral("ST - Strength"),
        QStringLiteral("PR - Physical Resistance"),
        QStringLiteral("CO - Constitution"),
        QStringLiteral("IN - Intelligence"),
        QStringLiteral("CH- Charisma"),
        QStringLiteral("WI - Wisdom"),
        QStringLiteral("MP - Mental Power"),
        QStringLiteral("AT - Attack"),
        QStringLiteral("PA - Parry"),
        rule,
        QString(),
    };
}

} // namespace app
