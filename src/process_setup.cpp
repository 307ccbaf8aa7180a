// Compiled into every program that links the core library (an interface source of tamsel_core), so that it runs
// before main() and before any regular expression is matched.

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_WIN

namespace {

// A regular expression matched with the PCRE JIT keeps a per-thread JIT stack in a thread_local with a destructor.
// With the MinGW runtime those destructors hang off a winpthreads key, and a process whose pool threads matched
// expressions (time stamps and file names are read on the worker) could then wait for good in that key's removal
// while exiting: the window closes but the process never ends. The interpreter gives the same matches, and the
// expressions matched here are short.
void disableRegexJit()
{
    qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(disableRegexJit)

#endif
