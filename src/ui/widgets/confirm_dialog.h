#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Asks before a destructive action: "Cancelar" or "Eliminar" (in red). Any other way of closing is a no.
QCoro::Task<bool> confirmDestructive(QWidget *parent, QString title, QString text);
