#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;
class PlatformServices;

namespace CombineFlow {

struct Outcome
{
    QString message; // what the user is told
    bool stored = false; // rows were added: the holders reload
};

// Asks for a database file, checks and reads it on a worker (a progress window when it takes a while), shows what
// combining would do, and on confirmation backs up and combines on a worker, with a progress window whose
// "Cancelar" works until the commit. Nothing when the user cancelled a dialog. Fails with a Spanish message.
QCoro::Task<std::optional<Outcome>> chooseAndCombine(QWidget *window, PlatformServices *platform);

} // namespace CombineFlow
