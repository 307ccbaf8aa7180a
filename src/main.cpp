#include "ui/app/command_line.h"
#include "ui/app/my_app.h"
#include "ui/theme/theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (commandLine.action() != CommandLine::Action::Run) {
        return commandLine.answer();
    }

    // Made first: it reads the system's font configuration while the application object starts.
    Theme::FontConfigPreload fonts;
    QApplication app(argc, argv);
    return MyApp::run(app);
}
