#include "ui/app/command_line.h"

#include "build_settings.h"

#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Options of the toolkit itself that take a value; QApplication reads them after us.
const QStringList kToolkitOptionsWithValue = {
    u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,  u"qwindowgeometry"_s,
    u"qwindowicon"_s, u"qwindowtitle"_s,   u"session"_s,       u"style"_s,    u"stylesheet"_s,
    u"display"_s,  u"geometry"_s,           u"name"_s,          u"title"_s,
};
const QStringList kToolkitFlags = {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s, u"sync"_s};

QString helpText()
{
    return u"Uso: tamsel [opciones]\n"
           "\n"
           "Tamsel mide la satisfacción de los usuarios con la técnica de Iadov.\n"
           "\n"
           "Opciones:\n"
           "  -h, --help       Muestra esta ayuda y termina.\n"
           "  -v, --version    Muestra la versión y termina.\n"
           "\n"
           "También acepta las opciones generales de Qt, como -platform o -style.\n"_s;
}

QString failureText(const QString &reason)
{
    return u"tamsel: "_s + reason + u"\nPruebe «tamsel --help» para más información.\n"_s;
}

} // namespace

CommandLine::CommandLine(Action action, QString text) : m_action(action), m_text(std::move(text)) {}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"-h"_s || argument == u"--help"_s) {
            return CommandLine(Action::ShowHelp, helpText());
        }
        if (argument == u"-v"_s || argument == u"--version"_s) {
            return CommandLine(Action::ShowVersion, u"tamsel "_s + QString::fromUtf16(BuildSettings::kVersion) + u'\n');
        }
        if (!argument.startsWith(u'-') || argument.size() < 2) {
            return CommandLine(Action::Fail, failureText(u"argumento inesperado «"_s + argument + u"»"_s));
        }
        // The toolkit takes its options with one dash or two, and a value after a space or an equals sign.
        const QString bare = argument.mid(argument.startsWith(u"--"_s) ? 2 : 1);
        const QString name = bare.section(u'=', 0, 0);
        if (kToolkitFlags.contains(name) && !bare.contains(u'=')) {
            continue;
        }
        if (kToolkitOptionsWithValue.contains(name)) {
            if (bare.contains(u'=')) {
                continue;
            }
            if (i + 1 < arguments.size()) {
                ++i;
                continue;
            }
            return CommandLine(Action::Fail, failureText(u"la opción «"_s + argument + u"» necesita un valor"_s));
        }
        return CommandLine(Action::Fail, failureText(u"opción desconocida «"_s + argument + u"»"_s));
    }
    return CommandLine(Action::Run, QString());
}

CommandLine CommandLine::parse(int argc, char *argv[])
{
    QStringList arguments;
#ifdef Q_OS_WIN
    // argv holds the arguments in the ANSI code page; the wide command line holds them whole.
    Q_UNUSED(argv);
    int count = 0;
    if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        arguments.reserve(count);
        for (int i = 0; i < count; ++i) {
            arguments.append(QString::fromWCharArray(wide[i]));
        }
        LocalFree(wide);
        return parse(arguments);
    }
#endif
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return parse(arguments);
}

int CommandLine::answer() const
{
#ifdef Q_OS_WIN
    // A windowed program starts without a console: answer in the one it was started from, if any. A console
    // takes the text as UTF-16; a pipe or a file gets UTF-8, the same bytes as on the other systems.
    const DWORD which = m_action == Action::Fail ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE handle = GetStdHandle(which);
    if ((handle == nullptr || handle == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        handle = GetStdHandle(which);
    }
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        DWORD mode = 0;
        DWORD written = 0;
        if (GetConsoleMode(handle, &mode)) {
            const std::wstring wide = m_text.toStdWString();
            WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
        } else {
            const QByteArray bytes = m_text.toUtf8();
            WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
        }
    }
#else
    QTextStream stream(m_action == Action::Fail ? stderr : stdout);
    stream.setEncoding(QStringConverter::System);
    stream << m_text;
    stream.flush();
#endif
    return exitCode();
}
