#include "tests/app/uitest.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace uitest {

void whenModal(const char* className, std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, className, action] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal->inherits(className) && modal->isVisible();
        if (found || clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
        }
        if (found)
            action(modal);
    });
    timer->start(10);
}

std::shared_ptr<BoxSeen> expectErrorBox()
{
    auto seen = std::make_shared<BoxSeen>();
    whenModal("QMessageBox", [seen](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        seen->shown = true;
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = static_cast<int>(box->buttons().size());
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
    });
    return seen;
}

std::shared_ptr<DialogSeen> answerOpenDialog(const QString& path)
{
    auto seen = std::make_shared<DialogSeen>();
    whenModal("QFileDialog", [seen, path](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        seen->shown = true;
        seen->title = dialog->windowTitle();
        seen->nameFilters = dialog->nameFilters();
        seen->directory = dialog->directory().absolutePath();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (path.isEmpty()) {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    return seen;
}

Window::Window() : m_editor(std::make_unique<app::TEditor>(m_globals))
{
    m_editor->show();
    if (!activate())
        qWarning("the editor window did not become active");
}

bool Window::activate()
{
    // Activation arrives through the event queue, behind whatever the closed
    // dialog left there; it counts once it has stayed through a round.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() == m_editor.get()) {
            QTest::qWait(5);
            if (QApplication::activeWindow() == m_editor.get())
                return true;
        }
        m_editor->activateWindow();
        (void)QTest::qWaitForWindowActive(m_editor.get(), 100);
    }
    return false;
}

Window::~Window() = default;

std::shared_ptr<DialogSeen> Window::load(const QString& path)
{
    auto seen = answerOpenDialog(path);
    click(find<QPushButton>(QStringLiteral("Laden")));
    activate();
    return seen;
}

void Window::clickSave()
{
    click(find<QPushButton>(QStringLiteral("Speichern")));
}

void Window::showPage(const QString& caption)
{
    QTabBar* bar = find<QTabWidget>(QStringLiteral("Seiten"))->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return;
        }
    }
    qWarning("no page %s", qPrintable(caption));
}

QString Window::currentPage() const
{
    return find<QTabWidget>(QStringLiteral("Seiten"))->currentWidget()->objectName();
}

void Window::click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void Window::typeInto(const QString& fieldName, const QString& keys)
{
    app::NumericEdit* edit = field(fieldName);
    click(edit);
    QTest::keyClicks(edit, keys);
}

void Window::pressTab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

QString Window::focusName() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return {};
    // The page control takes the focus through its tab bar.
    if (qobject_cast<QTabBar*>(focus) != nullptr && focus->parentWidget() != nullptr)
        return focus->parentWidget()->objectName();
    return focus->objectName();
}

QString writeSavegame(const fixtures::TempDir& dir, const fixtures::SavegameBuilder& builder, const std::string& name)
{
    const std::string path = dir.file(name);
    builder.write(path);
    return QString::fromStdString(path);
}

} // namespace uitest
