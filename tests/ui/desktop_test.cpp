// How the program meets the desktop: what it says to assistive technology, the keys users bring
// from Windows, the focus mark, and which window each box and file dialog belongs to.
#include "boxes.h"
#include "desktop_keys.h"
#include "fCode.h"
#include "fSobre.h"
#include "fVarnel.h"
#include "file_dialog.h"
#include "focus_marks.h"
#include "handler.h"
#include "memo.h"
#include "shown_text.h"
#include "test_main.h"
#include "widget_test.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>

namespace {

// What a screen reader hears: each notification shown, by its name. A widget shown is what Qt's
// accessibility bridge reports as shown (the end-to-end test listens to the bridge itself; the
// offscreen platform has none).
QStringList g_said;

class Announcements : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched->isWidgetType())
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(watched);
                iface && iface->role() == QAccessible::Notification)
                g_said << iface->text(QAccessible::Name);
        return false;
    }
};

// Runs check on the next modal window once it is up, then closes it.
void OnModal(std::function<void(QWidget*)> check) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        check(modal);
        modal->close();
    });
    timer->start();
}

enum class Action { Encode, Decode, Open, UndoWhole, RedoWhole, WrongPassword, NotNumeric };

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        InstallDesktopKeys();
        AlwaysShowFocus();
        qApp->installEventFilter(new Announcements(qApp));
    }
    void init() { g_said.clear(); }
    void cleanup() { QCOMPARE(LeftoverTopLevels(), QString()); }

    void wholeTextCommand_isAnnounced_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("said");
        QTest::newRow("encode") << Action::Encode << QStringLiteral("Texto codificado");
        QTest::newRow("decode") << Action::Decode << QStringLiteral("Texto decodificado");
        QTest::newRow("open") << Action::Open << QStringLiteral("Arquivo aberto: aberto.txt");
        QTest::newRow("undo of an encode") << Action::UndoWhole << QStringLiteral("Texto inteiro desfeito");
        QTest::newRow("redo of an encode") << Action::RedoWhole << QStringLiteral("Texto inteiro refeito");
        QTest::newRow("error box") << Action::WrongPassword
                                   << QStringLiteral("Erro: '1.5' is not a valid integer value.");
        QTest::newRow("plain message") << Action::NotNumeric
                                       << QStringLiteral(
                                              "A senha necessáriamente precisa ser numérica. Tente novamente.");
    }
    void wholeTextCommand_isAnnounced() {
        QFETCH(Action, action);
        QFETCH(QString, said);
        const FormsFixture forms;
        QTemporaryDir dir;
        frmArdivo->show();
        QVERIFY(WaitActive(frmArdivo));
        Memo* memo = frmArdivo->txtTexto;
        memo->SetText("abc");
        fCodificador->Mostrar(TfCodificador::Acao::Codificar);
        QVERIFY(WaitActive(fCodificador));
        const auto encode = [&](const QString& password) {
            fCodificador->txtCodificar->setText(password);
            QTest::mouseClick(fCodificador->btnCodificar, Qt::LeftButton);
        };
        switch (action) {
        case Action::Encode:
            encode(QStringLiteral("1"));
            QCOMPARE(memo->Text(), std::string("bcd"));
            break;
        case Action::Decode:
            fCodificador->Mostrar(TfCodificador::Acao::Decodificar);
            fCodificador->txtDecodificar->setText(QStringLiteral("1"));
            QTest::mouseClick(fCodificador->btnDecodificar, Qt::LeftButton);
            QCOMPARE(memo->Text(), std::string("`ab"));
            break;
        case Action::Open: {
            const QString file = dir.filePath(QStringLiteral("aberto.txt"));
            WriteBytes(file, "x");
            frmArdivo->AbrirArquivo(file.toStdString());
            QCOMPARE(memo->Text(), std::string("x"));
            break;
        }
        case Action::UndoWhole:
        case Action::RedoWhole:
            encode(QStringLiteral("1"));
            frmArdivo->activateWindow();
            QVERIFY(WaitActive(frmArdivo));
            g_said.clear();
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(memo->Text(), std::string("abc"));
            if (action == Action::RedoWhole) {
                g_said.clear();
                QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
                QCOMPARE(memo->Text(), std::string("bcd"));
            }
            break;
        case Action::WrongPassword:
        case Action::NotNumeric:
            test_hooks::Reset();
            test_hooks::AnswerNextBox();
            encode(action == Action::WrongPassword ? QStringLiteral("1.5") : QStringLiteral("x"));
            QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
            QCOMPARE(memo->Text(), std::string("abc"));
            break;
        }
        QCOMPARE(g_said, QStringList{said});
    }

    // A typed character the text cannot hold is refused with its name said; pasted, the box says
    // it instead, and is announced as an error.
    void refusedCharacter_isAnnounced_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("letter outside Windows-1252") << QStringLiteral("ł") << QStringLiteral("Caractere recusado: ł");
        QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600")
                               << QString::fromUcs4(U"Caractere recusado: \U0001F600");
    }
    void refusedCharacter_isAnnounced() {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        const MemoWindow window(false);
        QVERIFY(window.active());
        Memo* memo = window.memo();
        memo->SetText("\xE9"); // not UTF-8: one Windows-1252 character per byte
        QCOMPARE(memo->View(), shown_text::View::Windows1252);
        g_said.clear();
        // Sent as the platform sends a key with no key code of Qt's own (QTest types only ASCII).
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(memo, &press);
        QCOMPARE(memo->Text(), std::string("\xE9"));
        QCOMPARE(g_said, QStringList{said});
    }

    // A change that goes on a part at a time is announced once it is all in, and not when cancelled.
    void largeEncode_isAnnouncedWhenIn_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("goes in") << false << QStringList{QStringLiteral("Texto codificado")};
        QTest::newRow("cancelled") << true << QStringList{};
    }
    void largeEncode_isAnnouncedWhenIn() {
        QFETCH(bool, cancel);
        QFETCH(QStringList, said);
        // Parts of 100 bytes, one a turn: the encode goes on for many turns.
        const FormsFixture forms(Memo::Settings{.largeFrom = 100, .partBytes = 100, .partsPerTurn = 1});
        frmArdivo->show();
        Memo* memo = frmArdivo->txtTexto;
        const std::string text(4000, 'a');
        memo->SetText(text);
        QVERIFY(WaitIdle(memo));
        fCodificador->Mostrar(TfCodificador::Acao::Codificar);
        QVERIFY(WaitActive(fCodificador));
        fCodificador->txtCodificar->setText(QStringLiteral("1"));
        QSignalSpy busy(memo, &Memo::busyChanged);
        g_said.clear();
        QTest::mouseClick(fCodificador->btnCodificar, Qt::LeftButton);
        QVERIFY(memo->Busy());
        QCOMPARE(g_said, QStringList{}); // nothing yet: the text is not in
        if (cancel)
            memo->Cancel();
        QVERIFY(QTest::qWaitFor([&] { return !memo->Busy(); }));
        // Past the turn of the event loop the end is decided in.
        QTest::qWait(0);
        QTRY_COMPARE(g_said, said);
        QCOMPARE(memo->Text(), cancel ? text : std::string(4000, 'b'));
    }

    void redoKeys_redoEveryEdit_data() {
        QTest::addColumn<bool>("wholeText");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("typed, Ctrl+Y") << false << int(Qt::ControlModifier);
        QTest::newRow("typed, Ctrl+Shift+Z") << false << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("whole text, Ctrl+Y") << true << int(Qt::ControlModifier);
        QTest::newRow("whole text, Ctrl+Shift+Z") << true << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void redoKeys_redoEveryEdit() {
        QFETCH(bool, wholeText);
        QFETCH(int, modifiers);
        const Qt::Key key = modifiers & Qt::ShiftModifier ? Qt::Key_Z : Qt::Key_Y;
        const MemoWindow window(false);
        QVERIFY(window.active());
        Memo* memo = window.memo();
        if (wholeText) {
            memo->SetText("um");
            memo->SetText("dois");
        } else {
            QTest::keyClicks(memo, QStringLiteral("dois"));
        }
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo->Text(), std::string(wholeText ? "um" : ""));
        QTest::keyClick(memo, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(memo->Text(), std::string("dois"));
    }

    // Shift+F10 opens the editor's menu as the Menu key does; its redo names both keys.
    void shiftF10_opensContextMenuShowingCtrlY() {
        const MemoWindow window(false);
        QVERIFY(window.active());
        Memo* memo = window.memo();
        QString redoText;
        bool opened = false;
        auto* timer = new QTimer(memo);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, [&, timer] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            timer->stop();
            opened = true;
            if (const auto* redo = menu->findChild<QAction*>(QStringLiteral("edit-redo")))
                redoText = redo->text();
            menu->close();
        });
        timer->start();
        QTest::keyClick(memo, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return opened; }));
        const QString keys = redoText.section(QLatin1Char('\t'), 1);
        QVERIFY2(keys.split(QStringLiteral("; ")).contains(QStringLiteral("Ctrl+Y")), qPrintable(redoText));
        QVERIFY2(keys.split(QStringLiteral("; ")).contains(QStringLiteral("Ctrl+Shift+Z")), qPrintable(redoText));
    }

    // A button that has the focus when its window is shown again draws the focus mark, although
    // that focus was last given by the mouse.
    void focusRestoredOnShow_drawsTheMark_data() {
        QTest::addColumn<bool>("credits");
        QTest::newRow("password dialog, Fechar") << false;
        QTest::newRow("credits, Ok") << true;
    }
    void focusRestoredOnShow_drawsTheMark() {
        QFETCH(bool, credits);
        const FormsFixture forms;
        frmArdivo->show();
        QVERIFY(WaitActive(frmArdivo));
        QWidget* window = credits ? static_cast<QWidget*>(frmSobre) : fCodificador;
        QPushButton* button = credits ? frmSobre->cmdfechar : fCodificador->btnCancelar;
        QWidget* other = credits ? static_cast<QWidget*>(frmSobre->Memo1) : fCodificador->txtCodificar;
        const auto show = [&] {
            if (credits)
                frmSobre->Mostrar();
            else
                fCodificador->Mostrar(TfCodificador::Acao::Codificar);
            return WaitActive(window);
        };
        QVERIFY(show());
        other->setFocus();
        const QImage unfocused = button->grab().toImage();
        QTest::mouseClick(button, Qt::LeftButton); // takes the focus, and hides the window
        QTRY_VERIFY(!window->isVisible());
        // The focus goes back to the main window, as the window manager gives it.
        frmArdivo->activateWindow();
        QVERIFY(WaitActive(frmArdivo));
        QVERIFY(show());
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY(button->grab().toImage() != unfocused);
    }

    // A box belongs to the window the user raised it in, and stays on top only where that window or
    // another shown window of the program does.
    void box_belongsToItsWindow_data() {
        QTest::addColumn<bool>("fromDialog");
        QTest::addColumn<bool>("creditsShown");
        QTest::addColumn<bool>("onTop");
        QTest::newRow("from the password dialog") << true << false << true;
        QTest::newRow("from the main window") << false << false << false;
        QTest::newRow("from the main window, credits shown") << false << true << true;
    }
    void box_belongsToItsWindow() {
        QFETCH(bool, fromDialog);
        QFETCH(bool, creditsShown);
        QFETCH(bool, onTop);
        const FormsFixture forms;
        test_hooks::Reset(); // the real box
        frmArdivo->show();
        QVERIFY(WaitActive(frmArdivo));
        if (creditsShown) {
            frmSobre->show();
            frmArdivo->activateWindow();
            QVERIFY(WaitActive(frmArdivo));
        }
        QWidget* raiser = fromDialog ? static_cast<QWidget*>(fCodificador) : frmArdivo;
        if (fromDialog) {
            fCodificador->Mostrar(TfCodificador::Acao::Codificar);
            QVERIFY(WaitActive(fCodificador));
        }
        bool checked = false;
        OnModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->parentWidget(), raiser);
            QVERIFY(box->windowHandle());
            QCOMPARE(box->windowHandle()->transientParent(), raiser->windowHandle());
            QCOMPARE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
            checked = true;
        });
        if (fromDialog) {
            fCodificador->txtCodificar->setText(QString());
            QTest::mouseClick(fCodificador->btnCodificar, Qt::LeftButton);
        } else {
            RunHandler([] { frmArdivo->AbrirArquivo("/nao/existe.txt"); }, frmArdivo);
        }
        QVERIFY(checked);
    }

    void fileDialog_belongsToItsWindow() {
        const FormsFixture forms;
        test_hooks::Reset();
        frmArdivo->show();
        QVERIFY(WaitActive(frmArdivo));
        bool checked = false;
        OnModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), frmArdivo);
            QCOMPARE(dialog->windowHandle()->transientParent(), frmArdivo->windowHandle());
            QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            checked = true;
        });
        frmArdivo->Panel5Click();
        QVERIFY(checked);
    }
};

WIDGET_TEST_MAIN(desktop_test, DesktopTest)
#include "desktop_test.moc"
