// A whole-text change is one job: nested event loops run beside it (a context menu, a box) and
// change none of its bytes; the document it replaces goes safely; one progress window follows the
// whole change, over the window that started it; and Salvar during a change saves its result.
#include "boxes.h"
#include "fCode.h"
#include "fVarnel.h"
#include "memo.h"
#include "shown_text.h"
#include "test_main.h"
#include "widget_test.h"
#include "work_progress.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// A text of at least size bytes that takes every path of the fill: a first line far longer than a
// part, then lines ending in a mix of CR LF, LF and CR, the most common break of the first part a
// soft one.
std::string MixedText(std::size_t size) {
    std::string bytes(24000, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 7)
        bytes[i] = ' ';
    const char* breaks[] = {"\r\n", "\n", "\r", "\r\n", "\n"};
    for (std::size_t i = 0; bytes.size() < size; ++i)
        bytes.append(breaks[i % 5]).append("linha ").append(std::to_string(i)).append(i % 3 ? " \xE9" : "");
    return bytes;
}

// Waits for count slices of the change under way; false where it ended first.
bool WaitSlices(Memo* memo, int count) {
    QSignalSpy stepped(memo, &Memo::jobStepped);
    while (stepped.size() < count) {
        if (!memo->Busy())
            return false;
        if (!stepped.wait(10000))
            return false;
    }
    return true;
}

// The width a document's first line is laid out for (its text width less the margins), laying it
// out where it is not.
qreal FirstLineWidth(const QTextDocument* doc) {
    const auto* layout = qobject_cast<const QPlainTextDocumentLayout*>(doc->documentLayout());
    layout->ensureBlockLayout(doc->firstBlock());
    return doc->firstBlock().layout()->lineAt(0).width();
}

// How many lines the first line of shown wraps into in a plain Qt editor of the given size, set
// up as the editor is: worked out apart from the editor under test.
int WrappedLinesApart(const QString& shown, QSize size, const QFont& font) {
    QPlainTextEdit plain;
    plain.setFont(font);
    plain.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    plain.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    plain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain.resize(size);
    plain.setPlainText(shown);
    plain.show();
    if (!QTest::qWaitForWindowExposed(&plain))
        return -1;
    const auto* layout = qobject_cast<const QPlainTextDocumentLayout*>(plain.document()->documentLayout());
    layout->ensureBlockLayout(plain.document()->firstBlock());
    return plain.document()->firstBlock().layout()->lineCount();
}

WorkProgress* ProgressOf(const Memo* memo) {
    const QList<WorkProgress*> all = memo->window()->findChildren<WorkProgress*>();
    return all.isEmpty() ? nullptr : all.front();
}

} // namespace

class MemoJobTest : public QObject {
    Q_OBJECT

    static constexpr std::size_t kPartBytes = std::size_t{4} << 10;

    std::unique_ptr<MemoWindow> window_;
    Memo* memo_ = nullptr;

    // The view that shows a large text while it goes in, where one does.
    QPlainTextEdit* ShowingView() const {
        const QList<QPlainTextEdit*> views = memo_->findChildren<QPlainTextEdit*>();
        return views.isEmpty() ? memo_ : views.front();
    }
    // Whether at least lines lines show, in whatever shows them.
    bool Shows(int lines) const { return ShowingView()->document()->blockCount() >= lines; }

    // What the editor shows is what the bytes show when opened afresh in its view.
    void CheckShownIsWhatTheBytesShow() {
        const shown_text::Shown fresh = shown_text::Show(memo_->View(), memo_->Text());
        QString held = memo_->document()->toRawText();
        held.replace(QChar::ParagraphSeparator, u'\n');
        QCOMPARE(held, QString::fromStdU16String(fresh.text));
    }

    // A fresh editor with settings in place of the one init() made (test hooks are reset).
    bool Remake(const Memo::Settings& settings) {
        window_.reset();
        window_ = std::make_unique<MemoWindow>(false, settings);
        memo_ = window_->memo();
        return window_->active();
    }

private slots:
    void init() {
        // Small parts, one a turn: the change takes many slices.
        QVERIFY(Remake({.largeFrom = std::size_t{64} << 10, .partBytes = kPartBytes, .partsPerTurn = 1}));
    }
    void cleanup() {
        window_.reset();
        memo_ = nullptr;
        QVERIFY2(LeftoverTopLevels().isEmpty(), qPrintable(LeftoverTopLevels()));
    }

    // A context menu or a box opened while a large text goes in, held open across slices and then
    // closed: the text that ends up in the editor is the one taken, byte for byte, breaks and their
    // records included. Also where the menu's command runs after it closes.
    void nestedLoop_whileATextGoesIn_changesNoByte_data() {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<int>("openAfter");  // slices
        QTest::addColumn<int>("holdFor");    // slices
        QTest::addColumn<bool>("selectAll"); // chosen from the menu as it closes
        for (const bool menu : {true, false})
            for (const auto& [openAfter, holdFor] : {std::pair{0, 1}, {1, 3}, {4, 12}, {10, 40}}) {
                const QByteArray name = QStringLiteral("%1 after %2, held %3")
                                            .arg(menu ? "menu" : "box")
                                            .arg(openAfter)
                                            .arg(holdFor)
                                            .toUtf8();
                QTest::newRow(name.constData()) << menu << openAfter << holdFor << false;
            }
        QTest::newRow("menu, Select All chosen") << true << 2 << 5 << true;
    }
    void nestedLoop_whileATextGoesIn_changesNoByte() {
        QFETCH(bool, menu);
        QFETCH(int, openAfter);
        QFETCH(int, holdFor);
        QFETCH(bool, selectAll);
        // Large enough to go in by parts, with parts to spare after the loop closes.
        const std::string bytes =
            MixedText(std::max(std::size_t{80} << 10, static_cast<std::size_t>(openAfter + holdFor + 12) * kPartBytes));
        memo_->SetText(bytes);
        QVERIFY(memo_->Busy());
        QVERIFY(openAfter == 0 || WaitSlices(memo_, openAfter));
        QVERIFY(memo_->Busy());
        bool closed = false;
        bool stillBusy = false;
        QTimer::singleShot(0, memo_, [&] {
            QWidget* open = menu ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
            QVERIFY(open != nullptr);
            stillBusy = WaitSlices(memo_, holdFor);
            if (auto* m = qobject_cast<QMenu*>(open); m && selectAll) {
                const QList<QAction*> actions = m->actions();
                for (QAction* a : actions)
                    if (a->objectName() == QLatin1String("select-all"))
                        a->trigger();
            }
            QTest::keyClick(open, Qt::Key_Escape);
            closed = true;
        });
        if (menu) {
            const QPoint at = memo_->viewport()->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo_->viewport()->mapToGlobal(at));
            QApplication::sendEvent(memo_->viewport(), &event);
        } else {
            test_hooks::Reset(); // a real box, with its own event loop
            boxes::ShowError(QStringLiteral("uma caixa qualquer"));
        }
        QVERIFY(closed);
        QVERIFY2(stillBusy, "the change ended before the loop closed: the row shows nothing");
        QVERIFY(WaitIdle(memo_));
        QCOMPARE(memo_->Text().size(), bytes.size());
        QVERIFY(memo_->Text() == bytes);
        CheckShownIsWhatTheBytesShow();
    }

    // Qt's text control keeps cursors of its own on a document (a double-clicked word, a triple
    // click's line) that its setDocument leaves alone: the replaced document must go where those
    // cursors are, on this thread, and a click after it must be safe (run under ASan).
    void replacedDocument_afterADoubleClick_goesSafely() {
        QVERIFY(Remake({}));
        std::string large;
        for (int i = 0; i < 40000; ++i)
            large.append("palavra outra coisa\r\n");
        memo_->SetText(large);
        QVERIFY(WaitIdle(memo_));
        QWidget* viewport = memo_->viewport();
        const QPoint word(20, 8);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, word);
        QVERIFY(memo_->textCursor().hasSelection());
        std::string other = large;
        for (char& c : other)
            if (c == 'a')
                c = 'o';
        memo_->SetText(other);
        QVERIFY(WaitIdle(memo_));
        QSignalSpy destroyed(memo_->document(), &QObject::destroyed); // the document shown stays
        QVERIFY(WaitUntil([this] { return memo_->Settled(); }, 10000));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, word);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, word);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 30));
        QCOMPARE(destroyed.size(), 0);
        QVERIFY(memo_->Text() == other);
    }

    // One job, one progress window, for a change that reads the text shown back first: the same
    // window from start to end, its bar only going forward, from 0 to 100 % once.
    void oneChange_oneProgressWindow_goingForwardOnce() {
        std::string before;
        for (int i = 0; i < 20000; ++i)
            before.append("texto anterior, linha comum\n");
        memo_->SetText(before);
        QVERIFY(WaitIdle(memo_));
        // Edited, so that its bytes are not known: the change reads them back first.
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClick(memo_, 'z');
        memo_->Transform([](std::string_view part) { return std::string(part.size(), 'q'); },
                         QStringLiteral("Codificando…"));
        QVERIFY(memo_->Busy());
        QPointer<WorkProgress> first = ProgressOf(memo_);
        QVERIFY(first != nullptr);
        QList<int> values;
        QSignalSpy stepped(memo_, &Memo::jobStepped);
        connect(memo_, &Memo::jobStepped, this, [&] {
            QCOMPARE(ProgressOf(memo_), first.data());
            values << first->findChild<QProgressBar*>()->value();
        });
        QVERIFY(WaitIdle(memo_));
        QVERIFY(first.isNull());
        QVERIFY(values.size() > 10);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(values.back() > 80);
        QCOMPARE(memo_->Text(), std::string(before.size() + 1, 'q'));
    }

    // Cancel once the new text has started to go in shows the text before exactly as it was: the
    // same document, its bytes, its view and most common break, its cursor and selection, where it
    // was scrolled to and its own undo steps; also where keys moved about or the editor was resized
    // while the new one went in (then its lines wrap for the new width).
    void cancelPartWayIn_showsTheTextBeforeAsItWas_data() {
        QTest::addColumn<bool>("keys");
        QTest::addColumn<int>("widen"); // pixels
        QTest::newRow("left alone") << false << 0;
        QTest::newRow("keys moved about meanwhile") << true << 0;
        QTest::newRow("narrowed meanwhile") << false << -120;
        QTest::newRow("widened meanwhile") << true << 160;
    }
    void cancelPartWayIn_showsTheTextBeforeAsItWas() {
        QFETCH(bool, keys);
        QFETCH(int, widen);
        // Windows-1252, lone LF its most common break, one long first line that wraps, large enough
        // to be read back first.
        std::string before(3000, 'w');
        for (std::size_t i = 5; i < before.size(); i += 9)
            before[i] = ' ';
        for (int i = 0; i < 6000; ++i)
            before.append(i % 4 ? "\n" : "\r\n").append("caf\xE9 linha ").append(std::to_string(i));
        memo_->SetText(before);
        QVERIFY(WaitIdle(memo_));
        QCOMPARE(memo_->View(), shown_text::View::Windows1252);
        // An edit of the user's own, which undo must still find.
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClick(memo_, 'k');
        const std::string typed = memo_->Text();
        QCOMPARE(typed, before + "k");
        const int undoSteps = memo_->document()->availableUndoSteps();
        QVERIFY(undoSteps > 0);
        QTextCursor selected(memo_->document());
        selected.setPosition(memo_->document()->findBlockByNumber(2000).position() + 3);
        selected.setPosition(memo_->document()->findBlockByNumber(2003).position() + 1, QTextCursor::KeepAnchor);
        memo_->setTextCursor(selected);
        memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum() / 3);
        const int scroll = memo_->verticalScrollBar()->value();
        QVERIFY(scroll > 0);
        const int topLine = memo_->cursorForPosition(QPoint(1, 1)).blockNumber();
        QVERIFY(topLine > 1000);
        const QPointer<QTextDocument> shown = memo_->document();

        std::string other;
        for (int i = 0; i < 20000; ++i)
            other.append("outro texto, ação ").append(std::to_string(i)).append("\r\n");
        memo_->SetText(other);
        QVERIFY(WaitSlices(memo_, 3));
        test_hooks::RecordTextWork();
        QVERIFY(WaitUntil([] { return !test_hooks::TextWorks().empty(); }, 10000));
        QVERIFY(WaitSlices(memo_, 2)); // part of the new text is in
        QVERIFY(memo_->Busy());
        QCOMPARE(memo_->Text(), other);
        if (keys) {
            QTest::keyClick(memo_, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(memo_, Qt::Key_PageUp);
            QTest::keyClick(memo_, Qt::Key_Left, Qt::ShiftModifier);
        }
        const QSize size = memo_->window()->size();
        const int width = memo_->viewport()->width();
        if (widen != 0) {
            memo_->window()->resize(size.width() + widen, size.height());
            QVERIFY(WaitUntil([&] { return memo_->viewport()->width() == width + widen; }, 10000));
            QVERIFY(WaitSlices(memo_, 1));
        }
        memo_->Cancel();
        QVERIFY(!memo_->Busy());
        QCOMPARE(memo_->document(), shown.data());
        QCOMPARE(memo_->Text(), typed);
        QCOMPARE(memo_->View(), shown_text::View::Windows1252);
        QCOMPARE(memo_->textCursor().anchor(), selected.anchor());
        QCOMPARE(memo_->textCursor().position(), selected.position());
        // Scrolled to the same line; where the lines wrap as before, to the same place in it.
        QCOMPARE(memo_->cursorForPosition(QPoint(1, 1)).blockNumber(), topLine);
        if (widen == 0)
            QCOMPARE(memo_->verticalScrollBar()->value(), scroll);
        QCOMPARE(FirstLineWidth(memo_->document()),
                 memo_->viewport()->width() - 2 * memo_->document()->documentMargin());
        const QString firstLine = memo_->document()->firstBlock().text();
        QCOMPARE(memo_->document()->firstBlock().layout()->lineCount(),
                 WrappedLinesApart(firstLine, memo_->size(), memo_->font()));
        CheckShownIsWhatTheBytesShow();
        QVERIFY(WaitIdle(memo_));
        // Its own undo steps are all there: the last takes the typed letter back.
        QCOMPARE(memo_->document()->availableUndoSteps(), undoSteps);
        QTest::keySequence(memo_, QKeySequence::Undo);
        QCOMPARE(memo_->Text(), before);
        QVERIFY(!shown.isNull());
    }

    // While a large text goes in, the keys that scroll scroll what shows, and once it is all in it
    // stays scrolled where it was, on the same line.
    void whileATextGoesIn_keysScrollWhatShows_andItStaysThere() {
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text.append("linha ").append(std::to_string(i)).append(" de um texto comprido\n");
        memo_->SetText(text);
        QVERIFY(memo_->Busy());
        // Enough of it in for a few screens.
        QVERIFY(WaitUntil([this] { return !memo_->Busy() || Shows(300); }, 20000));
        QVERIFY(memo_->Busy());
        QPlainTextEdit* shows = ShowingView();
        QVERIFY(shows != nullptr);
        const int atStart = shows->cursorForPosition(QPoint(1, 1)).blockNumber();
        QTest::keyClick(memo_, Qt::Key_PageDown);
        QTest::keyClick(memo_, Qt::Key_PageDown);
        const int top = shows->cursorForPosition(QPoint(1, 1)).blockNumber();
        QVERIFY2(top > atStart, qPrintable(QStringLiteral("%1 %2").arg(atStart).arg(top)));
        memo_->Finish();
        QVERIFY(!memo_->Busy());
        QVERIFY(memo_->Text() == text);
        QCOMPARE(memo_->cursorForPosition(QPoint(1, 1)).blockNumber(), top);
        QCOMPARE(memo_->findChildren<QPlainTextEdit*>().size(), 0);
    }

    // A large text once in is laid out for the editor's width, and again for each new width.
    void largeTextIn_wrapsForTheEditorsWidth_afterResizes() {
        std::string text(4000, 'p');
        for (std::size_t i = 3; i < text.size(); i += 8)
            text[i] = ' ';
        for (int i = 0; i < 20000; ++i)
            text.append("\nlinha comum ").append(std::to_string(i));
        memo_->SetText(text);
        QVERIFY(memo_->Busy());
        QVERIFY(WaitIdle(memo_));
        QVERIFY(memo_->Text() == text);
        const QSize size = memo_->window()->size();
        for (const int widen : {0, -150, 90, 200}) {
            const int width = memo_->viewport()->width();
            if (widen != 0) {
                memo_->window()->resize(memo_->window()->width() + widen, size.height());
                QVERIFY(WaitUntil([&] { return memo_->viewport()->width() == width + widen; }, 10000));
            }
            QCOMPARE(FirstLineWidth(memo_->document()),
                     memo_->viewport()->width() - 2 * memo_->document()->documentMargin());
            QCOMPARE(memo_->document()->firstBlock().layout()->lineCount(),
                     WrappedLinesApart(memo_->document()->firstBlock().text(), memo_->size(), memo_->font()));
        }
    }

    // The progress window over a dialog that started the change: its child, so above it, of a
    // fixed size, with no maximize button, titled with the work, active as it shows, Cancelar
    // holding the focus with its mark; Esc cancels, and the text is as it was.
    void progressWindow_overTheDialogThatStartedIt_escCancels() {
        QVERIFY(Remake({.largeFrom = std::size_t{64} << 10, .partBytes = 512, .partsPerTurn = 1}));
        QDialog starter(window_->memo()->window(), Qt::Dialog | Qt::WindowStaysOnTopHint);
        starter.resize(200, 100);
        starter.show();
        QVERIFY(WaitActive(&starter));
        const std::string bytes = MixedText(300000);
        memo_->Take(bytes, QStringLiteral("Decodificando…"));
        QVERIFY(memo_->Busy());
        WorkProgress* progress = ProgressOf(memo_);
        QVERIFY(progress != nullptr);
        QCOMPARE(progress->parentWidget(), &starter);
        while (!progress->isVisible())
            QVERIFY(WaitSlices(memo_, 1));
        QVERIFY(progress->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!progress->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(progress->minimumSize(), progress->maximumSize());
        QCOMPARE(progress->windowTitle(), QStringLiteral("Decodificando"));
        QVERIFY(WaitActive(progress));
        QCOMPARE(QApplication::focusWidget(), progress->CancelButton());
        QVERIFY(progress->testAttribute(Qt::WA_KeyboardFocusChange));
        QTest::keyClick(progress->CancelButton(), Qt::Key_Escape);
        QVERIFY(WaitIdle(memo_));
        QVERIFY(memo_->Text() != bytes);
        QCOMPARE(memo_->document()->characterCount(), 1);
    }
};

WIDGET_TEST_MAIN(memo_job_test, MemoJobTest)
#include "memo_job_test.moc"
