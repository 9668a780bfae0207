#include "application.h"

#include "desktop_id.h"
#include "fVarnel.h"
#include "forms.h"
#include "translations.h"

#include <QApplication>

#include <csignal>
#include <unistd.h>

namespace {

// The session ending (log-off, shutdown) ends the program at once, as a normal end.
void EndAtOnce(int) {
    _exit(0);
}

void OnSessionEnd() {
    struct sigaction sa {};
    sa.sa_handler = EndAtOnce;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

} // namespace

int RunArdivo(int argc, char** argv) {
    QApplication app(argc, argv);
    // The title of every box. No display name is set, so that Qt adds nothing to window titles.
    QApplication::setApplicationName(QStringLiteral("Ardivo"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopId()));
    InstallQtTranslations(app);
    OnSessionEnd();

    CreateForms();
    frmArdivo->show();
    const int status = QApplication::exec();
    DestroyForms();
    return status;
}
