#include "ui/app/command_line.h"
#include "ui/app/my_app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (commandLine.action() != CommandLine::Action::Run) {
        return commandLine.answer();
    }

    QApplication app(argc, argv);
    return MyApp::run(app);
}
