// duskmoor-drawn-text OUT_DIR SAVEGAME: draws every page of the window with
// SAVEGAME loaded, and an error box, as the platform draws them, and writes
// for each a sheet: the texts cut out of the picture, enlarged
// (OUT_DIR/NAME-N.png), and what each shows (line N of OUT_DIR/NAME.txt).
// drawn-text.py reads the cuts back with OCR and compares.
// The tabs have the keyboard's focus, as after Tab. It also fails where the
// error box's font is not the window's.

#include "app/errorbox.h"
#include "app/framestyle.h"
#include "app/teditor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// Enlarged, so that OCR reads the letters as it reads print, at several
// sizes and once in black and white, of which one read whole is enough: OCR
// now and then misses a mark in one of them, while a letter left out is
// missing in all. Smoothly, so that a letter's shape is kept and no new one
// appears.
constexpr int kScales[] = {2, 3, 4};
constexpr int kGap = 48;

struct Cut {
    QImage image;
    QString text;
};

// Black wherever something is drawn on the ground, white elsewhere: a faint
// full stop, smoothed to a light grey pixel, is then as dark as the letters.
QImage inked(const QImage& cut)
{
    QImage image = cut.convertToFormat(QImage::Format_RGB32);
    const int ground = qGray(image.pixel(0, 0));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = ground - qGray(line[x]) > 24 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}

class Sheet {
public:
    void add(const QPixmap& picture, const QRect& area, const QString& text)
    {
        if (text.trimmed().isEmpty() || area.isEmpty())
            return;
        m_cuts.push_back({picture.toImage().copy(area), text.simplified()});
    }

    // Each cut enlarged in several ways, with room around it, NAME-N-WAY.png,
    // and its text as line N of NAME.txt.
    bool write(const QString& directory, const QString& name) const
    {
        QString texts;
        for (std::size_t i = 0; i < m_cuts.size(); ++i) {
            const Cut& cut = m_cuts[i];
            std::vector<QImage> variants;
            for (const int scale : kScales)
                variants.push_back(
                    cut.image.scaled(cut.image.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            variants.push_back(inked(cut.image).scaled(cut.image.size() * kScales[std::size(kScales) - 1]));
            for (std::size_t v = 0; v < variants.size(); ++v) {
                const QImage& image = variants[v];
                QImage framed(image.size() + QSize(2 * kGap, 2 * kGap), QImage::Format_RGB32);
                // On the cut's own ground, so that no edge runs beside its letters.
                framed.fill(image.pixel(0, 0));
                QPainter painter(&framed);
                painter.drawImage(kGap, kGap, image);
                painter.end();
                if (!framed.save(QStringLiteral("%1/%2-%3-%4.png").arg(directory, name).arg(i).arg(v)))
                    return false;
            }
            texts += cut.text + QLatin1Char('\n');
        }
        QFile file(directory + QLatin1Char('/') + name + QStringLiteral(".txt"));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && file.write(texts.toUtf8()) == texts.toUtf8().size();
    }

private:
    std::vector<Cut> m_cuts;
};

// Where a tab's label is drawn: in the middle of the tab, with a pixel to
// spare on each side.
QRect labelArea(const QTabBar& tabs, int index)
{
    const QFontMetrics metrics = tabs.fontMetrics();
    QRect label(0, 0, metrics.horizontalAdvance(tabs.tabText(index)) + 4, metrics.height() + 2);
    label.moveCenter(tabs.tabRect(index).center());
    return label;
}

// A widget's place in the window's picture.
QRect areaIn(const QWidget& window, const QWidget& widget, const QRect& rect)
{
    return QRect(widget.mapTo(&window, rect.topLeft()), rect.size());
}

// The texts of the page shown: the tab bar, then every label, button and
// group box caption on it. The fields' numbers are left out: OCR misreads
// lone short numbers, and their digits, in the same font and height, are
// read in the help text and the error box.
void addPage(Sheet& sheet, QWidget& window, const QTabWidget& pages)
{
    const QPixmap picture = window.grab();
    const QTabBar& tabs = *pages.tabBar();
    // Each tab's label: what is drawn around it (the chosen tab's border, its
    // focus frame) is left out, what is drawn over it is not.
    for (int i = 0; i < tabs.count(); ++i)
        sheet.add(picture, areaIn(window, tabs, labelArea(tabs, i)), tabs.tabText(i));
    const QWidget& page = *pages.currentWidget();
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&page) && label->pixmap().isNull())
            sheet.add(picture, areaIn(window, *label, label->contentsRect()), label->text());
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&window) && (button->parentWidget() == &window || page.isAncestorOf(button)))
            sheet.add(picture, areaIn(window, *button, button->rect().adjusted(3, 3, -3, -3)), button->text());
    }
    for (const QGroupBox* box : page.findChildren<QGroupBox*>()) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.textAlignment = box->alignment();
        QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // Wide enough for a caption the style moves to the right.
        label.setRight(label.left() + box->fontMetrics().horizontalAdvance(box->title()) + 8);
        sheet.add(picture, areaIn(window, *box, label), box->title());
    }
}

// The help text, a screenful at a time: every line that is shown whole, as
// the text edit breaks it.
void addHelp(Sheet& sheet, QPlainTextEdit& help)
{
    QScrollBar& bar = *help.verticalScrollBar();
    QWidget& view = *help.viewport();
    for (int value = bar.minimum();; value += std::max(1, bar.pageStep() - 1)) {
        bar.setValue(std::min(value, bar.maximum()));
        const QPixmap picture = view.grab();
        for (QTextBlock block = help.document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout& layout = *block.layout();
            const QRect top = help.cursorRect(QTextCursor(block));
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                QRect area = line.rect().toAlignedRect();
                area.moveTop(area.top() + top.top() - static_cast<int>(layout.lineAt(0).y()));
                if (area.top() < 0 || area.bottom() >= view.height())
                    continue;
                area.setLeft(0);
                area.setRight(view.width() - 1);
                sheet.add(picture, area, block.text().mid(line.textStart(), line.textLength()));
            }
        }
        if (value >= bar.maximum())
            break;
    }
}

int fail(const char* message)
{
    std::fprintf(stderr, "duskmoor-drawn-text: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return fail("usage: duskmoor-drawn-text OUT_DIR SAVEGAME");
    const QString out = arguments.at(1);
    if (!QDir().mkpath(out))
        return fail("cannot make the output folder");
    // What the editor keeps between runs goes to a folder of this run's own:
    // Qt's test mode does not move QSettings' files on Windows, where the
    // window tests running beside this program would read it.
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir settings;
    if (!settings.isValid())
        return fail("cannot make a folder for the settings");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    app::useFrameStyle();
    app::TEditor editor;
    editor.show();
    editor.openAtStart(arguments.at(2));
    auto* pages = editor.findChild<QTabWidget*>(QStringLiteral("Seiten"));
    auto* help = editor.findChild<QPlainTextEdit*>(QStringLiteral("HilfeText"));
    if (pages == nullptr || help == nullptr)
        return fail("the window has no pages or no help text");

    // The tabs as a keyboard user meets them: the chosen one has the focus,
    // and its focus frame is drawn.
    QElapsedTimer clock;
    clock.start();
    while (QApplication::activeWindow() != &editor && clock.elapsed() < 60000) {
        editor.activateWindow();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    if (QApplication::activeWindow() != &editor)
        return fail("the window did not become active");

    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QTabBar& tabs = *pages->tabBar();
        // The chosen tab's label drawn without the focus and with it: the
        // focus frame goes around the letters, so they are alike.
        tabs.clearFocus();
        QCoreApplication::processEvents();
        const QImage unfocused = tabs.grab().toImage();
        tabs.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        if (!tabs.hasFocus())
            return fail("the tabs did not take the focus");
        const QRect label = labelArea(tabs, i);
        if (tabs.grab().toImage().copy(label) != unfocused.copy(label))
            return fail(qPrintable(QStringLiteral("the focus frame is drawn over the label %1").arg(tabs.tabText(i))));
        Sheet sheet;
        addPage(sheet, editor, *pages);
        if (pages->currentWidget()->isAncestorOf(help))
            addHelp(sheet, *help);
        if (!sheet.write(out, QStringLiteral("page%1").arg(i)))
            return fail("cannot write a page's sheet");
    }

    // The error box, with narrow letters and full stops in its message.
    bool written = false;
    QString fontFault;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        watch.stop();
        const QString boxFamily = QFontInfo(box->font()).family();
        const QString windowFamily = QFontInfo(editor.font()).family();
        if (boxFamily != windowFamily)
            fontFault = QStringLiteral("the error box draws in %1, the window in %2").arg(boxFamily, windowFamily);
        const QPixmap picture = box->grab();
        Sheet sheet;
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->isVisibleTo(box) && label->pixmap().isNull())
                sheet.add(picture, areaIn(*box, *label, label->contentsRect()), label->text());
        }
        for (const QPushButton* button : box->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(box))
                sheet.add(picture, areaIn(*box, *button, button->rect().adjusted(3, 3, -3, -3)), button->text());
        }
        written = sheet.write(out, QStringLiteral("errorbox"));
        box->done(QMessageBox::Ok);
    });
    watch.start(50);
    app::showErrorBox(QStringLiteral("INVALID FILE: IT IS NOT A SAVEGAME. Is it intact?"));
    if (!fontFault.isEmpty())
        return fail(qPrintable(fontFault));
    if (!written)
        return fail("cannot write the error box's sheet");
    return 0;
}
