#include "application.h"

#include "accessible_windows.h"
#include "command_line.h"
#include "desktop_id.h"
#include "desktop_keys.h"
#include "fVarnel.h"
#include "focus_marks.h"
#include "forms.h"
#include "handler.h"
#include "translations.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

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

// Runs a task once its window is first on the screen, from the event loop, not inside the
// window's own painting.
class WhenExposed : public QObject {
public:
    WhenExposed(QWindow* window, std::function<void()> task) : window_(window), task_(std::move(task)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == window_ && e->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, window_, std::move(task_));
        }
        return false;
    }

private:
    QWindow* window_;
    std::function<void()> task_;
};

} // namespace

int RunArdivo(int argc, char** argv) {
    // Read before Qt starts, so that --help, --version and the filter need no display and open no window.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const command_line::Parsed parsed = command_line::Parse(args);
    if (const std::optional<int> status = command_line::RunWithoutWindow(parsed))
        return *status;
    // Qt sees only its own options; it keeps argc and argv for as long as it runs.
    std::vector<char*> qtArgv{argc > 0 ? argv[0] : nullptr};
    for (std::size_t i : parsed.qtArguments)
        qtArgv.push_back(argv[i + 1]);
    int qtArgc = static_cast<int>(qtArgv.size());
    qtArgv.push_back(nullptr);

    QApplication app(qtArgc, qtArgv.data());
    // The title of every box. No display name is set, so that Qt adds nothing to window titles.
    QApplication::setApplicationName(QStringLiteral("Ardivo"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopId()));
    InstallQtTranslations(app);
    InstallAccessibleRoles();
    InstallDesktopKeys();
    AlwaysShowFocus();
    OnSessionEnd();

    CreateForms();
    frmArdivo->show();
    // A file named on the command line opens once the window is there, as Open opens it: a
    // failure shows the same error box over it.
    std::unique_ptr<WhenExposed> openFile;
    if (parsed.file)
        openFile = std::make_unique<WhenExposed>(frmArdivo->windowHandle(), [name = *parsed.file] {
            RunHandler([&] { frmArdivo->AbrirArquivo(name); }, frmArdivo);
        });
    const int status = QApplication::exec();
    openFile.reset();
    DestroyForms();
    return status;
}
