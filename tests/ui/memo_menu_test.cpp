// The editor's own context menu: its Undo and Redo give back the bytes exactly. The editor knows
// these two commands only by the object names Qt gives them ("edit-undo", "edit-redo", which Qt
// does not document); a Qt that renames them fails here.
#include "memo.h"
#include "test_main.h"
#include "widget_test.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

QByteArray Text(const Memo* memo) {
    return QByteArray::fromStdString(memo->Text());
}

// Right-clicks the editor through its window, as the window system delivers it, and in the menu
// that opens highlights the action named `name` and presses Enter. Returns what went wrong, or
// an empty string.
QString ChooseFromContextMenu(Memo* memo, const QString& name) {
    QString problem = QStringLiteral("no context menu opened");
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        QAction* action = nullptr;
        QStringList names;
        for (QAction* a : menu->actions()) {
            names << a->objectName();
            if (a->objectName() == name)
                action = a;
        }
        if (!action) {
            problem = QStringLiteral("the menu has no %1 among %2").arg(name, names.join(u' '));
            QTest::keyClick(menu, Qt::Key_Escape);
        } else if (!action->isEnabled()) {
            problem = QStringLiteral("%1 is disabled").arg(name);
            QTest::keyClick(menu, Qt::Key_Escape);
        } else {
            problem.clear();
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    poll.start();
    QWidget* viewport = memo->viewport();
    QWindow* window = memo->window()->windowHandle();
    const QPoint at = viewport->mapTo(memo->window(), viewport->rect().center());
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    // The menu runs inside the press; waiting here only matters if it was never opened.
    QTest::qWait(0);
    return problem;
}

} // namespace

class MemoMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoWindow> window_;

private slots:
    void init() {
        window_ = std::make_unique<MemoWindow>(false);
        QVERIFY(window_->active());
    }
    void cleanup() {
        window_.reset();
        QVERIFY2(LeftoverTopLevels().isEmpty(), qPrintable(LeftoverTopLevels()));
    }

    // An edit, then Undo and Redo from the menu: each brings back its text byte for byte, line
    // breaks of every kind and bytes that are not UTF-8 included.
    void undoRedo_fromContextMenu_bringBackEveryByte_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("typed"); // "\r" is Enter
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("typed letters, UTF-8") << QByteArray("ol\xC3\xA1\r\nmundo") << 7 << 7 << QStringLiteral("xy")
                                              << QByteArray("ol\xC3\xA1\r\nmunxydo");
        QTest::newRow("typed over a selection, Windows-1252")
            << QByteArray("caf\xE9\ra\nb") << 1 << 3 << QStringLiteral("Z") << QByteArray("cZ\xE9\ra\nb");
        // The joined line keeps the CR that ended "def"; undo brings back the LF, redo takes it again.
        QTest::newRow("Enter over mixed breaks")
            << QByteArray("abc\ndef\rghi") << 1 << 6 << QStringLiteral("\r") << QByteArray("a\rf\rghi");
        QTest::newRow("typed over a lone CR and LF")
            << QByteArray("a\rb\nc\r\nd") << 1 << 4 << QStringLiteral("-") << QByteArray("a-c\r\nd");
    }
    void undoRedo_fromContextMenu_bringBackEveryByte() {
        QFETCH(QByteArray, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, typed);
        QFETCH(QByteArray, after);
        Memo* memo = window_->memo();
        memo->SetText(before.toStdString());
        QTextCursor c = memo->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        memo->setTextCursor(c);
        for (const QChar ch : typed) {
            if (ch == u'\r')
                QTest::keyClick(memo, Qt::Key_Return);
            else
                QTest::keyClick(memo, ch.toLatin1());
        }
        QCOMPARE(Text(memo), after);

        const QString undone = ChooseFromContextMenu(memo, QStringLiteral("edit-undo"));
        QVERIFY2(undone.isEmpty(), qPrintable(undone));
        QCOMPARE(Text(memo), before);

        const QString redone = ChooseFromContextMenu(memo, QStringLiteral("edit-redo"));
        QVERIFY2(redone.isEmpty(), qPrintable(redone));
        QCOMPARE(Text(memo), after);
    }
};

WIDGET_TEST_MAIN(memo_menu_test, MemoMenuTest)
#include "memo_menu_test.moc"
