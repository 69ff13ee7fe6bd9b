// What a newcomer meets first: the programs' --help and --version, which must
// work without a display, and manual pages that say what the programs do
// today, held against their --help and the backups they make.

#include "duskmoor/version.h"
#include "tests/fixtures/skip.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class FrontDoorTest : public QObject {
    Q_OBJECT

private slots:
    void editorAnswersWithoutADisplay_data();
    void editorAnswersWithoutADisplay();
    void manPagesNameEveryCommandOptionAndField();
    void manPagesGiveTheBackupsName();
};

namespace {

struct Run {
    int code = -1;
    QString out;
};

Run run(const QString& program, const QStringList& arguments, bool display = true)
{
    const fixtures::TempDir dir;
    fixtures::Program p{.path = program.toStdString()};
    for (const QString& argument : arguments)
        p.args.push_back(argument.toStdString());
    if (!display) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            p.env.emplace_back(name, std::nullopt);
    }
    p.out = p.err = dir.file("out.txt");
    const fixtures::Ran ran = fixtures::runProgram(p);
    if (!ran.started)
        return {-1, QString::fromStdString(ran.failure)};
    return {ran.code, QString::fromStdString(fixtures::readText(p.out))};
}

QString manPage(const char* program)
{
    QFile file(QStringLiteral(DUSKMOOR_SOURCE_DIR "/docs/man/%1.1.scd").arg(QString::fromLatin1(program)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

#if defined(DUSKMOOR_SCDOC) && defined(DUSKMOOR_GROFF)
// A manual page as man shows it: scdoc's roff set by groff as plain text,
// without bold, italics or hyphenation across lines.
QString renderedManPage(const char* program)
{
    const fixtures::TempDir dir;
    const fixtures::Program scdoc{.path = DUSKMOOR_SCDOC,
                                  .in = std::string(DUSKMOOR_SOURCE_DIR "/docs/man/") + program + ".1.scd",
                                  .out = dir.file("page.1")};
    if (fixtures::runProgram(scdoc).code != 0)
        return {};
    const fixtures::Program groff{.path = DUSKMOOR_GROFF,
                                  .args = {"-man", "-Tutf8", "-P-cbou", "-rHY=0", "-rLL=120n"},
                                  .in = scdoc.out,
                                  .out = dir.file("page.txt")};
    if (fixtures::runProgram(groff).code != 0)
        return {};
    return QString::fromStdString(fixtures::readText(groff.out));
}
#endif

// The words of a help section: the first word of each indented line after
// the heading, up to the next blank line.
QStringList sectionWords(const QString& help, const QString& heading)
{
    QStringList words;
    bool inside = false;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        if (line.startsWith(heading)) {
            inside = true;
            continue;
        }
        if (inside && line.trimmed().isEmpty())
            break;
        if (inside && line.startsWith(QLatin1String("  ")))
            words << line.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return words;
}

// "-h,--help" and "--json" as the man page writes them: *-h*, *--help*, *--json*.
QStringList options(const QString& help)
{
    QStringList names;
    const QRegularExpression option(QStringLiteral("(?:^|[ ,])(--?[a-z][a-z-]*)"));
    for (const QString& word : sectionWords(help, QStringLiteral("Options:"))) {
        for (const QString& part : word.split(QLatin1Char(','))) {
            const auto match = option.match(part);
            if (match.hasMatch())
                names << match.captured(1);
        }
    }
    return names;
}

} // namespace

void FrontDoorTest::editorAnswersWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("says");
    QTest::newRow("--version") << "--version" << QString("duskmoor-editor " DUSKMOOR_VERSION "\n");
    QTest::newRow("-v") << "-v" << QString("duskmoor-editor " DUSKMOOR_VERSION "\n");
    QTest::newRow("--help") << "--help" << QString("[savegame]");
    QTest::newRow("-h") << "-h" << QString("--version");
}

void FrontDoorTest::editorAnswersWithoutADisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, says);
    const Run r = run(QStringLiteral(DUSKMOOR_EDITOR), {option}, false);
    QCOMPARE(r.code, 0);
    if (option.contains("v"))
        QCOMPARE(r.out, says);
    else
        QVERIFY2(r.out.contains(says), qPrintable(r.out));
}

void FrontDoorTest::manPagesNameEveryCommandOptionAndField()
{
    const QString save = manPage("duskmoor-save");
    const QString editor = manPage("duskmoor-editor");
    QVERIFY(!save.isEmpty() && !editor.isEmpty());

    const Run top = run(QStringLiteral(DUSKMOOR_SAVE), {"--help"});
    QCOMPARE(top.code, 0);
    const QStringList commands = sectionWords(top.out, "Subcommands:");
    QVERIFY2(commands.size() >= 4, qPrintable(top.out));
    for (const QString& option : options(top.out))
        QVERIFY2(save.contains("*" + option + "*"), qPrintable("duskmoor-save(1) lacks " + option));
    for (const QString& command : commands) {
        QVERIFY2(save.contains("*duskmoor-save " + command + "*"), qPrintable("no synopsis of " + command));
        // Its entry under COMMANDS: the name in bold at the start of a line.
        QVERIFY2(save.contains("\n*" + command + "*"), qPrintable("no description of " + command));
        const Run help = run(QStringLiteral(DUSKMOOR_SAVE), {command, "--help"});
        QCOMPARE(help.code, 0);
        for (const QString& option : options(help.out))
            QVERIFY2(save.contains("*" + option + "*"), qPrintable("duskmoor-save(1) lacks " + command + " " + option));
    }

    // Every field name edit --help lists, in the man page's table of fields.
    const Run edit = run(QStringLiteral(DUSKMOOR_SAVE), {"edit", "--help"});
    const QRegularExpression name(QStringLiteral("^  ([A-Z]+) +\\d-\\d  ([^,]*),"), QRegularExpression::MultilineOption);
    int names = 0;
    for (auto it = name.globalMatch(edit.out); it.hasNext(); ++names) {
        const auto m = it.next();
        QVERIFY2(save.contains("|  " + m.captured(1) + "\n"), qPrintable("duskmoor-save(1) lacks " + m.captured(1)));
        QVERIFY2(save.contains(m.captured(2).toLower()), qPrintable("duskmoor-save(1) lacks " + m.captured(2)));
    }
    QCOMPARE(names, 17);

    const Run editorHelp = run(QStringLiteral(DUSKMOOR_EDITOR), {"--help"}, false);
    for (const QString& option : options(editorHelp.out))
        QVERIFY2(editor.contains("*" + option + "*"), qPrintable("duskmoor-editor(1) lacks " + option));
}

// The backup an edit makes, matched against the name both pages show once
// rendered: scdoc's markup can eat or keep the wrong underscores, which only
// the page as man shows it tells.
void FrontDoorTest::manPagesGiveTheBackupsName()
{
#if !defined(DUSKMOOR_SCDOC) || !defined(DUSKMOOR_GROFF)
    if (fixtures::requireAll())
        QFAIL("DUSKMOOR_REQUIRE_ALL=1, but scdoc or groff was not found to render the manual pages");
    QSKIP("scdoc or groff was not found to render the manual pages");
#else
    QTemporaryDir dir;
    const QString copy = dir.filePath("SAVE3.sav");
    QVERIFY(QFile::copy(QStringLiteral(DUSKMOOR_SOURCE_DIR "/examples/demo.sav"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(run(QStringLiteral(DUSKMOOR_SAVE), {"edit", copy, "EP1=5"}).code, 0);
    const QStringList made = QDir(dir.path()).entryList({"SAVE3.sav.*"}, QDir::Files);
    QCOMPARE(made.size(), 1);

    for (const char* program : {"duskmoor-save", "duskmoor-editor"}) {
        const QString page = renderedManPage(program);
        QVERIFY2(!page.isEmpty(), program);
        // The entry under FILES, alone on its line: FILE.YYYYMMDDTHHMMSSZ-MARK-N.bak,
        // each placeholder letter a digit, MARK eight hex digits and the rest as written.
        const QRegularExpression pattern(QStringLiteral("^ +(FILE\\.\\S+\\.bak)$"),
                                         QRegularExpression::MultilineOption);
        const auto match = pattern.match(page);
        QVERIFY2(match.hasMatch(), qPrintable(QString(program) + " shows no FILE...bak:\n" + page));
        QString regex = QRegularExpression::escape(match.captured(1));
        regex.replace("FILE", "SAVE3\\.sav").replace("MARK", "[0-9a-f]{8}");
        regex.replace("YYYY", "\\d{4}").replace("MM", "\\d{2}").replace("DD", "\\d{2}");
        regex.replace("HH", "\\d{2}").replace("SS", "\\d{2}").replace("N", "\\d+");
        QVERIFY2(QRegularExpression("^" + regex + "$").match(made.front()).hasMatch(),
                 qPrintable(QString(program) + ": " + match.captured(1) + " does not describe " + made.front()));
    }
#endif
}

QTEST_GUILESS_MAIN(FrontDoorTest)
#include "tst_frontdoor.moc"
