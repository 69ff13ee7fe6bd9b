// What a screen reader is told of the window, read through Qt's accessibility
// interfaces as an assistive technology reads them: every field named for
// whose it is and what it holds, its limits as its description, its label tied
// to it; the Rest buttons, the pictures, the pages and the bar named.

#include "app/accessiblenames.h"
#include "sheet/fieldtable.h"
#include "tests/app/uitest.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fieldsSayWhoseAndWhat_data();
    void fieldsSayWhoseAndWhat();
    void everyFieldNamedOnceWithItsLabelTied();
    void buttonsPicturesPagesAndBarNamed();
    void noNoiseOnTabLoadAndSave();

private:
    std::unique_ptr<fixtures::TempDir> m_noPrefix;
};

namespace {


QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject* object)
{
    QAccessibleInterface* iface = accessible(object);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

// The labels an assistive technology finds for the widget.
QList<QObject*> labelsOf(QObject* object)
{
    QList<QObject*> labels;
    for (const auto& [other, relation] : accessible(object)->relations(QAccessible::Label))
        labels << other->object();
    return labels;
}

} // namespace

void AccessibilityTest::initTestCase()
{
    m_noPrefix = std::make_unique<fixtures::TempDir>();
    QLocale::setDefault(QLocale::c());
}

void AccessibilityTest::init()
{
    qputenv("WINEPREFIX", QByteArray::fromStdString(m_noPrefix->path()));
}

void AccessibilityTest::cleanup()
{
    uitest::resetBetweenTests();
}

void AccessibilityTest::fieldsSayWhoseAndWhat_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("label");

    QTest::newRow("ST2") << "ST2" << "Thief, Strength" << "1 to 23, never below the Strength in the savegame"
                         << "ST:";
    QTest::newRow("GM1") << "GM1" << "Fighter, Gold coins" << "0 to 999" << "GC:";
    QTest::newRow("ES3") << "ES3" << "Monk, Food" << "0 to 20" << "FO:";
    QTest::newRow("TR4") << "TR4" << "Mage, Drinks" << "0 to 20" << "DR:";
    QTest::newRow("WI2") << "WI2" << "Thief, Physical resistance" << "1 to 23" << "PR:";
    QTest::newRow("WE2") << "WE2" << "Thief, Wisdom" << "1 to 23" << "WI:";
    QTest::newRow("KG1") << "KG1" << "Fighter, Maximum constitution" << "0 to 9999" << "/";
    QTest::newRow("WA1") << "WA1" << "Fighter, Mental power" << "Always 0: the Fighter has no mental power"
                         << "MP:";
    QTest::newRow("AT3") << "AT3" << "Monk, Attack" << "1 to 20, times 5 in the game" << "AT:";
    QTest::newRow("TA5") << "TA5" << "Hadro, Days to rest" << "1 to 21, used by Rest, not kept in the savegame"
                         << "Days: ";
    QTest::newRow("KA6") << "KA6" << "Venka, Constitution" << "0 to 9999" << "CO:";
}

void AccessibilityTest::fieldsSayWhoseAndWhat()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, label);

    uitest::Window w;
    QWidget* edit = w.field(field);
    QVERIFY(edit != nullptr);
    QAccessibleInterface* iface = accessible(edit);
    QVERIFY(iface != nullptr);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);

    // The label beside it is tied to it, and both show what it holds.
    const QList<QObject*> labels = labelsOf(edit);
    QVERIFY2(!labels.isEmpty(), "no label tied to the field");
    auto* tied = qobject_cast<QLabel*>(labels.first());
    QVERIFY(tied != nullptr);
    QCOMPARE(tied->text(), label);
    QVERIFY2(edit->toolTip().contains(description), qPrintable(edit->toolTip()));
    QCOMPARE(tied->toolTip(), edit->toolTip());
}

void AccessibilityTest::everyFieldNamedOnceWithItsLabelTied()
{
    uitest::Window w;
    QSet<QString> names;
    for (const sheet::FieldDef& def : sheet::fieldTable()) {
        const QString field = QString::fromLatin1(def.name.data(), static_cast<qsizetype>(def.name.size()));
        QWidget* edit = w.field(field);
        QVERIFY2(edit != nullptr, qPrintable(field));
        const QString name = nameOf(edit);
        QVERIFY2(!names.contains(name), qPrintable(field + ": a second field is called " + name));
        names.insert(name);
        QVERIFY2(!accessible(edit)->text(QAccessible::Description).isEmpty(), qPrintable(field));
        QVERIFY2(!labelsOf(edit).isEmpty(), qPrintable(field + " has no label"));
        QVERIFY2(!edit->toolTip().isEmpty(), qPrintable(field));
    }
    // Every label of the pages stands beside a field and says so.
    for (QLabel* label : w.editor().findChildren<QLabel*>(QRegularExpression("^Label\\d+$")))
        QVERIFY2(label->buddy() != nullptr && !label->toolTip().isEmpty(), qPrintable(label->objectName()));
}

void AccessibilityTest::buttonsPicturesPagesAndBarNamed()
{
    uitest::Window w;
    const QList<std::pair<QString, QString>> named{
        {"Rasten1", "Rest the Fighter"},
        {"Rasten2", "Rest the Thief"},
        {"Rasten3", "Rest the Monk"},
        {"Rasten4", "Rest the Mage"},
        {"Rasten5", "Rest Hadro"},
        {"Rasten6", "Rest Venka"},
        {"Laden", "Load"},
        {"Speichern", "Save"},
        {"Fortschritt", "Progress of Load and Save"},
        {"PicA", "Portrait of the Fighter"},
        {"PicD", "Portrait of the Thief"},
        {"PicM", "Portrait of the Monk"},
        {"PicZ", "Portrait of the Mage"},
        {"Image1", "Picture of Hadro and Venka"},
        {"Abenteurer", "Fighter"},
        {"Dieb", "Thief"},
        {"Moench", "Monk"},
        {"Zauberkundige", "Mage"},
        {"Andere", "Others"},
        {"Hilfe", "Help"},
    };
    for (const auto& [object, name] : named) {
        QWidget* widget = w.find<QWidget>(object);
        QVERIFY2(widget != nullptr, qPrintable(object));
        QCOMPARE(nameOf(widget), name);
    }
    for (int slot = 1; slot <= 6; ++slot) {
        auto* rest = w.find<QWidget>(QStringLiteral("Rasten%1").arg(slot));
        QVERIFY2(accessible(rest)->text(QAccessible::Description).contains("to the maximum"),
                 qPrintable(rest->objectName()));
        QCOMPARE(rest->toolTip(), accessible(rest)->text(QAccessible::Description));
    }
}

void AccessibilityTest::noNoiseOnTabLoadAndSave()
{
    fixtures::TempDir dir;
    uitest::Window w;
    auto* bar = w.find<QProgressBar>("Fortschritt");
    // The events as the widgets raise them, each judged as the window's
    // handler judges it before a screen reader hears it.
    struct Heard {
        QObject* object;
        bool told;
        int value = 0;
        bool focused = false;
        bool selected = false;
    };
    QList<Heard> heard;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        QAccessibleValueChangeEvent event(bar, value);
        heard.append({bar, !app::isAccessibilityNoise(event), value});
    });
    for (const char* name : {"EP1", "GM1", "ES1"}) {
        QLineEdit* edit = w.field(name);
        QObject::connect(edit, &QLineEdit::selectionChanged, edit, [&, edit] {
            QAccessibleTextSelectionEvent event(edit, edit->selectionStart(), edit->selectionEnd());
            heard.append({edit, !app::isAccessibilityNoise(event), 0, edit->hasFocus(), edit->hasSelectedText()});
        });
    }
    w.load(uitest::writeSavegame(dir, fixtures::SavegameBuilder()));
    w.showPage("Fighter");
    w.click(w.field("EP1"));
    w.pressTab();
    w.typeInto("ES1", "5");
    w.pressTab();
    w.clickSave();

    // The bar runs its steps, but tells none: a screen reader would ask its
    // value only once the bar is back at its start ("0 percent").
    int steps = 0;
    for (const Heard& event : heard) {
        if (event.object != bar)
            continue;
        QVERIFY(!event.told);
        ++steps;
    }
    QVERIFY(steps >= 24);
    // A field left by Tab says nothing of its selection going ("Text
    // unselected"); the field entered still says its text is selected.
    int entered = 0;
    int left = 0;
    for (const Heard& event : heard) {
        if (event.object == bar)
            continue;
        QCOMPARE(event.told, event.focused || event.selected);
        ++(event.told ? entered : left);
    }
    QVERIFY(entered >= 3);
    QVERIFY(left >= 2);
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
