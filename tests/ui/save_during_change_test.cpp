// Salvar while a whole-text change runs saves what the change produces, once it is in: never the
// text from before a change the user has already asked for. Cancelling the change cancels the save.
#include "fCode.h"
#include "fVarnel.h"
#include "memo.h"
#include "test_main.h"
#include "widget_test.h"
#include "work_progress.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace {

// The encoded bytes, worked out here: every byte up by the password, modulo 256.
std::string Shifted(const std::string& text, int n) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>((static_cast<unsigned char>(c) + n) % 256);
    return out;
}

} // namespace

class SaveDuringChangeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FormsFixture> fixture_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString Path(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }

private slots:
    void init() {
        // Small parts, one a turn: the change is still under way when Salvar is asked for.
        fixture_ = std::make_unique<FormsFixture>(
            Memo::Settings{.largeFrom = std::size_t{64} << 10, .partBytes = std::size_t{4} << 10, .partsPerTurn = 1});
        dir_ = std::make_unique<QTemporaryDir>();
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmArdivo));
    }
    void cleanup() {
        fixture_.reset();
        dir_.reset();
    }

    // Codificar, Decodificar or Abrir over a large text, then at once Salvar: the file holds the
    // change's result; where the change is cancelled instead, no file is written.
    void save_rightAfterAChange_holdsItsResult_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("cancel");
        for (const char* change : {"Codificar", "Decodificar", "Abrir", "desfazer"})
            for (const bool cancel : {false, true})
                QTest::newRow(QStringLiteral("%1%2").arg(change, cancel ? ", cancelled" : "").toUtf8().constData())
                    << QString::fromLatin1(change) << cancel;
    }
    void save_rightAfterAChange_holdsItsResult() {
        QFETCH(QString, change);
        QFETCH(bool, cancel);
        Memo* memo = frmArdivo->txtTexto;
        std::string plain;
        for (int i = 0; i < 4000; ++i) // 30 parts
            plain.append("um texto qualquer, em linhas\r\n");
        memo->SetText(plain);
        QVERIFY(WaitIdle(memo));
        std::string expected;
        if (change == QLatin1String("Abrir")) {
            expected = Shifted(plain, 3);
            WriteBytes(Path("outro.txt"), expected);
            test_hooks::AnswerNextFileDialog(Path("outro.txt"));
            frmArdivo->Panel5Click();
        } else if (change == QLatin1String("desfazer")) {
            memo->SetText(Shifted(plain, 9));
            QVERIFY(WaitIdle(memo));
            expected = plain;
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        } else {
            const bool encode = change == QLatin1String("Codificar");
            if (encode)
                frmArdivo->Panel6Click();
            else
                frmArdivo->Panel7Click();
            QLineEdit* field = encode ? fCodificador->txtCodificar : fCodificador->txtDecodificar;
            field->setText(QStringLiteral("77"));
            (encode ? fCodificador->btnCodificar : fCodificador->btnDecodificar)->click();
            expected = Shifted(plain, encode ? 77 : 256 - 77);
        }
        QVERIFY(memo->Busy());
        test_hooks::AnswerNextFileDialog(Path("salvo.txt"));
        frmArdivo->Panel4Click();
        if (cancel)
            memo->Cancel();
        QVERIFY(WaitIdle(memo));
        // A large text is written on a thread of its own.
        if (frmArdivo->Gravacao->Pending()) {
            QSignalSpy written(frmArdivo->Gravacao, &BackgroundSave::idle);
            QVERIFY(written.wait(60000));
        }
        if (cancel) {
            QVERIFY(!QFile::exists(Path("salvo.txt")));
            QVERIFY(memo->Text() != expected);
        } else {
            QVERIFY(ReadBytes(Path("salvo.txt")) == expected);
            QVERIFY(memo->Text() == expected);
        }
    }

    // Salvar's own file dialog, a nested event loop, held open across slices of an encode under way
    // and confirmed at several moments: the change goes on beside it unharmed, and the file holds
    // its result.
    void saveDialog_heldOpenDuringAChange_data() {
        QTest::addColumn<int>("holdFor"); // slices
        QTest::newRow("at once") << 0;
        QTest::newRow("after 2 slices") << 2;
        QTest::newRow("after 15 slices") << 15;
    }
    void saveDialog_heldOpenDuringAChange() {
        QFETCH(int, holdFor);
        Memo* memo = frmArdivo->txtTexto;
        std::string plain;
        for (int i = 0; i < 12000; ++i) // 38 parts, more than the dialog is held for
            plain.append(i % 3 ? "linha com LF\n" : "linha com CR\r");
        memo->SetText(plain);
        QVERIFY(WaitIdle(memo));
        memo->Transform([](std::string_view part) { return Shifted(std::string(part), 5); },
                        QStringLiteral("Codificando…"));
        QVERIFY(memo->Busy());
        test_hooks::Reset(); // the real dialog, with its own event loop
        bool confirmed = false;
        std::function<void()> whenShown = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                QTimer::singleShot(0, memo, whenShown); // on the next turn, once it shows
                return;
            }
            QSignalSpy stepped(memo, &Memo::jobStepped);
            while (stepped.size() < holdFor && memo->Busy())
                if (!stepped.wait(10000))
                    break;
            // The name typed into its own folder, as a user would.
            dialog->setDirectory(dir_->path());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("pelo-dialogo.txt"));
            static_cast<QDialog*>(dialog)->accept(); // as its Save button
            confirmed = true;
        };
        QTimer::singleShot(0, memo, whenShown);
        frmArdivo->Panel4Click();
        QVERIFY(confirmed);
        QVERIFY(WaitIdle(memo));
        if (frmArdivo->Gravacao->Pending()) {
            QSignalSpy written(frmArdivo->Gravacao, &BackgroundSave::idle);
            QVERIFY(written.wait(60000));
        }
        const std::string expected = Shifted(plain, 5);
        QVERIFY(memo->Text() == expected);
        QVERIFY(ReadBytes(Path("pelo-dialogo.txt")) == expected);
    }
};

WIDGET_TEST_MAIN(save_during_change_test, SaveDuringChangeTest)
#include "save_during_change_test.moc"
