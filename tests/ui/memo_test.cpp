#include "memo.h"
#include "widget_test.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray Bytes(const char* s, qsizetype n) {
    return QByteArray(s, n);
}

} // namespace

// Each test gets a fresh editor in a window beside a line edit, so a Tab that moved the focus would show.
class MemoTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MemoWindow> window_;
    Memo* memo_ = nullptr;

    QByteArray Text() const { return QByteArray::fromStdString(memo_->Text()); }
    bool SetText(const QByteArray& bytes) { return memo_->SetText(bytes.toStdString()); }
    void Select(int anchor, int position) {
        QTextCursor c = memo_->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        memo_->setTextCursor(c);
    }
    void CheckUndoRedo(const QByteArray& before, const QByteArray& after) {
        memo_->undo();
        QCOMPARE(Text(), before);
        memo_->redo();
        QCOMPARE(Text(), after);
    }

private slots:
    void init() {
        window_ = std::make_unique<MemoWindow>(true);
        memo_ = window_->memo();
        QVERIFY(window_->active());
    }

    void cleanup() {
        window_.reset();
        memo_ = nullptr;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void setTextThenText_givesBackEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lines");
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        QTest::newRow("all 256 byte values") << all << 3; // LF at 0x0A, then a lone CR at 0x0D
        QTest::newRow("crlf breaks") << QByteArray("um\r\ndois\r\ntr\xEAs") << 3;
        QTest::newRow("lf breaks") << QByteArray("um\ndois\ntr\xEAs") << 3;
        QTest::newRow("cr breaks") << QByteArray("um\rdois\rtr\xEAs") << 3;
        QTest::newRow("lf cr is two breaks") << QByteArray("a\n\rb") << 3;
        QTest::newRow("cr cr lf is two breaks") << QByteArray("a\r\r\nb") << 3;
        QTest::newRow("nul bytes") << Bytes("\0a\0\0b\0", 6) << 1;
        QTest::newRow("empty") << QByteArray() << 1;
        QTest::newRow("trailing break") << QByteArray("a\r\nb\r\n") << 3;
        QTest::newRow("no trailing break") << QByteArray("a\r\nb") << 2;
        QTest::newRow("ends in lone cr") << QByteArray("a\r\nb\r") << 3;
        QTest::newRow("starts with a break") << QByteArray("\nx") << 2;
        QTest::newRow("only breaks") << QByteArray("\r\n\n\r\r\n\r") << 6;
        QTest::newRow("mostly lf with crlf and cr") << QByteArray("a\nb\nc\r\nd\re\nf\n") << 7;
        QTest::newRow("mostly cr with lf") << QByteArray("a\rb\rc\nd\r") << 5;
        QTest::newRow("nbsp, soft hyphen, undefined bytes") << QByteArray("\xA0\xAD\x81\x8D\x8F\x90\x9D") << 1;
    }

    void setTextThenText_givesBackEveryByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lines);
        QCOMPARE(SetText(bytes), !bytes.isEmpty());
        QCOMPARE(Text(), bytes);
        QCOMPARE(memo_->blockCount(), lines);
        QVERIFY(!memo_->document()->isUndoAvailable());
    }

    void setTextEqual_changesNothing_data() { setTextThenText_givesBackEveryByte_data(); }

    void setTextEqual_changesNothing() {
        QFETCH(QByteArray, bytes);
        SetText(bytes);
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClick(memo_, 'x');
        memo_->moveCursor(QTextCursor::Start);
        QTest::keyClick(memo_, Qt::Key_Right);
        const QByteArray typed = Text();
        const int steps = memo_->document()->availableUndoSteps();
        const int position = memo_->textCursor().position();
        QVERIFY(steps > 0);

        QVERIFY(!SetText(typed));
        QCOMPARE(Text(), typed);
        QCOMPARE(memo_->document()->availableUndoSteps(), steps);
        QCOMPARE(memo_->textCursor().position(), position);
        memo_->undo();
        QCOMPARE(Text(), bytes);
    }

    void setTextDifferent_replacesText_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("one letter") << QByteArray("ab") << QByteArray("aB");
        QTest::newRow("crlf to lf") << QByteArray("a\r\nb") << QByteArray("a\nb");
        QTest::newRow("lf to cr") << QByteArray("a\nb") << QByteArray("a\rb");
        QTest::newRow("same breaks in another order") << QByteArray("a\r\nb\nc") << QByteArray("a\nb\r\nc");
        QTest::newRow("trailing cr to crlf") << QByteArray("a\r") << QByteArray("a\r\n");
        QTest::newRow("to empty") << QByteArray("x\n") << QByteArray();
        QTest::newRow("nul to space") << Bytes("a\0b", 3) << QByteArray("a b");
    }

    void setTextDifferent_replacesText() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QVERIFY(SetText(first));
        QVERIFY(SetText(second));
        QCOMPARE(Text(), second);
    }

    void eachByte_showsAsItsWindows1252Character() {
        QByteArray bytes;
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n')
                bytes.append(static_cast<char>(b));
        SetText(bytes);
        const QString shown = memo_->document()->toRawText();
        QCOMPARE(shown.size(), bytes.size());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            QCOMPARE(shown[i].unicode(), ansi::ToUnicode(static_cast<unsigned char>(bytes[i])));
        QCOMPARE(shown[0], QChar(0));
        QCOMPARE(shown[0x80 - 2], QChar(0x20AC));
        QCOMPARE(shown[0xA0 - 2], QChar(0xA0));
    }

    void enter_insertsTheLineBreakOfItsLine_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QByteArray>("after");
        const auto none = Qt::KeyboardModifiers();
        QTest::newRow("in a crlf line") << QByteArray("ab\r\ncd") << 1 << Qt::Key_Return << none
                                        << QByteArray("a\r\nb\r\ncd");
        QTest::newRow("in an lf line") << QByteArray("ab\ncd") << 1 << Qt::Key_Return << none << QByteArray("a\nb\ncd");
        QTest::newRow("in a cr line") << QByteArray("ab\rcd") << 1 << Qt::Key_Return << none << QByteArray("a\rb\rcd");
        QTest::newRow("at the start of an lf line")
            << QByteArray("ab\ncd") << 0 << Qt::Key_Return << none << QByteArray("\nab\ncd");
        QTest::newRow("at the end of an lf line")
            << QByteArray("ab\ncd") << 2 << Qt::Key_Return << none << QByteArray("ab\n\ncd");
        QTest::newRow("in a crlf line among lf lines")
            << QByteArray("a\nb\r\nc\nd\n") << 3 << Qt::Key_Return << none << QByteArray("a\nb\r\n\r\nc\nd\n");
        QTest::newRow("in an lf line among crlf lines")
            << QByteArray("a\r\nb\nc\r\nd") << 3 << Qt::Key_Return << none << QByteArray("a\r\nb\n\nc\r\nd");
        QTest::newRow("on the last line after lf")
            << QByteArray("ab\ncd") << 5 << Qt::Key_Return << none << QByteArray("ab\ncd\n");
        QTest::newRow("on the last line after cr")
            << QByteArray("ab\rcd") << 4 << Qt::Key_Return << none << QByteArray("ab\rc\rd");
        QTest::newRow("on the empty last line after lf")
            << QByteArray("a\r\nb\n") << 4 << Qt::Key_Return << none << QByteArray("a\r\nb\n\n");
        QTest::newRow("in an empty editor") << QByteArray() << 0 << Qt::Key_Return << none << QByteArray("\r\n");
        QTest::newRow("in a single line") << QByteArray("ab") << 1 << Qt::Key_Return << none << QByteArray("a\r\nb");
        QTest::newRow("keypad enter in an lf line")
            << QByteArray("ab\ncd") << 1 << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier)
            << QByteArray("a\nb\ncd");
        QTest::newRow("shift+enter in an lf line")
            << QByteArray("ab\ncd") << 1 << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << QByteArray("a\nb\ncd");
        QTest::newRow("shift+enter in an empty editor")
            << QByteArray() << 0 << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier) << QByteArray("\r\n");
        QTest::newRow("ctrl+enter in a cr line")
            << QByteArray("ab\rcd") << 1 << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier)
            << QByteArray("a\rb\rcd");
        QTest::newRow("alt+enter in a crlf line")
            << QByteArray("ab\r\ncd") << 1 << Qt::Key_Return << Qt::KeyboardModifiers(Qt::AltModifier)
            << QByteArray("a\r\nb\r\ncd");
    }

    void enter_insertsTheLineBreakOfItsLine() {
        QFETCH(QByteArray, before);
        QFETCH(int, position);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QByteArray, after);
        SetText(before);
        Select(position, position);
        QTest::keyClick(memo_, key, modifiers);
        QCOMPARE(Text(), after);
        QCOMPARE(memo_->textCursor().position(), position + 1);
        CheckUndoRedo(before, after);
    }

    void enterOverSelection_joinsThenSplits() {
        SetText("abc\ndef\rghi");
        Select(1, 6); // "bc", the LF, "de"
        QTest::keyClick(memo_, Qt::Key_Return);
        // The joined line "af" ends with the CR that ended "def".
        QCOMPARE(Text(), QByteArray("a\rf\rghi"));
        CheckUndoRedo("abc\ndef\rghi", "a\rf\rghi");
    }

    void deleting_removesExactlyTheBytesDeleted_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("backspace joins an lf line to a crlf line")
            << QByteArray("a\r\nb\nc") << 2 << 2 << Qt::Key_Backspace << QByteArray("ab\nc");
        QTest::newRow("delete at the end of a crlf line")
            << QByteArray("a\r\nb\nc") << 1 << 1 << Qt::Key_Delete << QByteArray("ab\nc");
        QTest::newRow("backspace after a lone cr")
            << QByteArray("x\ry\r\nz") << 2 << 2 << Qt::Key_Backspace << QByteArray("xy\r\nz");
        QTest::newRow("backspace joins the last line")
            << QByteArray("a\rb") << 2 << 2 << Qt::Key_Backspace << QByteArray("ab");
        QTest::newRow("backspace on an empty line")
            << QByteArray("a\n\r\nb") << 2 << 2 << Qt::Key_Backspace << QByteArray("a\r\nb");
        QTest::newRow("delete before the trailing break")
            << QByteArray("a\nb\r") << 3 << 3 << Qt::Key_Delete << QByteArray("a\nb");
        QTest::newRow("backspace over a selection across breaks")
            << QByteArray("a\r\nb\nc\rd") << 1 << 4 << Qt::Key_Backspace << QByteArray("ac\rd");
        QTest::newRow("delete over a selection to the end")
            << QByteArray("a\r\nb\nc") << 1 << 5 << Qt::Key_Delete << QByteArray("a");
        QTest::newRow("backspace in a line keeps the breaks")
            << QByteArray("ab\ncd\r") << 2 << 2 << Qt::Key_Backspace << QByteArray("a\ncd\r");
        // Removing a whole line with its break keeps the break above it, not the one removed.
        QTest::newRow("delete a whole line and its break")
            << QByteArray("a\rb\r\nc") << 2 << 4 << Qt::Key_Delete << QByteArray("a\rc");
        QTest::newRow("backspace a whole line and its break")
            << QByteArray("a\rb\r\nc") << 4 << 2 << Qt::Key_Backspace << QByteArray("a\rc");
        QTest::newRow("backspace after an empty line")
            << QByteArray("a\r\r\nc") << 3 << 3 << Qt::Key_Backspace << QByteArray("a\rc");
        QTest::newRow("delete on an empty line")
            << QByteArray("a\r\r\nc") << 2 << 2 << Qt::Key_Delete << QByteArray("a\rc");
    }

    void deleting_removesExactlyTheBytesDeleted() {
        QFETCH(QByteArray, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(Qt::Key, key);
        QFETCH(QByteArray, after);
        SetText(before);
        Select(anchor, position);
        QTest::keyClick(memo_, key);
        QCOMPARE(Text(), after);
        CheckUndoRedo(before, after);
    }

    void typingOverSelection_keepsTheBreakAfterIt() {
        SetText("a\r\nb\nc\rd");
        Select(1, 4);
        QTest::keyClick(memo_, 'X');
        QCOMPARE(Text(), QByteArray("aXc\rd"));
        CheckUndoRedo("a\r\nb\nc\rd", "aXc\rd");
    }

    void typedCharacter_isStoredAsWindows1252OrQuestionMark_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("e acute") << QStringLiteral("\u00E9") << QByteArray("\xE9");
        QTest::newRow("euro sign") << QStringLiteral("\u20AC") << QByteArray("\x80");
        QTest::newRow("left double quote") << QStringLiteral("\u201C") << QByteArray("\x93");
        QTest::newRow("l with stroke") << QStringLiteral("\u0142") << QByteArray("?");
        QTest::newRow("cjk") << QStringLiteral("\u4E2D") << QByteArray("?");
        QTest::newRow("surrogate pair is one character") << QStringLiteral("\U0001F600") << QByteArray("?");
        QTest::newRow("line separator") << QStringLiteral("\u2028") << QByteArray("?");
        QTest::newRow("paragraph separator") << QStringLiteral("\u2029") << QByteArray("?");
        QTest::newRow("mixed in one event") << QStringLiteral("a\u0142\u00E9") << QByteArray("a?\xE9");
    }

    void typedCharacter_isStoredAsWindows1252OrQuestionMark() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        SetText("[]");
        Select(1, 1);
        QTest::sendKeyEvent(QTest::Click, memo_, static_cast<Qt::Key>(typed[0].toUpper().unicode()), typed,
                            Qt::NoModifier);
        QCOMPARE(Text(), "[" + stored + "]");
        QCOMPARE(memo_->blockCount(), 1);
    }

    void inputMethodCommit_isStoredAsWindows1252OrQuestionMark() {
        SetText("x");
        memo_->moveCursor(QTextCursor::End);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u0142\u4E2D\u00E9\u20AC\r\u2029"));
        QApplication::sendEvent(memo_, &commit);
        QCOMPARE(Text(), QByteArray("x??\xE9\x80??"));
    }

    void tab_insertsTabAndKeepsFocus() {
        QCOMPARE(QApplication::focusWidget(), memo_);
        QTest::keyClick(memo_, 'a');
        QTest::keyClick(memo_, Qt::Key_Tab);
        QTest::keyClick(memo_, 'b');
        QCOMPARE(Text(), QByteArray("a\tb"));
        QCOMPARE(QApplication::focusWidget(), memo_);
    }

    void paste_keepsEachPastedBreak_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("mixed breaks into an empty editor")
            << QStringLiteral("a\r\nb\nc\rd") << QByteArray() << 0 << QByteArray("a\r\nb\nc\rd");
        QTest::newRow("into the middle of an lf line")
            << QStringLiteral("1\r\n2") << QByteArray("xy\nz") << 1 << QByteArray("x1\r\n2y\nz");
        QTest::newRow("onto the last line")
            << QStringLiteral("1\r2") << QByteArray("x\ny") << 3 << QByteArray("x\ny1\r2");
        QTest::newRow("lf cr is two breaks") << QStringLiteral("a\n\rb") << QByteArray() << 0 << QByteArray("a\n\rb");
        QTest::newRow("trailing lone cr") << QStringLiteral("a\r") << QByteArray("z") << 0 << QByteArray("a\rz");
        QTest::newRow("trailing crlf at the end")
            << QStringLiteral("a\r\n") << QByteArray() << 0 << QByteArray("a\r\n");
        QTest::newRow("characters windows-1252 lacks")
            << QStringLiteral("\u0142\u4E2D\U0001F600\u00E9\u20AC") << QByteArray() << 0 << QByteArray("???\xE9\x80");
        QTest::newRow("unicode separators")
            << QStringLiteral("a\u2028b\u2029c") << QByteArray() << 0 << QByteArray("a?b?c");
        QTest::newRow("nul and nbsp") << QString(QChar(0)) + QChar(0xA0) << QByteArray() << 0 << Bytes("\0\xA0", 2);
    }

    void paste_keepsEachPastedBreak() {
        QFETCH(QString, clipboard);
        QFETCH(QByteArray, before);
        QFETCH(int, position);
        QFETCH(QByteArray, after);
        SetText(before);
        Select(position, position);
        QApplication::clipboard()->setText(clipboard);
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), after);
        CheckUndoRedo(before, after);
    }

    void pasteOverSelection_replacesIt() {
        SetText("a\r\nb\nc\rd");
        Select(1, 4);
        QApplication::clipboard()->setText(QStringLiteral("1\n2"));
        memo_->paste();
        QCOMPARE(Text(), QByteArray("a1\n2c\rd"));
        CheckUndoRedo("a\r\nb\nc\rd", "a1\n2c\rd");
    }

    void drop_keepsEachBreak() {
        SetText("xy");
        auto* data = new QMimeData;
        data->setText(QStringLiteral("1\r2\n3"));
        const QPoint at = memo_->cursorRect(memo_->textCursor()).center(); // before "x"
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo_->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo_->viewport(), &drop);
        delete data;
        QCOMPARE(Text(), QByteArray("1\r2\n3xy"));
    }

    void copyAndCut_putTheBytesAsHeld_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QByteArray>("afterCut");
        QTest::newRow("everything") << QByteArray("a\r\nb\nc\rd") << 0 << 7 << QStringLiteral("a\r\nb\nc\rd")
                                    << QByteArray();
        QTest::newRow("across two breaks")
            << QByteArray("a\r\nb\nc\rd") << 1 << 4 << QStringLiteral("\r\nb\n") << QByteArray("ac\rd");
        QTest::newRow("backwards across a cr")
            << QByteArray("a\r\nb\nc\rd") << 7 << 5 << QStringLiteral("\rd") << QByteArray("a\r\nb\nc");
        QTest::newRow("bytes above 0x7f")
            << QByteArray("\xE9\x80\xA0\x81") << 0 << 4 << QStringLiteral("\u00E9\u20AC\u00A0\u0081") << QByteArray();
    }

    void copyAndCut_putTheBytesAsHeld() {
        QFETCH(QByteArray, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, copied);
        QFETCH(QByteArray, afterCut);
        SetText(before);
        Select(anchor, position);
        QTest::keyClick(memo_, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
        QCOMPARE(data->text(), copied);
        QCOMPARE(Text(), before);

        QTest::keyClick(memo_, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(Text(), afterCut);
        QCOMPARE(QApplication::clipboard()->text(), copied);
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), before);
    }

    void undoRedo_walkBackAndForthThroughEachEdit() {
        SetText("ab\ncd");
        std::vector<QByteArray> states{Text()};
        const std::vector<std::function<void()>> edits = {
            [this] {
                Select(1, 1);
                QTest::keyClick(memo_, 'x');
            },
            [this] { QTest::keyClick(memo_, Qt::Key_Return); },
            [this] {
                Select(5, 5);
                QTest::keyClick(memo_, Qt::Key_Backspace);
            },
            [this] {
                QApplication::clipboard()->setText(QStringLiteral("1\r2\r\n"));
                memo_->paste();
            },
            [this] {
                memo_->moveCursor(QTextCursor::End);
                QTest::keyClick(memo_, Qt::Key_Return);
            },
            [this] {
                Select(0, 2);
                QTest::keyClick(memo_, Qt::Key_Delete);
            },
        };
        for (const auto& edit : edits) {
            edit();
            states.push_back(Text());
        }
        QCOMPARE(states.back(), QByteArray("\nb1\r2\r\ncd\r\n"));
        for (auto it = states.rbegin() + 1; it != states.rend(); ++it) {
            memo_->undo();
            QCOMPARE(Text(), *it);
        }
        for (auto it = states.begin() + 1; it != states.end(); ++it) {
            memo_->redo();
            QCOMPARE(Text(), *it);
        }
    }

    void clear_emptiesAndStartsAfreshWithCrLf() {
        SetText("a\nb\n");
        memo_->Clear();
        QCOMPARE(Text(), QByteArray());
        QVERIFY(!memo_->document()->isUndoAvailable());
        QTest::keyClick(memo_, 'x');
        QTest::keyClick(memo_, Qt::Key_Return);
        QTest::keyClick(memo_, 'y');
        QTest::keyClick(memo_, Qt::Key_Return);
        QCOMPARE(Text(), QByteArray("x\r\ny\r\n"));
    }

    void settings_verticalScrollBarOnlyAndWrapping() {
        QCOMPARE(memo_->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo_->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo_->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(!memo_->tabChangesFocus());
        QVERIFY(!memo_->isReadOnly());
        QCOMPARE(memo_->maximumBlockCount(), 0);

        SetText(QByteArray(2000, 'w') + " fim");
        QApplication::processEvents();
        QVERIFY(memo_->document()->firstBlock().layout()->lineCount() > 1);
        QVERIFY(!memo_->horizontalScrollBar()->isVisible());
        QVERIFY(memo_->verticalScrollBar()->isVisible());
    }

    // A long run without a word boundary would take Qt quadratic time to wrap at word boundaries.
    void longWord_wrapsAnywhere_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QTextOption::WrapMode>("wrap");
        const auto words = QTextOption::WrapAtWordBoundaryOrAnywhere;
        QTest::newRow("ordinary lines") << QByteArray("uma linha comum\r\n").repeated(500) << words;
        QTest::newRow("word of 1024 letters") << QByteArray(1024, 'x') << words;
        QTest::newRow("words of 1024 letters between breaks")
            << (QByteArray(1024, 'x') + "\r" + QByteArray(1024, 'y') + "\n" + QByteArray(1024, 'z')) << words;
        QTest::newRow("word of 1025 letters") << QByteArray(1025, 'x') << QTextOption::WrapAnywhere;
        QTest::newRow("encoded text on one line")
            << QByteArray("\xDF\xE2\xF2\xE8\xE3\xF2").repeated(50000) << QTextOption::WrapAnywhere;
    }

    void longWord_wrapsAnywhere() {
        QFETCH(QByteArray, bytes);
        QFETCH(QTextOption::WrapMode, wrap);
        SetText(bytes);
        QCOMPARE(memo_->wordWrapMode(), wrap);
        QApplication::processEvents();
        QCOMPARE(Text(), bytes);
        SetText("curto");
        QCOMPARE(memo_->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    void pastingLongWord_wrapsAnywhereUntilCleared() {
        QApplication::clipboard()->setText(QString(2000, u'x'));
        memo_->paste();
        QCOMPARE(memo_->wordWrapMode(), QTextOption::WrapAnywhere);
        memo_->Clear();
        QCOMPARE(memo_->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    void setText_showsWaitCursorOnlyForLargeText_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("waits");
        QTest::newRow("small") << 10 << false;
        QTest::newRow("over 1 MiB") << 50000 << true;
    }

    void setText_showsWaitCursorOnlyForLargeText() {
        QFETCH(int, lines);
        QFETCH(bool, waits);
        const QByteArray text = QByteArray("uma linha de texto comum\r\n").repeated(lines);
        bool waited = false;
        connect(memo_, &QPlainTextEdit::textChanged, this, [&waited] {
            waited =
                QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        QVERIFY(SetText(text));
        QCOMPARE(waited, waits);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(Text(), text);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

QTEST_MAIN(MemoTest)
#include "memo_test.moc"
