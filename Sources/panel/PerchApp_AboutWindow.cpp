#include "panel/PerchApp_AboutWindow.h"

#include "panel/ViewTag.h"
#include "ui_PerchApp_AboutWindow.h"

#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace {

// The first character of the event's text. With Control held, X11 and Wayland keyboards give the
// control character of a letter key (Ctrl+W gives U+0017); the letter typed is restored then, in
// lower case unless Shift is held. A null character when the event has no text.
QChar firstCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty())
        return {};
    const QChar first = text.front();
    const int key = event.key();
    if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z &&
        first.unicode() == key - Qt::Key_A + 1) {
        const char letter = static_cast<char>(key - Qt::Key_A);
        return QLatin1Char((event.modifiers() & Qt::ShiftModifier) ? 'A' + letter : 'a' + letter);
    }
    return first;
}

} // namespace

PerchApp_AboutWindow::PerchApp_AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    Ui::PerchApp_AboutWindow ui;
    ui.setupUi(this);
}

QLabel* PerchApp_AboutWindow::labelWithTag(int tag) {
    return qobject_cast<QLabel*>(perch::panel::itemInViewFromTag(this, tag));
}

void PerchApp_AboutWindow::center() {
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void PerchApp_AboutWindow::makeKeyAndOrderFront() {
    show();
    raise();
    // On X11 this sets the input focus (through the window manager where there is one); on
    // Wayland Qt asks the compositor through its activation support.
    activateWindow();
}

bool PerchApp_AboutWindow::performKeyEquivalent(QKeyEvent* event) {
    // The base window first: an event it accepts is handled.
    event->accept();
    QWidget::event(event);
    if (event->isAccepted())
        return true;
    if (event->type() != QEvent::KeyPress || firstCharacter(*event) != QLatin1Char('w') ||
        !(event->modifiers() & Qt::ControlModifier))
        return false;
    // A zero-delay timer of the main thread: it runs in any event loop, nested ones included.
    QTimer::singleShot(0, this, &PerchApp_AboutWindow::orderOut);
    event->accept();
    return true;
}

bool PerchApp_AboutWindow::event(QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::event(event);
    auto* key = static_cast<QKeyEvent*>(event);
    key->setAccepted(performKeyEquivalent(key));
    return true;
}
