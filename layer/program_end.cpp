#include "program_end.h"

#include <QCoreApplication>

namespace program_end {
namespace {
Recorder* g_recorder = nullptr;
}

Recorder::Recorder() {
    g_recorder = this;
}
Recorder::~Recorder() {
    g_recorder = nullptr;
}

void End(int status) {
    if (g_recorder)
        return g_recorder->statuses_.push_back(status);
    QCoreApplication::exit(status);
}

} // namespace program_end
