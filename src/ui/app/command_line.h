#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for, read before the application object exists, so that --help and --version
// answer without a display. Qt's own options (-platform, -style, -session...) are let through for it.
class CommandLine
{
public:
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    // The arguments as the program got them, the program's name first.
    static CommandLine parse(const QStringList &arguments);
    static CommandLine parse(int argc, char *argv[]);

    Action action() const { return m_action; }
    // What to print: the help or the version on standard output, the error on standard error.
    QString text() const { return m_text; }
    // 0 after help or version, 2 after a wrong option.
    int exitCode() const { return m_action == Action::Fail ? 2 : 0; }

    // Prints the text where it belongs and gives the exit status; only for actions other than Run.
    int answer() const;

private:
    CommandLine(Action action, QString text);

    Action m_action;
    QString m_text;
};
