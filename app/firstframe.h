#pragma once
// For measuring start-up: with DUSKMOOR_QUIT_AFTER_FIRST_FRAME set in the
// environment, the program quits once its window has painted its first frame.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace app {

class QuitAfterFirstFrame final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued, so that the frame is finished and flushed first.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

inline void quitAfterFirstFrameIfAsked(QWidget& window)
{
    if (qEnvironmentVariableIsSet("DUSKMOOR_QUIT_AFTER_FIRST_FRAME"))
        window.installEventFilter(new QuitAfterFirstFrame(&window));
}

} // namespace app
