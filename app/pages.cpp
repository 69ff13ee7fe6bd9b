#include "app/pages.h"

#include "app/accessiblenames.h"
#include "app/editorsheet.h"
#include "app/helptext.h"
#include "app/pagelayout.h"
#include "app/pictures.h"
#include "app/windowfont.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace app {
namespace {

constexpr int kLabelFontPixels = 16;
constexpr int kSmallestHelpPixels = 9;

QRect rectOf(const Box& box)
{
    return {box.x, box.y, box.width, box.height};
}

// A label's caption: its own, or its statistic's from the statistics' table.
QString captionOf(const char* caption, std::optional<sheet::StatCode> code)
{
    if (caption != nullptr)
        return QString::fromLatin1(caption);
    const std::string_view text = sheet::statDef(code.value()).caption;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* newLabel(const QString& caption, int number, const Box& box, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    label->setFont(windowFont(kLabelFontPixels));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rectOf(box));
    return label;
}

PictureLabel* newPicture(const char* name, const char* path, PictureLabel::Ground ground, const Box& box,
                         QWidget* parent)
{
    auto* label = new PictureLabel(QString::fromLatin1(path), ground, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rectOf(box));
    return label;
}

// The help text's font: the window's, made smaller where the widest line
// that cannot wrap (a rule of equals signs) would be cut at the right edge
// in it. The text was laid out for a font that is narrower than the ones
// that stand in for it. Letters are never drawn closer than their font
// spaces them: with a wide font (DejaVu, where nothing else is installed)
// they would overlap.
void fitHelpFont(QPlainTextEdit& help)
{
    QFont font = help.font();
    const QString widest = helpLines().value(1);
    const int scrollBar = help.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &help);
    // The document's margin on either side and the cursor at the line's end.
    const qreal margins = 2 * help.document()->documentMargin() + help.cursorWidth() + 1;
    const qreal available = help.contentsRect().width() - scrollBar - margins;
    const qreal needed = QFontMetricsF(font).horizontalAdvance(widest);
    if (needed > available && !widest.isEmpty()) {
#ifdef Q_OS_WIN
        // Windows' font engine (GDI) leaves out narrow letters such as "I"
        // and "." where letters are spaced closer; the letters themselves
        // are drawn narrower instead.
        // Stretch goes in whole percent and the engine rounds each letter's
        // width, so the first guess may still be a pixel too wide.
        for (int stretch = static_cast<int>(std::floor(100 * available / needed)); stretch >= 50; --stretch) {
            font.setStretch(stretch);
            if (QFontMetricsF(font).horizontalAdvance(widest) <= available)
                break;
        }
#else
        // A smaller size, no smaller than text stays readable at. Where the
        // rule does not fit even so (DejaVu's signs are wide), the text keeps
        // the window's size and the rule goes on in a second line.
        const int windowPixels = font.pixelSize();
        for (int pixels = windowPixels - 1; pixels >= kSmallestHelpPixels; --pixels) {
            font.setPixelSize(pixels);
            if (QFontMetricsF(font).horizontalAdvance(widest) <= available)
                break;
        }
        if (QFontMetricsF(font).horizontalAdvance(widest) > available) {
            font.setPixelSize(windowPixels);
            help.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
#endif
    }
    help.setFont(font);
}

// Builds the pages in the window's focus order: Qt's focus order is the order
// in which the controls are made, so nothing needs reordering.
class PageBuilder {
    Q_DECLARE_TR_FUNCTIONS(Pages)

public:
    PageBuilder(QTabWidget& tabs, EditorSheet& sheet) : m_tabs(tabs), m_sheet(sheet) {}

    Pages build()
    {
        for (const CharacterPage& page : characterPages())
            buildCharacterPage(page);
        buildCompanionPage();
        buildHelpPage();
        return m_pages;
    }

private:
    // A field or a Rest button with its place in its group's focus order.
    struct Focusable {
        int focus;
        ItemKind kind;
        sheet::StatCode code;
        Box box;
    };

    void buildCharacterPage(const CharacterPage& page);
    void buildCompanionPage();
    void newFocusables(std::vector<Focusable> items, int slot, QWidget* parent);
    // Each label the buddy of its statistic's field in `slot`.
    void tieLabels(const std::vector<std::pair<QLabel*, sheet::StatCode>>& labels, int slot);
    void buildHelpPage();
    NumericEdit* newField(sheet::StatCode code, int slot, const Box& box, QWidget* parent);
    QPushButton* newRestButton(int slot, const Box& box, QWidget* parent);

    QTabWidget& m_tabs;
    EditorSheet& m_sheet;
    Pages m_pages;
};

NumericEdit* PageBuilder::newField(sheet::StatCode code, int slot, const Box& box, QWidget* parent)
{
    const int index = sheet::fieldIndex(code, slot).value();
    const sheet::FieldDef& def = sheet::fieldTable()[static_cast<std::size_t>(index)];
    auto* edit = new NumericEdit(def, parent);
    edit->setGeometry(rectOf(box));
    nameField(*edit, def);
    m_sheet.place(edit);
    return edit;
}

void PageBuilder::newFocusables(std::vector<Focusable> items, int slot, QWidget* parent)
{
    std::ranges::sort(items, {}, &Focusable::focus);
    for (const Focusable& item : items) {
        if (item.kind == ItemKind::Field)
            newField(item.code, slot, item.box, parent);
        else
            newRestButton(slot, item.box, parent);
    }
}

QPushButton* PageBuilder::newRestButton(int slot, const Box& box, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Rest"), parent);
    button->setObjectName(QStringLiteral("Rasten%1").arg(slot));
    button->setGeometry(rectOf(box));
    nameRestButton(*button, slot);
    m_pages.rest[static_cast<std::size_t>(slot - 1)] = button;
    return button;
}

void PageBuilder::buildCharacterPage(const CharacterPage& page)
{
    auto* tab = new QWidget;
    tab->setObjectName(QString::fromLatin1(page.name));
    m_tabs.addTab(tab, QString::fromLatin1(page.caption));
    m_pages.characters[static_cast<std::size_t>(page.slot - 1)] = tab;
    tab->setAccessibleName(characterName(page.slot));

    newPicture(page.portrait, page.picture, PictureLabel::Ground::Kept, {8, 16, 159, 239}, tab)
        ->setAccessibleName(tr("Portrait of the %1").arg(characterName(page.slot)));

    std::size_t label = 0;
    const auto groups = characterGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const LayoutGroup& group = groups[g];
        auto* box = new QGroupBox(tab);
        box->setObjectName(QString::fromLatin1(page.groups[g]));
        if (group.caption != nullptr)
            box->setTitle(QString::fromLatin1(group.caption));
        else
            box->setAccessibleName(tr("%1, purse and provisions").arg(characterName(page.slot)));
        box->setGeometry(rectOf(group.box));

        std::vector<Focusable> focusables;
        std::vector<std::pair<QLabel*, sheet::StatCode>> labels;
        for (const LayoutItem& item : group.items) {
            if (item.kind == ItemKind::Label)
                labels.emplace_back(newLabel(captionOf(item.caption, item.code), page.labels[label++], item.box, box),
                                    item.code.value());
            else
                focusables.push_back({page.slot == 4 ? item.mageFocus : item.focus, item.kind,
                                      item.code.value_or(sheet::StatCode::EP), item.box});
        }
        newFocusables(std::move(focusables), page.slot, box);
        tieLabels(labels, page.slot);
    }
}

void PageBuilder::buildCompanionPage()
{
    m_pages.Andere = new QWidget;
    m_pages.Andere->setObjectName(QStringLiteral("Andere"));
    m_tabs.addTab(m_pages.Andere, QStringLiteral("Others"));
    m_pages.Andere->setAccessibleName(tr("Others"));
    newPicture("Image1", ":/group.png", PictureLabel::Ground::Transparent, {152, 8, 241, 249}, m_pages.Andere)
        ->setAccessibleName(tr("Picture of Hadro and Venka"));

    const auto& boxes = companionBoxes();
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const CompanionBox& companion = boxes[b];
        auto* box = new QGroupBox(QString::fromLatin1(companion.caption), m_pages.Andere);
        box->setObjectName(QString::fromLatin1(companion.name));
        box->setGeometry(rectOf(companion.box));

        std::vector<Focusable> focusables;
        std::vector<std::pair<QLabel*, sheet::StatCode>> labels;
        for (const CompanionItem& item : companionItems()) {
            if (item.kind == ItemKind::Label)
                labels.emplace_back(newLabel(captionOf(item.caption, item.code), item.labels[b], item.box, box),
                                    item.code.value());
            else
                focusables.push_back({item.focus[b], item.kind, item.code.value_or(sheet::StatCode::EP), item.box});
        }
        newFocusables(std::move(focusables), companion.slot, box);
        tieLabels(labels, companion.slot);
    }
}

void PageBuilder::tieLabels(const std::vector<std::pair<QLabel*, sheet::StatCode>>& labels, int slot)
{
    for (const auto& [label, code] : labels)
        tieLabel(*label, *m_sheet.edit(sheet::fieldIndex(code, slot).value()));
}

void PageBuilder::buildHelpPage()
{
    m_pages.Hilfe = new QWidget;
    m_pages.Hilfe->setObjectName(QStringLiteral("Hilfe"));
    m_tabs.addTab(m_pages.Hilfe, QStringLiteral("Help"));
    m_pages.Hilfe->setAccessibleName(tr("Help"));
    m_pages.HilfeText = new QPlainTextEdit(m_pages.Hilfe);
    m_pages.HilfeText->setObjectName(QStringLiteral("HilfeText"));
    m_pages.HilfeText->setAccessibleName(tr("Help and limits"));
    m_pages.HilfeText->setGeometry(8, 8, 425, 249);
    m_pages.HilfeText->setReadOnly(true);
    m_pages.HilfeText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pages.HilfeText->setFocusPolicy(Qt::StrongFocus);
    m_pages.HilfeText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pages.HilfeText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pages.HilfeText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines break between words only, so a rule of equals signs stays one
    // line; the font is made just small enough for it to fit.
    m_pages.HilfeText->setWordWrapMode(QTextOption::WordWrap);
    fitHelpFont(*m_pages.HilfeText);
    m_pages.HilfeText->setTabChangesFocus(true);
    // A savegame dropped on the help text is the window's.
    m_pages.HilfeText->setAcceptDrops(false);
    m_pages.HilfeText->setPlainText(helpLines().join(QLatin1Char('\n')));
}

} // namespace

Pages buildPages(QTabWidget& tabs, EditorSheet& sheet)
{
    return PageBuilder(tabs, sheet).build();
}

} // namespace app
