/*
 * Ends the run through Qt unless a test has queued an answer.
 */
#include "program_end.h"

#include "test_hooks.h"

#include <QCoreApplication>

namespace program_end {

void End(int status) {
    if (test_hooks::TakeEndAnswer(status))
        return;
    QCoreApplication::exit(status);
}

} // namespace program_end
