#pragma once

#include "cli/exit_code.h"

#include <QString>
#include <memory>

namespace brisquel {

// A command that ends after reading its arguments: its help on standard output (Success, or how
// writing it failed), or what was wrong with them on standard error (BadArguments).
ExitCode endWithoutRunning(const QString& help, const QString& error);

// Blots out the password of "--socks socks5://USER:PASS@HOST:PORT" in the program's own argument
// memory, which is what the process list (ps, /proc/PID/cmdline) shows; call it once the arguments
// have been copied.
void hideProxyPasswords(int argc, char** argv);

class HistoryStore;
// The data folder's history, its problems then and later printed on standard error; null when
// there is none to keep.
std::unique_ptr<HistoryStore> openHistoryPrintingProblems(const QString& root);

} // namespace brisquel
