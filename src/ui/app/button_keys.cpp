/*
 * An event filter on the application sees a key press before the widget does; a plain Enter on a
 * focused, enabled push or tool button becomes a click and goes no further, while other events
 * pass on.
 */
#include "ui/app/button_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

ButtonKeys::ButtonKeys(QObject *parent)
    : QObject(parent)
{
}

void ButtonKeys::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || app->findChild<ButtonKeys *>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    app->installEventFilter(new ButtonKeys(app));
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    // Enter on the numeric keypad carries this flag; without the mask it would count as modified.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) {
        return false;
    }
    auto *button = qobject_cast<QAbstractButton *>(watched);
    const bool pushOrTool =
        qobject_cast<QPushButton *>(button) != nullptr || qobject_cast<QToolButton *>(button) != nullptr;
    if (!pushOrTool || !button->hasFocus() || !button->isEnabled()) {
        return false;
    }
    // A held key clicks once; its repeats are swallowed.
    if (!key->isAutoRepeat()) {
        button->click();
    }
    return true;
}
