// The real program, started as main() starts it, driven from inside once its event loop runs: a
// headless Wayland compositor offers no tool to click or type into a window from outside. The clicks
// are QTest's and the password is set, in the program's own widgets, not through the compositor.
#include "application.h"
#include "fCode.h"
#include "fVarnel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3); // not 0 or 1: the script tells a failed check from the program's own end
}

void Check(bool ok, const char* what) {
    if (!ok)
        Fail(what);
}

// Closes the modal window that comes next, once the compositor shows it, after checking that its
// window is owner's transient.
void CloseModalWhenShown(QWindow* owner, const char* what) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, owner, what] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->windowHandle() == nullptr || !modal->windowHandle()->isExposed())
            return;
        timer->stop();
        timer->deleteLater();
        if (modal->windowHandle()->transientParent() != owner) {
            std::fprintf(stderr, "FAIL: %s is not its window's transient\n", what);
            std::_Exit(3);
        }
        modal->close();
    });
    timer->start();
}

void Drive() {
    Check(QGuiApplication::platformName() == QLatin1String("wayland"), "Qt is not on its wayland platform");
    Check(QTest::qWaitForWindowExposed(frmArdivo, 15000), "the compositor never showed the main window");
    frmArdivo->txtTexto->SetText("abc");

    // A headless Weston has no keyboard, so no window is ever active there and no key reaches a
    // shortcut: the panel is clicked, as the mouse does.
    QTest::mouseClick(frmArdivo->Panel6, Qt::LeftButton);
    Check(fCodificador->isVisible() && fCodificador->pnlCodificar->isVisible(),
          "Codificar did not show the dialog in encode mode");
    Check(QTest::qWaitForWindowExposed(fCodificador, 15000), "the compositor never showed the dialog");
    Check(fCodificador->windowHandle() != nullptr &&
              fCodificador->windowHandle()->transientParent() == frmArdivo->windowHandle(),
          "the dialog's window is not the main window's transient");
    Check(fCodificador->windowFlags().testFlag(Qt::FramelessWindowHint), "the dialog has a frame");

    // Password 1 moves every byte up by one. Set, not typed: with no keyboard on the seat, Qt 6.4's
    // wayland plugin crashes on a key release sent to a widget.
    fCodificador->txtCodificar->setText(QStringLiteral("1"));
    QTest::mouseClick(fCodificador->btnCodificar, Qt::LeftButton);
    Check(frmArdivo->txtTexto->Text() == "bcd", "encoding 'abc' with 1 did not give 'bcd'");
    Check(fCodificador->isVisible(), "the dialog closed while encoding");

    // An empty password raises the error box, the dialog's transient; Abrir raises the open dialog
    // (Qt's own: no platform theme here), the main window's. Each is closed once the compositor
    // shows it; the protocol log then shows whose child each toplevel was made.
    CloseModalWhenShown(fCodificador->windowHandle(), "the error box");
    fCodificador->txtCodificar->setText(QString());
    QTest::mouseClick(fCodificador->btnCodificar, Qt::LeftButton);
    Check(QApplication::activeModalWidget() == nullptr, "the error box stayed");
    CloseModalWhenShown(frmArdivo->windowHandle(), "the open dialog");
    frmArdivo->Panel5Click();
    Check(frmArdivo->txtTexto->Text() == "bcd", "closing the open dialog changed the text");

    std::printf("checked: wayland platform, both windows shown, dialog transient and frameless, encoded, "
                "error box and open dialog transient\n");
    std::fflush(stdout);
    // Sair: the run ends with status 1.
    QTest::mouseClick(frmArdivo->Panel8, Qt::LeftButton);
}

void ScheduleDrive() {
    // Once the event loop runs: the windows exist and the main window was shown by then.
    QTimer::singleShot(0, qApp, Drive);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ScheduleDrive)

int main(int argc, char** argv) {
    return RunArdivo(argc, argv);
}
