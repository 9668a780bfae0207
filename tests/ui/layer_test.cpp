// The pieces the windows are made of: boxes, file dialogs, clicks and scaling.
#include "boxes.h"
#include "clickable.h"
#include "file_dialog.h"
#include "handler.h"
#include "program_end.h"
#include "scaling.h"
#include "test_hooks.h"
#include "test_main.h"
#include "widget_test.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

// Runs check on the next modal window once it is up, then close on it for as long as it exists: a
// dialog closed while it is still being shown does not leave its event loop, and a file dialog may
// still be reading its folder when first asked to accept.
void OnModal(std::function<void(QWidget*)> check, std::function<void(QWidget*)> close) {
    // Owned by the application: a timer whose last run came after the test's final event loop is
    // freed at exit all the same.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, check, close, seen = QPointer<QWidget>(), checked = false]() mutable {
                         if (!checked) {
                             QWidget* modal = QApplication::activeModalWidget();
                             if (!modal)
                                 return;
                             checked = true;
                             seen = modal;
                             check(modal);
                         }
                         if (!seen) {
                             timer->stop();
                             timer->deleteLater();
                             return;
                         }
                         close(seen);
                     });
    timer->start();
}

// Confirms fileName in a file dialog, as typing it and pressing Enter would.
void Accept(QWidget* w, const QString& fileName) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    if (!fd)
        return static_cast<void>(w->close());
    // Typed into the name field: selectFile alone is lost while the dialog is still reading the folder.
    if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(fileName);
    static_cast<QDialog*>(fd)->accept(); // QFileDialog hides accept(); QDialog's runs its checks
}

void SendDoubleClick(QWidget* w) {
    const QPointF p = QPointF(w->rect().center());
    QTest::mousePress(w, Qt::LeftButton, {}, p.toPoint());
    QTest::mouseRelease(w, Qt::LeftButton, {}, p.toPoint());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p.toPoint());
}

} // namespace

class LayerTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        test_hooks::Reset();
        QVERIFY2(LeftoverTopLevels().isEmpty(), qPrintable(LeftoverTopLevels()));
    }

    void fullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file x"
                                << "Cannot open file x.";
        QTest::newRow("digit") << "error 5"
                               << "error 5.";
        QTest::newRow("question mark") << "what?"
                                       << "what?.";
        QTest::newRow("already a full stop") << "done."
                                             << "done.";
        QTest::newRow("closing parenthesis") << "(x)"
                                             << "(x)";
        QTest::newRow("exclamation") << "stop!"
                                     << "stop!";
        QTest::newRow("apostrophe") << "'5.5' is not a valid integer value"
                                    << "'5.5' is not a valid integer value.";
        QTest::newRow("ends with apostrophe") << "it's'"
                                              << "it's'";
        QTest::newRow("trailing space") << "x "
                                        << "x ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("accented letter") << QString::fromUtf8("ação") << QString::fromUtf8("ação.");
    }
    void fullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(boxes::WithFullStop(message), shown);
    }

    void handler_errorStopsHandlerAndShowsBox() {
        test_hooks::AnswerNextBox();
        test_hooks::AnswerNextBox();
        bool reachedEnd = false;
        RunHandler([&] {
            throw std::runtime_error("Stream write error");
            reachedEnd = true;
        });
        QVERIFY(!reachedEnd);
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
        QCOMPARE(test_hooks::Boxes()[0].kind, test_hooks::BoxKind::Error);
        QCOMPARE(test_hooks::Boxes()[0].text, QStringLiteral("Stream write error."));

        RunHandler([] {});
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
        QCOMPARE(test_hooks::UnusedAnswers(), 1);
    }

    // Answers are used one each, in the order set, and only by their own kind; Reset drops them all.
    void hooks_answersUsedOnceInOrderAndReset() {
        test_hooks::AnswerNextBox();
        test_hooks::AnswerNextEnd();
        test_hooks::AnswerNextEnd();
        boxes::ShowMessage(QStringLiteral("um"));
        program_end::End(1);
        program_end::End(0);
        QCOMPARE(test_hooks::Ends(), (std::vector<int>{1, 0}));
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
        QCOMPARE(test_hooks::Boxes()[0].kind, test_hooks::BoxKind::Message);
        QCOMPARE(test_hooks::Boxes()[0].text, QStringLiteral("um"));
        QCOMPARE(test_hooks::UnusedAnswers(), 0);

        test_hooks::AnswerNextBox();
        test_hooks::AnswerNextEnd();
        test_hooks::AnswerNextFileDialog(std::nullopt);
        QCOMPARE(test_hooks::UnusedAnswers(), 3);
        test_hooks::Reset();
        QCOMPARE(test_hooks::UnusedAnswers(), 0);
        QVERIFY(test_hooks::Boxes().empty());
        QVERIFY(test_hooks::Ends().empty());
    }

    // Unanswered, the end of the run stops the program's event loop with its status. Run through
    // QApplication::exec, which leaves no stop request behind for the loops of later tests.
    void end_unanswered_stopsTheProgramsLoop() {
        QTimer::singleShot(0, [] { program_end::End(3); });
        QCOMPARE(QApplication::exec(), 3);
        QVERIFY(test_hooks::Ends().empty());
    }

    // The real boxes: caption, icon, one OK button; Enter or Esc closes them.
    void errorBox_realBox() {
        QApplication::setApplicationName(QStringLiteral("Ardivo"));
        bool checked = false;
        OnModal(
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                QCOMPARE(box->windowTitle(), QStringLiteral("Ardivo"));
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->text(), QStringLiteral("Cannot open file /x/y.txt."));
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->windowModality(), Qt::ApplicationModal);
                checked = true;
            },
            [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        boxes::ShowError(QStringLiteral("Cannot open file /x/y.txt"));
        QVERIFY(checked);
    }

    void plainMessage_realBox_escCloses() {
        QApplication::setApplicationName(QStringLiteral("Ardivo"));
        const QString text = QString::fromUtf8("A senha necessáriamente precisa ser numérica. Tente novamente.");
        bool checked = false;
        OnModal(
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                QCOMPARE(box->windowTitle(), QStringLiteral("Ardivo"));
                QCOMPARE(box->icon(), QMessageBox::NoIcon);
                QCOMPARE(box->text(), text); // no full stop rule here
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->defaultButton(), box->escapeButton());
                checked = true;
            },
            [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        boxes::ShowMessage(text);
        QVERIFY(checked);
    }

    // Whatever the text, the real box stays within two thirds of the screen's width and within its
    // height; what it shows keeps the text's start and end, and Ctrl+C copies all of it.
    void box_longText_fitsTheScreenAndCopiesWhole_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("elided");
        const QString digits = QString(200000, QLatin1Char('7')).replace(0, 3, QStringLiteral("123"));
        QTest::newRow("200,000-digit password") << true << "'" + digits + "1' is not a valid integer value" << true;
        QString path;
        for (int i = 0; i < 300; ++i)
            path += QStringLiteral("/pasta%1").arg(i);
        QTest::newRow("long file name") << true << "Cannot open file " + path + "/fim.txt" << true;
        QString words;
        for (int i = 0; i < 60; ++i)
            words += QStringLiteral("palavra%1 ").arg(i);
        QTest::newRow("many words wrap") << false << words + QStringLiteral("fim") << false;
        QString manyLines;
        for (int i = 0; i < 20000; ++i)
            manyLines += QStringLiteral("linha %1\n").arg(i);
        QTest::newRow("too many lines") << false << manyLines + QStringLiteral("fim") << true;
        QTest::newRow("short") << true << QStringLiteral("Stream write error") << false;
    }
    void box_longText_fitsTheScreenAndCopiesWhole() {
        QFETCH(bool, error);
        QFETCH(QString, message);
        QFETCH(bool, elided);
        const QString full = error ? boxes::WithFullStop(message) : message;
        QApplication::clipboard()->clear();
        bool checked = false;
        OnModal(
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                const QRect screen = box->screen()->availableGeometry();
                QVERIFY2(box->frameGeometry().width() <= screen.width() * 2 / 3,
                         qPrintable(QStringLiteral("box %1 px wide on a screen of %2 px")
                                        .arg(box->frameGeometry().width())
                                        .arg(screen.width())));
                QVERIFY2(box->frameGeometry().height() <= screen.height(),
                         qPrintable(QStringLiteral("box %1 px high on a screen of %2 px")
                                        .arg(box->frameGeometry().height())
                                        .arg(screen.height())));
                const QString shown = box->text();
                QCOMPARE(shown.contains(QChar(0x2026)), elided);
                if (!elided)
                    QCOMPARE(shown, full);
                QVERIFY(shown.size() <= full.size());
                QVERIFY(full.startsWith(shown.left(10)));
                QVERIFY(full.endsWith(shown.right(10)));
                QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
                QCOMPARE(QApplication::clipboard()->text(), full);
                checked = true;
            },
            [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        if (error)
            boxes::ShowError(message);
        else
            boxes::ShowMessage(message);
        QVERIFY(checked);
    }

    void nameFilters_translated() {
        const QStringList f = FileDialog::NameFilters(QStringLiteral("Arquivos texto|*.txt|Outros arquivos|*.*"));
        QCOMPARE(f, (QStringList{QStringLiteral("Arquivos texto (*.txt)"), QStringLiteral("Outros arquivos (*)")}));
    }

    // The real dialog: Qt's own, the filters, no default suffix; it remembers the name and filter.
    void fileDialog_realDialog_remembersNameAndFilter() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(QStringLiteral("sem_extensao"));
        FileDialog dialog(FileDialog::Mode::Save, QStringLiteral("Arquivos texto|*.txt|Outros arquivos|*.*"));

        bool checked = false;
        OnModal(
            [&](QWidget* w) {
                auto* fd = qobject_cast<QFileDialog*>(w);
                QVERIFY(fd);
                // The desktop's own dialog where the platform offers one; offscreen offers none, so
                // Qt's own is the one up here.
                QVERIFY(!fd->testOption(QFileDialog::DontUseNativeDialog));
                QCOMPARE(fd->acceptMode(), QFileDialog::AcceptSave);
                QVERIFY(fd->defaultSuffix().isEmpty());
                QCOMPARE(fd->selectedNameFilter(), QStringLiteral("Arquivos texto (*.txt)"));
                QVERIFY(!fd->testOption(QFileDialog::DontConfirmOverwrite));
                fd->selectNameFilter(QStringLiteral("Outros arquivos (*)"));
                checked = true;
            },
            [&](QWidget* w) { Accept(w, name); });
        QVERIFY(dialog.Execute());
        QVERIFY(checked);
        QCOMPARE(dialog.FileName(), name);

        // Offered again next time; cancelling keeps what was confirmed before.
        checked = false;
        OnModal(
            [&](QWidget* w) {
                auto* fd = qobject_cast<QFileDialog*>(w);
                QVERIFY(fd);
                QCOMPARE(fd->selectedNameFilter(), QStringLiteral("Outros arquivos (*)"));
                QCOMPARE(QDir(fd->directory()).absolutePath(), QDir(dir.path()).absolutePath());
                const auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                QCOMPARE(edit->text(), QStringLiteral("sem_extensao"));
                checked = true;
            },
            [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        QVERIFY(!dialog.Execute());
        QVERIFY(checked);
        QCOMPARE(dialog.FileName(), name);
    }

    void fileDialog_openAcceptsMissingName() {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("nao_existe.txt"));
        FileDialog dialog(FileDialog::Mode::Open, QStringLiteral("Arquivos texto|*.txt|Outros arquivos|*.*"));
        OnModal(
            [&](QWidget* w) {
                auto* fd = qobject_cast<QFileDialog*>(w);
                QVERIFY(fd);
                QCOMPARE(fd->acceptMode(), QFileDialog::AcceptOpen);
                QCOMPARE(fd->fileMode(), QFileDialog::AnyFile);
            },
            [&](QWidget* w) { Accept(w, missing); });
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName(), missing);
    }

    void fileDialog_nextAnswerHook() {
        FileDialog dialog(FileDialog::Mode::Open, QStringLiteral("Arquivos texto|*.txt"));
        test_hooks::AnswerNextFileDialog(QStringLiteral("/tmp/a.txt"));
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName(), QStringLiteral("/tmp/a.txt"));
        QCOMPARE(test_hooks::UnusedAnswers(), 0);
        test_hooks::AnswerNextFileDialog(std::nullopt);
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName(), QStringLiteral("/tmp/a.txt"));
    }

    // A click is a press and a release over the same control; a double click is one click.
    void click_pressAndReleaseOverSameControl() {
        QWidget window;
        PanelButton panel(&window);
        panel.setGeometry(0, 0, 100, 40);
        Label label(&panel, QStringLiteral("ovo"), QPoint(25, 10), DesignFont(QStringLiteral("Arial"), 17, true));
        QSignalSpy panelClicks(&panel, &PanelButton::clicked);
        QSignalSpy labelClicks(&label, &Label::clicked);

        QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(90, 35));
        QCOMPARE(panelClicks.size(), 1);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(labelClicks.size(), 1);
        QCOMPARE(panelClicks.size(), 1); // the label's click is the label's alone

        SendDoubleClick(&panel);
        QCOMPARE(panelClicks.size(), 2);
        SendDoubleClick(&label);
        QCOMPARE(labelClicks.size(), 2);
        QCOMPARE(panelClicks.size(), 2);

        // Released outside the control where it was pressed: no click.
        QTest::mousePress(&label, Qt::LeftButton);
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(-5, -5));
        QCOMPARE(labelClicks.size(), 2);
        QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(90, 35));
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(105, 35));
        QCOMPARE(panelClicks.size(), 2);

        // The right button clicks nothing.
        QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(90, 35));
        QCOMPARE(panelClicks.size(), 2);
        QCOMPARE(panel.focusPolicy(), Qt::NoFocus);
    }

    // To assistive technologies a panel button is a push button with its name, which takes no
    // focus and whose press action clicks it; a plain panel is no button.
    void panelButton_isAnAccessiblePushButtonWithPressAction() {
        QWidget window;
        auto* panel = new PanelButton(&window);
        panel->setGeometry(0, 0, 100, 40);
        panel->setAccessibleName(QStringLiteral("Novo"));
        auto* frame = new Panel(&window, Panel::Bevel::Raised);
        frame->setGeometry(0, 50, 100, 40);
        QSignalSpy clicks(panel, &PanelButton::clicked);

        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(panel);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Novo"));
        QVERIFY(!button->state().focusable);
        QAccessibleActionInterface* actions = button->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(WaitUntil([&clicks] { return !clicks.empty(); }, 5000));
        QCOMPARE(clicks.size(), 1);

        QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(frame);
        QVERIFY(plain);
        QVERIFY(plain->role() != QAccessible::Button);
        QVERIFY(!plain->actionInterface() || plain->actionInterface()->actionNames().isEmpty());
    }

    // Forced white comes with forced black text, so a dark theme cannot write white on white.
    void paintWhite_forcesTheTextColourToo() {
        QWidget w;
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
        w.setPalette(dark);
        PaintWhite(&w);
        QCOMPARE(w.palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(w.palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    // A raised panel is lit from the top left: its last row and column are grey, the rest white,
    // and children placed inside its contents area leave the edges showing.
    void panel_raisedBevel_drawsOnTheOutermostPixels() {
        Panel outer(nullptr, Panel::Bevel::Raised);
        outer.resize(40, 20);
        Panel inner(&outer);
        inner.setGeometry(outer.contentsRect());
        const QImage img = outer.grab().toImage();
        const QColor grey(0xA0, 0xA0, 0xA0);
        QCOMPARE(outer.contentsRect(), QRect(1, 1, 38, 18));
        QCOMPARE(img.pixelColor(20, 19), grey);
        QCOMPARE(img.pixelColor(39, 10), grey);
        QCOMPARE(img.pixelColor(20, 0), QColor(Qt::white));
        QCOMPARE(img.pixelColor(0, 10), QColor(Qt::white));
        QCOMPARE(img.pixelColor(20, 18), QColor(Qt::white));
    }

    void scaling_followsDensityAndTextHeight() {
        const WindowFont font{QStringLiteral("MS Sans Serif"), 14};
        // At the designed density the window font keeps its height; its text height sets the factor.
        const Scaling atDesign(font, kDesign120, 120);
        QCOMPARE(atDesign.windowFont().pixelSize(), 14);
        QCOMPARE(atDesign.denominator(), 16);
        QCOMPARE(atDesign.numerator(), QFontMetrics(DesignFont(QStringLiteral("MS Sans Serif"), 14)).height());

        // At 96 dots per inch the font first becomes 14 * 96 / 120 = 11.2 -> 11 px.
        const Scaling at96(font, kDesign120, 96);
        QCOMPARE(at96.windowFont().pixelSize(), 11);
        QCOMPARE(at96.numerator(), QFontMetrics(DesignFont(QStringLiteral("MS Sans Serif"), 11)).height());
        QVERIFY(at96.numerator() < atDesign.numerator());

        // Rounded to the nearest pixel, halves away from zero.
        const int n = at96.numerator();
        QCOMPARE(at96(16), n);
        QCOMPARE(at96(532), (532 * n + 8) / 16);
        QCOMPARE(at96(0), 0);
    }

    void scaling_appliesToChildrenFontsAndClientArea() {
        QWidget window;
        auto* child = new QWidget(&window);
        child->setGeometry(10, 20, 100, 50);
        auto* label =
            new Label(&window, QStringLiteral("Novo"), QPoint(4, 4), DesignFont(QStringLiteral("Arial"), 20, true));
        const Scaling s(WindowFont{QStringLiteral("MS Sans Serif"), 14}, kDesign120, 96);
        s.Apply(&window, 532, 396);
        QCOMPARE(child->geometry(), QRect(s(10), s(20), s(100), s(50)));
        QCOMPARE(label->font().pixelSize(), s(20));
        QVERIFY(label->font().bold());
        QCOMPARE(label->pos(), QPoint(s(4), s(4)));
        QCOMPARE(label->size(), label->sizeHint()); // sized to its text again, in the new font
        QCOMPARE(window.size(), QSize(s(532), s(396)));
        QCOMPARE(window.minimumSize(), window.maximumSize());
    }
};

WIDGET_TEST_MAIN(layer_test, LayerTest)
#include "layer_test.moc"
