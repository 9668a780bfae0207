/*
 * Builds real Qt dialogs and compares the texts Qt puts in them with the Portuguese ones. The
 * order matters: QtTest runs initTestCase first, which sees English and then installs the
 * translations in the application, where the later tests rely on them. The helpers read button
 * texts from short-lived dialogs; the last test goes further and drives a save through to the
 * overwrite question.
 */
#include "translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Drops the mnemonic marks, so "&Sim" compares equal to "Sim". The parameter is a copy, so the
// caller's text keeps its marks.
QString Plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// The box is never shown: setting the standard button is enough to create it with its text.
QString MessageBoxButtonText(QMessageBox::StandardButton which) {
    QMessageBox box;
    box.setStandardButtons(which);
    return box.button(which)->text();
}

// Returns the first button with that role, or null when there is no button box or no match. The
// dialog owns the button, so the pointer must not outlive it.
QAbstractButton* FileDialogButton(const QFileDialog& dialog, QDialogButtonBox::ButtonRole role) {
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (buttons == nullptr) {
        return nullptr;
    }
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == role) {
            return button;
        }
    }
    return nullptr;
}

// Failures come back as marker texts, because QVERIFY cannot be used in a function that returns a
// value. The caller's comparison then fails and shows the marker.
QString FileDialogButtonText(QFileDialog::AcceptMode mode, QDialogButtonBox::ButtonRole role) {
    QFileDialog dialog;
    // A native dialog has no Qt button box for FileDialogButton to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
        return QStringLiteral("<not shown>");
    }
    const QAbstractButton* button = FileDialogButton(dialog, role);
    return button != nullptr ? button->text() : QStringLiteral("<no button>");
}

} // namespace

// Qt's own texts in the program's dialogs must be Portuguese whatever the user's locale: the test runs under an
// English locale, so only InstallQtTranslations can bring them.
class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Proves the checks below can fail: before the translations, Qt speaks English.
        QCOMPARE(Plain(MessageBoxButtonText(QMessageBox::No)), QStringLiteral("No"));
        InstallQtTranslations(*QCoreApplication::instance());
    }

    // Runs after each data row too, and counts hidden windows, so a test's dialogs must be
    // destroyed by the time it returns.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // OK closes every box of the program; Yes and No answer the save dialog's overwrite question.
    void messageBoxButton_isPortuguese_data() {
        QTest::addColumn<QMessageBox::StandardButton>("which");
        QTest::addColumn<QString>("expected");
        // English has the same "OK", so only the other rows can show a missing translation.
        QTest::newRow("ok") << QMessageBox::Ok << QStringLiteral("OK");
        QTest::newRow("yes") << QMessageBox::Yes << QStringLiteral("Sim");
        QTest::newRow("no") << QMessageBox::No << QStringLiteral("Não");
    }
    void messageBoxButton_isPortuguese() {
        QFETCH(QMessageBox::StandardButton, which);
        QFETCH(QString, expected);
        const QString text = MessageBoxButtonText(which);
        qInfo() << "message box button:" << text;
        QCOMPARE(Plain(text), expected);
    }

    void fileDialogButton_isPortuguese_data() {
        QTest::addColumn<QFileDialog::AcceptMode>("mode");
        QTest::addColumn<QDialogButtonBox::ButtonRole>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("save accept") << QFileDialog::AcceptSave << QDialogButtonBox::AcceptRole
                                     << QStringLiteral("Salvar");
        QTest::newRow("save cancel") << QFileDialog::AcceptSave << QDialogButtonBox::RejectRole
                                     << QStringLiteral("Cancelar");
        QTest::newRow("open accept") << QFileDialog::AcceptOpen << QDialogButtonBox::AcceptRole
                                     << QStringLiteral("Abrir");
    }
    void fileDialogButton_isPortuguese() {
        QFETCH(QFileDialog::AcceptMode, mode);
        QFETCH(QDialogButtonBox::ButtonRole, role);
        QFETCH(QString, expected);
        const QString text = FileDialogButtonText(mode, role);
        qInfo() << "file dialog button:" << text;
        QCOMPARE(Plain(text), expected);
    }

    // The real question the save dialog asks before it replaces a file, answered No from a timer.
    void saveOverExistingFile_asksInPortuguese() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // An empty file will do: the question depends only on the name being taken.
        QFile existing(folder.filePath(QStringLiteral("existente.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDirectory(folder.path());
        dialog.selectFile(QStringLiteral("existente.txt"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QString question;
        QStringList answers;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            // Stopping here keeps the handler from running twice, and the inactive timer later
            // proves that a box was found.
            poll.stop();
            question = box->text();
            for (const QAbstractButton* button : box->buttons()) {
                answers << Plain(button->text());
            }
            box->button(QMessageBox::No)->click();
        });
        // Must start before the click, which does not return until the box is answered.
        poll.start(10);
        QAbstractButton* save = FileDialogButton(dialog, QDialogButtonBox::AcceptRole);
        QVERIFY(save != nullptr && save->isEnabled());
        save->click(); // asks, in a nested loop, and stays open on No

        qInfo() << "overwrite question:" << question << answers;
        QVERIFY2(!poll.isActive(), "no question was asked");
        QVERIFY2(question.contains(QStringLiteral("existente.txt")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("já existe")), qPrintable(question));
        // Button order varies with the platform's style, so the answers are compared sorted.
        answers.sort();
        QCOMPARE(answers, (QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}));
        QVERIFY(dialog.isVisible());
        // Accepting would have set the result to 1 and hidden the dialog.
        QCOMPARE(dialog.result(), 0);
    }
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
