#include "ansi_text.h"
#include "document_model.h"
#include "memo.h"
#include "shown_text.h"
#include "test_main.h"
#include "widget_test.h"
#include "work_progress.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

QByteArray Bytes(const char* s, qsizetype n) {
    return QByteArray(s, n);
}

// An editor that hands out its selection's data the way Qt asks for it for the X selection and for
// drags, and takes a middle-click paste.
class OpenMemo : public Memo {
public:
    using Memo::createMimeDataFromSelection;
    using Memo::insertFromMimeData;
    using Memo::Memo;
};

// An OpenMemo alone in a window, shown and active.
struct OpenMemoWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    OpenMemo* memo = new OpenMemo(window.get());
    OpenMemoWindow() {
        window->resize(400, 300);
        memo->resize(400, 300);
        window->show();
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window.get()))
            memo->setFocus();
    }
    void Select(int anchor, int position) const {
        QTextCursor c = memo->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        memo->setTextCursor(c);
    }
};

// What happens to the text between handing out a selection's data and reading it.
enum class Later {
    Nothing,
    SelectElsewhere,
    TypeOver,
    Backspace,
    Enter,
    PasteOver,
    Undo,
    MiddleClickPaste,
    SetText,
    Clear,
    EditBehindItsBack,
    DestroyEditor
};

} // namespace

Q_DECLARE_METATYPE(Later)

// Each test gets a fresh editor in a window beside a line edit, so a Tab that moved the focus would show.
class MemoTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MemoWindow> window_;
    Memo* memo_ = nullptr;

    QByteArray Text() const { return QByteArray::fromStdString(memo_->Text()); }
    // Waits for a large text to be all in, with the event loop running as in the window.
    bool SetText(const QByteArray& bytes) {
        const bool changed = memo_->SetText(bytes.toStdString());
        if (!WaitIdle(memo_, 60000))
            qFatal("the editor stayed busy");
        return changed;
    }
    void WaitUntilIn() { QVERIFY(WaitIdle(memo_, 60000)); }
    WorkProgress* Progress() const { return memo_->window()->findChild<WorkProgress*>(); }
    void Select(int anchor, int position) {
        QTextCursor c = memo_->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        memo_->setTextCursor(c);
    }
    // What the editor shows is what the bytes show when opened afresh in its view.
    void CheckShownIsWhatTheBytesShow() {
        const shown_text::Shown fresh = shown_text::Show(memo_->View(), memo_->Text());
        QString held = memo_->document()->toRawText();
        held.replace(QChar::ParagraphSeparator, u'\n');
        QCOMPARE(held, QString::fromStdU16String(fresh.text));
    }
    // The text as shown, each soft break (a line break the bytes do not hold) as '|'.
    QString Pieces() const {
        QString held = memo_->document()->toRawText();
        held.replace(QChar::ParagraphSeparator, u'\n');
        const shown_text::Shown real =
            document_model::Unsplit(shown_text::Show(memo_->View(), memo_->Text(), std::size_t{1} << 30));
        QString out;
        std::size_t j = 0;
        for (const QChar c : held) {
            if (j < real.text.size() && c == QChar(real.text[j])) {
                out += c;
                ++j;
            } else if (c == u'\n') {
                out += u'|';
            } else {
                return QStringLiteral("held text differs from the bytes at %1").arg(out.size());
            }
        }
        return j == real.text.size() ? out : QStringLiteral("held text is short of the bytes");
    }
    // A fresh editor with settings in place of the one init() made (test hooks are reset).
    bool Remake(const Memo::Settings& settings) {
        window_.reset();
        window_ = std::make_unique<MemoWindow>(true, settings);
        memo_ = window_->memo();
        return window_->active();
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

    // In the UTF-8 view every character is typed as its UTF-8 bytes; Qt's special ones show as a
    // placeholder and are kept. A character the view cannot hold is refused (see
    // unstorableCharacter_isRefused).
    void typedCharacter_isStoredInTheView_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        const QByteArray utf8 = "[]";
        const QByteArray ansi = "[]\xFF"; // not UTF-8
        QTest::newRow("utf8 e acute") << utf8 << QStringLiteral("\u00E9") << QByteArray("\xC3\xA9");
        QTest::newRow("utf8 euro sign") << utf8 << QStringLiteral("\u20AC") << QByteArray("\xE2\x82\xAC");
        QTest::newRow("utf8 cjk") << utf8 << QStringLiteral("\u4E2D") << QByteArray("\xE4\xB8\xAD");
        QTest::newRow("utf8 emoji") << utf8 << QStringLiteral("\U0001F600") << QByteArray("\xF0\x9F\x98\x80");
        QTest::newRow("utf8 line separator") << utf8 << QStringLiteral("\u2028") << QByteArray("\xE2\x80\xA8");
        QTest::newRow("utf8 paragraph separator") << utf8 << QStringLiteral("\u2029") << QByteArray("\xE2\x80\xA9");
        QTest::newRow("utf8 object replacement") << utf8 << QStringLiteral("\uFFFC") << QByteArray("\xEF\xBF\xBC");
        QTest::newRow("utf8 mixed in one event")
            << utf8 << QStringLiteral("a\u0142\u00E9") << QByteArray("a\xC5\x82\xC3\xA9");
        QTest::newRow("ansi e acute") << ansi << QStringLiteral("\u00E9") << QByteArray("\xE9");
        QTest::newRow("ansi euro sign") << ansi << QStringLiteral("\u20AC") << QByteArray("\x80");
        QTest::newRow("ansi left double quote") << ansi << QStringLiteral("\u201C") << QByteArray("\x93");
        QTest::newRow("ansi mixed in one event") << ansi << QStringLiteral("a\u00E7\u00E9") << QByteArray("a\xE7\xE9");
    }

    void typedCharacter_isStoredInTheView() {
        QFETCH(QByteArray, before);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        SetText(before);
        const shown_text::View view = memo_->View();
        Select(1, 1);
        QTest::sendKeyEvent(QTest::Click, memo_, static_cast<Qt::Key>(typed[0].toUpper().unicode()), typed,
                            Qt::NoModifier);
        QCOMPARE(Text(), "[" + stored + before.mid(1));
        QCOMPARE(memo_->blockCount(), 1);
        QCOMPARE(memo_->View(), view); // typing never switches the view
        CheckShownIsWhatTheBytesShow();
    }

    // A commit the view cannot hold all of is refused whole, like a typed character.
    void inputMethodCommit_isStoredInTheView_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("utf8 held") << QByteArray("x") << QStringLiteral("\u0142\u4E2D\u00E9\u20AC\u2029")
                                   << QByteArray("x\xC5\x82\xE4\xB8\xAD\xC3\xA9\xE2\x82\xAC\xE2\x80\xA9");
        QTest::newRow("utf8 with a cr") << QByteArray("x") << QStringLiteral("\u00E9\r") << QByteArray("x");
        QTest::newRow("utf8 reserved") << QByteArray("x") << QStringLiteral("\u00E9\U000F0041") << QByteArray("x");
        QTest::newRow("ansi held") << QByteArray("x\xFF") << QStringLiteral("\u00E9\u20AC")
                                   << QByteArray("x\xFF\xE9\x80");
        QTest::newRow("ansi l with stroke")
            << QByteArray("x\xFF") << QStringLiteral("\u00E9\u0142") << QByteArray("x\xFF");
    }

    void inputMethodCommit_isStoredInTheView() {
        QFETCH(QByteArray, before);
        QFETCH(QString, commit);
        QFETCH(QByteArray, after);
        SetText(before);
        memo_->moveCursor(QTextCursor::End);
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(memo_, &event);
        QCOMPARE(Text(), after);
        QVERIFY(test_hooks::Boxes().empty());
    }

    // A typed, pasted or dropped text holding a character the text's view cannot hold is refused
    // whole: typing beeps, a paste or drop shows a box naming the first such character. Nothing of
    // it is stored, not even a replacement.
    void unstorableCharacter_isRefused_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("named");
        const QByteArray utf8 = "a\r\nb";
        const QByteArray ansi = "a\r\nb\xFF"; // not UTF-8
        QTest::newRow("ansi l with stroke") << ansi << QStringLiteral("\u0142") << QStringLiteral("“\u0142” (U+0142)");
        QTest::newRow("ansi emoji") << ansi << QStringLiteral("\U0001F600") << QStringLiteral("“\U0001F600” (U+1F600)");
        QTest::newRow("ansi cjk after held ones")
            << ansi << QStringLiteral("ok \u00E9 \u4E2D\u0142") << QStringLiteral("“\u4E2D” (U+4E2D)");
        QTest::newRow("ansi line separator") << ansi << QStringLiteral("x\u2028") << QStringLiteral("U+2028");
        QTest::newRow("ansi paragraph separator") << ansi << QStringLiteral("a\u2029b") << QStringLiteral("U+2029");
        QTest::newRow("utf8 reserved block first") << utf8 << QStringLiteral("\U000F0000") << QStringLiteral("U+F0000");
        QTest::newRow("utf8 reserved block last") << utf8 << QStringLiteral("a\U000F01FF") << QStringLiteral("U+F01FF");
        QTest::newRow("utf8 lone surrogate") << utf8 << QString(QChar(0xD83D)) << QStringLiteral("U+D83D");
    }

    void unstorableCharacter_isRefused() {
        QFETCH(QByteArray, before);
        QFETCH(QString, inserted);
        QFETCH(QString, named);
        const auto check = [&](const char* way, bool box) {
            QCOMPARE(Text(), before);
            if (box) {
                QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
                QVERIFY2(test_hooks::Boxes()[0].text.contains(named), way);
                QVERIFY2(!test_hooks::Boxes()[0].text.contains(u'?'), way);
            } else {
                QVERIFY2(test_hooks::Boxes().empty(), way);
            }
            test_hooks::Reset();
        };
        SetText(before);
        const shown_text::View view = memo_->View();
        Select(1, 4); // over the break
        QTest::sendKeyEvent(QTest::Click, memo_, Qt::Key_unknown, inserted, Qt::NoModifier);
        check("typed", false);

        test_hooks::AnswerNextBox();
        QApplication::clipboard()->setText(inserted);
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        check("pasted", true);

        test_hooks::AnswerNextBox();
        auto data = std::make_unique<QMimeData>();
        data->setText(inserted);
        const QPoint at = memo_->cursorRect(memo_->textCursor()).center();
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo_->viewport(), &enter);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo_->viewport(), &drop);
        QVERIFY(!drop.isAccepted()); // the program it came from keeps its text
        QTRY_COMPARE(test_hooks::Boxes().size(), std::size_t{1});
        check("dropped", true);
        QCOMPARE(memo_->View(), view);
        QVERIFY(!memo_->document()->isUndoAvailable());
    }

    // New, Open and the transforms replace the whole text: each is one undo step that brings the
    // bytes back exactly, in their view, with their breaks. Redo takes the step again.
    void wholeTextChange_isOneUndoStep_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("clear");
        QTest::newRow("utf8 to windows-1252")
            << QByteArray("a\xC3\xA7\xC3\xA3o\r\nfim\nx\r") << QByteArray("\xE7\xE3o\rz\r\n") << false;
        QTest::newRow("windows-1252 to utf8")
            << QByteArray("\xE7\xE3o\rz\r\n\x81") << QByteArray("a\xC3\xA7\xC3\xA3o\n\n") << false;
        QTest::newRow("placeholders and lone breaks")
            << Bytes("\0\xC2\xA0\xEF\xBB\xBF\r\r\n\n\r", 11) << QByteArray("x") << false;
        QTest::newRow("encoded, one long line")
            << QByteArray("palavra ").repeated(2000) << QByteArray("\x80\xA7\xB4\x9D").repeated(4000) << false;
        QTest::newRow("clear mixed breaks") << QByteArray("a\rb\nc\r\nd\n") << QByteArray() << true;
        QTest::newRow("clear windows-1252") << QByteArray("\xE9\r\n\xFF") << QByteArray() << true;
    }

    void wholeTextChange_isOneUndoStep() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, clear);
        SetText(before);
        const shown_text::View viewBefore = memo_->View();
        const QString shownBefore = memo_->document()->toRawText();
        if (clear)
            memo_->Clear();
        else
            QVERIFY(SetText(after));
        const shown_text::View viewAfter = memo_->View();
        for (int round = 0; round < 2; ++round) {
            QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(Text(), before);
            QCOMPARE(memo_->View(), viewBefore);
            QCOMPARE(memo_->document()->toRawText(), shownBefore);
            QTest::keyClick(memo_, round == 0 ? Qt::Key_Y : Qt::Key_Z,
                            round == 0 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(Text(), after);
            QCOMPARE(memo_->View(), viewAfter);
            CheckShownIsWhatTheBytesShow();
        }
        // Back to before, and on to the empty text the editor started with.
        QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), QByteArray());
        QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), QByteArray());
    }

    // Typing after a whole-text change is undone first; then the change; and typing after an undo
    // drops what redo would have brought back.
    void wholeTextChange_undoAfterTypingAndRedoDroppedByTyping() {
        SetText("antes");
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo_, "!!");
        memo_->Clear();
        QTest::keyClicks(memo_, "novo");
        QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), QByteArray());
        QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), QByteArray("antes!!"));
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClick(memo_, 'x');
        QTest::keyClick(memo_, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Text(), QByteArray("antes!!x"));
    }

    // Replacing the text with equal bytes, or clearing an empty one, adds no step.
    void equalWholeText_addsNoStep() {
        SetText("um");
        QVERIFY(SetText("dois"));
        QVERIFY(!SetText("dois"));
        QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), QByteArray("um"));
        memo_->Clear();
        memo_->Clear();
        QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), QByteArray("um"));
    }

    // Undo in the context menu reaches a whole-text change too, and Redo takes it again.
    void wholeTextChange_undoAndRedoFromTheContextMenu() {
        SetText("antes");
        memo_->Clear();
        for (const char* name : {"edit-undo", "edit-redo"}) {
            bool ran = false;
            QTimer::singleShot(0, memo_, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QAction* action = menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
                ran = action && action->isEnabled();
                if (ran)
                    action->trigger();
                if (menu)
                    menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    memo_->viewport()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(memo_->viewport(), &event);
            QVERIFY2(ran, name);
            QCOMPARE(Text(), QByteArray(name == std::string_view("edit-undo") ? "antes" : ""));
        }
    }

    // Half of a placeholder selected counts as U+FFFD, more bytes than the whole text holds: the
    // count of what stays must not wrap around below zero and refuse a one-byte character.
    void capacity_neverWrapsBelowZero() {
        SetText(QByteArray(1, '\0'));
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClick(memo_, 'a');
        memo_->undo(); // the count of bytes held is taken afresh after an undo
        QCOMPARE(Text(), QByteArray(1, '\0'));
        Select(0, 1);
        QTest::keyClick(memo_, 'x');
        QCOMPARE(Text(), QByteArray("x\xEF\xBF\xBD"));
    }

    // The room a typed character needs is counted on the text that stays once the selection goes,
    // for selections of every size, also those that part a surrogate pair, and where the character
    // goes between the two halves of one (each half left alone is written as U+FFFD, three bytes).
    void capacity_countsWhatStaysOfEverySelection() {
        // a, e acute, an emoji and a NUL (each two UTF-16 units; the NUL shows as a placeholder), b.
        const QByteArray text = Bytes("a\xC3\xA9\xF0\x9F\x98\x80\0b", 9);
        struct Character {
            int units;
            std::size_t bytes;
        };
        const std::vector<Character> characters = {{1, 1}, {1, 2}, {2, 4}, {2, 1}, {1, 1}};
        for (int anchor = 0; anchor <= 7; ++anchor)
            for (int position = 0; position <= 7; ++position) {
                const int from = std::min(anchor, position);
                const int to = std::max(anchor, position);
                std::size_t kept = 0;
                int at = 0;
                for (const Character& c : characters) {
                    const int inside = std::max(0, std::min(at + c.units, to) - std::max(at, from));
                    const bool parted = (from > at && from < at + c.units) || (to > at && to < at + c.units);
                    kept += parted ? static_cast<std::size_t>(c.units - inside) * 3 : inside == 0 ? c.bytes : 0;
                    at += c.units;
                }
                for (const bool room : {false, true}) {
                    const QString row =
                        QStringLiteral("selection %1..%2, %3").arg(anchor).arg(position).arg(room ? "room" : "full");
                    QVERIFY(Remake({.capacity = kept + (room ? 1 : 0)}));
                    SetText(text);
                    Select(anchor, position);
                    QTest::keyClick(memo_, 'x');
                    if (room)
                        QVERIFY2(static_cast<std::size_t>(Text().size()) == kept + 1, qPrintable(row));
                    else
                        QVERIFY2(Text() == text, qPrintable(row));
                }
            }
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
        QTest::newRow("characters windows-1252 holds") << QStringLiteral("\u00E9\u20AC\u201C\u0081")
                                                       << QByteArray("\xFF") << 0 << QByteArray("\xE9\x80\x93\x81\xFF");
        QTest::newRow("nul and nbsp in windows-1252")
            << QString(QChar(0)) + QChar(0xA0) << QByteArray("\xFF") << 0 << Bytes("\0\xA0\xFF", 3);
        QTest::newRow("utf8 characters") << QStringLiteral("\u0142\u4E2D\U0001F600\u00E9\u20AC") << QByteArray() << 0
                                         << QByteArray("\xC5\x82\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC");
        QTest::newRow("unicode separators in utf8") << QStringLiteral("a\u2028b\u2029c") << QByteArray() << 0
                                                    << QByteArray("a\xE2\x80\xA8"
                                                                  "b\xE2\x80\xA9"
                                                                  "c");
        QTest::newRow("nul and nbsp in utf8")
            << QString(QChar(0)) + QChar(0xA0) << QByteArray() << 0 << Bytes("\0\xC2\xA0", 3);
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

    void setText_choosesTheViewFromTheBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("abc") << true << QStringLiteral("abc");
        QTest::newRow("utf8 portuguese") << QByteArray("a\xC3\xA7\xC3\xA3o") << true
                                         << QStringLiteral("a\u00E7\u00E3o");
        QTest::newRow("windows-1252 portuguese")
            << QByteArray("a\xE7\xE3o") << false << QStringLiteral("a\u00E7\u00E3o");
        QTest::newRow("utf8 read as windows-1252 would be wrong")
            << QByteArray("\xE2\x80\x9Cok\xE2\x80\x9D") << true << QStringLiteral("\u201Cok\u201D");
        QTest::newRow("cut short") << QByteArray("a\xC3") << false << QStringLiteral("a\u00C3");
    }

    void setText_choosesTheViewFromTheBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(QString, shown);
        SetText(bytes);
        QCOMPARE(memo_->View() == shown_text::View::Utf8, utf8);
        QCOMPARE(memo_->document()->toRawText(), shown);
        QCOMPARE(Text(), bytes);
    }

    // Each character Qt's text document would change or hide: kept byte for byte, shown as a
    // visible placeholder, and left alone by typing and deleting beside it, by copy and paste.
    void qtSpecialCharacter_isKeptAndShownInTheUtf8View_data() {
        QTest::addColumn<QByteArray>("special");
        QTest::newRow("line separator") << QByteArray("\xE2\x80\xA8");
        QTest::newRow("paragraph separator") << QByteArray("\xE2\x80\xA9");
        QTest::newRow("nbsp") << QByteArray("\xC2\xA0");
        QTest::newRow("frame start") << QByteArray("\xEF\xB7\x90");
        QTest::newRow("frame end") << QByteArray("\xEF\xB7\x91");
        QTest::newRow("object replacement") << QByteArray("\xEF\xBF\xBC");
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("nul") << Bytes("\0", 1);
        QTest::newRow("escape") << QByteArray("\x1B");
        QTest::newRow("vertical tab") << QByteArray("\x0B");
        QTest::newRow("form feed") << QByteArray("\x0C");
        QTest::newRow("delete") << QByteArray("\x7F");
        QTest::newRow("next line c1") << QByteArray("\xC2\x85");
        QTest::newRow("soft hyphen") << QByteArray("\xC2\xAD");
    }

    void qtSpecialCharacter_isKeptAndShownInTheUtf8View() {
        QFETCH(QByteArray, special);
        const QByteArray bytes = special + "a" + special + "\r\nb" + special;
        QVERIFY(SetText(bytes));
        QCOMPARE(memo_->View(), shown_text::View::Utf8);
        QCOMPARE(Text(), bytes);
        QCOMPARE(memo_->blockCount(), 2);
        const QString shown = memo_->document()->toRawText();
        for (QChar c : shown) {
            QVERIFY2(c == QChar::ParagraphSeparator || c.isPrint() || c.isSurrogate(), qPrintable(shown));
            QVERIFY(c != QChar::LineSeparator && c != QChar::ObjectReplacementCharacter && c != QChar(0xFEFF));
        }
        // Typing on both sides of the first one, and Backspace over what was typed.
        const int after = memo_->document()->firstBlock().text().indexOf(u'a');
        Select(after, after);
        QTest::keyClick(memo_, 'x');
        Select(0, 0);
        QTest::keyClick(memo_, 'y');
        QCOMPARE(Text(), "y" + special + "xa" + special + "\r\nb" + special);
        QTest::keyClick(memo_, Qt::Key_Backspace);
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClick(memo_, 'z');
        QCOMPARE(Text(), special + "xa" + special + "\r\nb" + special + "z");
        CheckShownIsWhatTheBytesShow();
        // Copied and pasted back, it is the same bytes again.
        memo_->selectAll();
        memo_->copy();
        memo_->moveCursor(QTextCursor::End);
        memo_->paste();
        const QByteArray once = special + "xa" + special + "\r\nb" + special + "z";
        QCOMPARE(Text(), once + once);
    }

    // Where a lone CR and a lone LF would meet, the editor keeps what it shows in the bytes.
    void breakSeam_showsWhatTheBytesHold_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("action"); // a key, or "paste:" and the text
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("lines");
        QTest::newRow("backspace the line between cr and lf")
            << QByteArray("a\rX\nb") << 3 << 3 << QStringLiteral("backspace") << QByteArray("a\r\nb") << 2;
        QTest::newRow("delete the line between cr and lf")
            << QByteArray("a\rX\nb") << 2 << 2 << QStringLiteral("delete") << QByteArray("a\r\nb") << 2;
        QTest::newRow("delete across lines to a cr lf seam")
            << QByteArray("a\rX\r\nY\nb") << 2 << 5 << QStringLiteral("delete") << QByteArray("a\r\nb") << 2;
        QTest::newRow("enter after a lone cr")
            << QByteArray("a\rb\nc") << 2 << 2 << QStringLiteral("enter") << QByteArray("a\r\r\nb\nc") << 4;
        QTest::newRow("paste lf after a lone cr")
            << QByteArray("a\rb") << 2 << 2 << QStringLiteral("paste:\nx") << QByteArray("a\r\r\nxb") << 3;
        QTest::newRow("paste cr before a lone lf")
            << QByteArray("a\nb") << 1 << 1 << QStringLiteral("paste:x\r") << QByteArray("ax\r\n\nb") << 3;
        QTest::newRow("paste over the line between")
            << QByteArray("a\rX\nb") << 2 << 3 << QStringLiteral("paste:\n") << QByteArray("a\r\r\n\nb") << 4;
        QTest::newRow("cut the line between")
            << QByteArray("a\rX\nb") << 2 << 3 << QStringLiteral("cut") << QByteArray("a\r\nb") << 2;
    }

    void breakSeam_showsWhatTheBytesHold() {
        QFETCH(QByteArray, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, action);
        QFETCH(QByteArray, after);
        QFETCH(int, lines);
        SetText(before);
        const int linesBefore = memo_->blockCount();
        Select(anchor, position);
        if (action == QLatin1String("backspace")) {
            QTest::keyClick(memo_, Qt::Key_Backspace);
        } else if (action == QLatin1String("delete")) {
            QTest::keyClick(memo_, Qt::Key_Delete);
        } else if (action == QLatin1String("enter")) {
            QTest::keyClick(memo_, Qt::Key_Return);
        } else if (action == QLatin1String("cut")) {
            QTest::keyClick(memo_, Qt::Key_X, Qt::ControlModifier);
        } else {
            QApplication::clipboard()->setText(action.mid(6));
            QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(Text(), after);
        QCOMPARE(memo_->blockCount(), lines);
        CheckShownIsWhatTheBytesShow();
        memo_->undo();
        QCOMPARE(Text(), before);
        QCOMPARE(memo_->blockCount(), linesBefore);
        CheckShownIsWhatTheBytesShow();
        memo_->redo();
        QCOMPARE(Text(), after);
        QCOMPARE(memo_->blockCount(), lines);
        CheckShownIsWhatTheBytesShow();
    }

    // The break records rely on this: joining two blocks keeps the format of one of them, the
    // first's unless the join emptied it, then the second's.
    void qtJoin_keepsOneOfTheTwoFormats() {
        for (const bool firstEmpty : {false, true}) {
            QTextDocument doc;
            QTextCursor cursor(&doc);
            QTextBlockFormat a;
            a.setProperty(QTextFormat::UserProperty + 9, 1);
            QTextBlockFormat b;
            b.setProperty(QTextFormat::UserProperty + 9, 2);
            cursor.setBlockFormat(a);
            if (!firstEmpty)
                cursor.insertText(QStringLiteral("um"));
            cursor.insertBlock(b);
            cursor.insertText(QStringLiteral("dois"));
            cursor.setPosition(doc.firstBlock().length() - 1);
            cursor.deleteChar();
            QCOMPARE(doc.blockCount(), 1);
            QCOMPARE(doc.firstBlock().blockFormat().property(QTextFormat::UserProperty + 9).toInt(),
                     firstEmpty ? 2 : 1);
        }
    }

    // A small capacity stands in for the real one: typing past it beeps, pasting past it shows the
    // box, and the text stays as it was.
    void capacity_refusesTypingAndPastingPastIt_data() {
        QTest::addColumn<QByteArray>("full");
        QTest::newRow("utf8") << QByteArray("a\xC3\xA7\xC3\xA3o\r\n").repeated(100);
        QTest::newRow("windows-1252") << QByteArray("a\xE7\xE3o\r\n").repeated(100);
        QTest::newRow("lone breaks") << QByteArray("ab\rcd\n").repeated(100);
        // Soft breaks hold no bytes: they take none of the capacity.
        QTest::newRow("one line in pieces") << QByteArray("palavra\xE7 ").repeated(1000);
        QTest::newRow("lines in pieces") << (QByteArray("palavra ").repeated(600) + "\n").repeated(3);
    }

    void capacity_refusesTypingAndPastingPastIt() {
        QFETCH(QByteArray, full);
        QVERIFY(Remake({.capacity = static_cast<std::size_t>(full.size())}));
        test_hooks::AnswerNextBox();
        QCOMPARE(Memo().Capacity(), text_files::kMemoCapacity);
        SetText(full.left(full.size() - 1));
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClick(memo_, 'x'); // fills it exactly
        const QByteArray filled = full.left(full.size() - 1) + "x";
        QCOMPARE(Text(), filled);
        QTest::keyClick(memo_, 'y');
        QTest::keyClick(memo_, Qt::Key_Return);
        QCOMPARE(Text(), filled);
        QVERIFY(test_hooks::Boxes().empty());
        QApplication::clipboard()->setText(QStringLiteral("z"));
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), filled);
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
        QCOMPARE(test_hooks::Boxes()[0].kind, test_hooks::BoxKind::Error);
        QCOMPARE(test_hooks::Boxes()[0].text, QStringLiteral("Text exceeds memo capacity."));
        test_hooks::AnswerNextBox();
        auto* data = new QMimeData;
        data->setText(QStringLiteral("z"));
        const QPoint at = memo_->cursorRect(memo_->textCursor()).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo_->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo_->viewport(), &drop);
        delete data;
        QCOMPARE(Text(), filled);
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{2});
        // After an undo the count is taken afresh: room for one character again.
        memo_->undo();
        QCOMPARE(Text(), full.left(full.size() - 1));
        QTest::keyClick(memo_, 'w');
        QCOMPARE(Text(), full.left(full.size() - 1) + "w");
        // Replacing a selection counts what it removes.
        Select(0, 1);
        QTest::keyClick(memo_, 'v');
        QCOMPARE(Text(), "v" + full.mid(1, full.size() - 2) + "w");
    }

    // The real capacity: 64 MiB, the most a file opened or a text typed may hold. What it refuses is
    // checked above at a small capacity, by the same rule.
    void capacity_realSize_isSixtyFourMiB() {
        QCOMPARE(Memo().Capacity(), std::size_t{64} * 1024 * 1024);
        QCOMPARE(memo_->Capacity(), std::size_t{64} * 1024 * 1024);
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

    // Whatever else the text holds, its ordinary words wrap at spaces: no line of a block of
    // words ends inside one.
    void wrapping_keepsOrdinaryWordsWhole_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("pasted");
        const QByteArray words = QByteArray("uma palavra comum e outra mais longa ").repeated(40);
        QTest::newRow("ordinary lines") << words + "\r\n" + words << QString();
        QTest::newRow("after a run of 5000 letters") << words + "\r\n" + QByteArray(5000, 'x') << QString();
        QTest::newRow("after an encoded line")
            << words + "\n" + QByteArray("\xDF\xE2\xF2\xE8\xE3\xF2").repeated(20000) << QString();
        QTest::newRow("before a pasted run") << words + "\r\n" << QString(3000, u'y');
    }

    void wrapping_keepsOrdinaryWordsWhole() {
        QFETCH(QByteArray, before);
        QFETCH(QString, pasted);
        SetText(before);
        if (!pasted.isEmpty()) {
            memo_->moveCursor(QTextCursor::End);
            QApplication::clipboard()->setText(pasted);
            memo_->paste();
        }
        QCOMPARE(memo_->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QApplication::processEvents();
        const QTextBlock block = memo_->document()->firstBlock();
        memo_->document()->documentLayout()->blockBoundingRect(block); // lays it out
        const QTextLayout* layout = block.layout();
        QVERIFY(layout->lineCount() > 2);
        const QString text = block.text();
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int end = line.textStart() + line.textLength();
            QVERIFY2(text[end - 1] == u' ',
                     qPrintable(QStringLiteral("line %1 ends in \"%2\"").arg(i).arg(text.mid(end - 8, 8))));
        }
        QCOMPARE(Text(), before + pasted.toLatin1());
    }

    // ---- Long lines in pieces ----

    void longLine_showsInPiecesAndGivesBackEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray encoded;
        quint32 x = 99;
        for (int i = 0; i < 30000; ++i) {
            x = x * 1103515245u + 12345u;
            encoded += static_cast<char>(x >> 23);
        }
        QTest::newRow("encoded") << encoded;
        QTest::newRow("words") << QByteArray("palavra comum ").repeated(2000);
        QTest::newRow("utf-8 emoji") << QByteArray("a\xF0\x9F\x98\x80").repeated(5000);
        QTest::newRow("crlf around the bound") << QByteArray(shown_text::kPieceBound - 1, 'x') + "\r\n" +
                                                      QByteArray(9000, 'y') + "\r" + QByteArray(10, 'z');
    }

    void longLine_showsInPiecesAndGivesBackEveryByte() {
        QFETCH(QByteArray, bytes);
        QVERIFY(SetText(bytes));
        QCOMPARE(Text(), bytes);
        QVERIFY(memo_->document()->blockCount() > 2);
        for (QTextBlock b = memo_->document()->firstBlock(); b.isValid(); b = b.next())
            QVERIFY(b.length() - 1 <= static_cast<int>(shown_text::kPieceBound));
        QVERIFY(!Pieces().startsWith(QStringLiteral("held text")));
        QVERIFY(!SetText(bytes));
        // Select-all and copy: the clipboard holds the characters of the bytes, no soft break.
        memo_->selectAll();
        memo_->copy();
        const QString copied = QApplication::clipboard()->text();
        if (memo_->View() == shown_text::View::Utf8)
            QCOMPARE(copied.toUtf8(), bytes);
        else
            QCOMPARE(copied.size(), bytes.size());
    }

    // Keys at the edges of pieces of 4 units act as in one long line; undo brings back the pieces.
    void keyAtPieceEdge_actsAsInOneLine_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("piecesBefore");
        QTest::addColumn<QString>("piecesAfter");
        QTest::addColumn<QByteArray>("after");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("backspace at a piece start takes the character before")
            << QByteArray("abcdefgh") << 5 << 5 << int(Qt::Key_Backspace) << none << "abcd|efgh"
            << "abc|efgh" << QByteArray("abcefgh");
        QTest::newRow("delete at a piece end takes the character after")
            << QByteArray("abcdefgh") << 4 << 4 << int(Qt::Key_Delete) << none << "abcd|efgh"
            << "abcd|fgh" << QByteArray("abcdfgh");
        QTest::newRow("delete empties the last piece")
            << QByteArray("abcde") << 4 << 4 << int(Qt::Key_Delete) << none << "abcd|e"
            << "abcd" << QByteArray("abcd");
        QTest::newRow("backspace empties the last piece")
            << QByteArray("abcde") << 6 << 6 << int(Qt::Key_Backspace) << none << "abcd|e"
            << "abcd" << QByteArray("abcd");
        QTest::newRow("ctrl+backspace at a piece start takes the word before")
            << QByteArray("ab cdefg") << 5 << 5 << int(Qt::Key_Backspace) << ctrl << "ab c|defg"
            << "ab |defg" << QByteArray("ab defg");
        QTest::newRow("ctrl+delete at a piece end takes the word after")
            << QByteArray("ab cdefg") << 4 << 4 << int(Qt::Key_Delete) << ctrl << "ab c|defg"
            << "ab c" << QByteArray("ab c");
        QTest::newRow("delete over a selection across pieces")
            << QByteArray("abcdefgh\r\nij") << 2 << 7 << int(Qt::Key_Delete) << none << "abcd|efgh\nij"
            << "abgh\nij" << QByteArray("abgh\r\nij");
        QTest::newRow("delete over a whole middle piece")
            << QByteArray("abcdefghijkl") << 5 << 9 << int(Qt::Key_Delete) << none << "abcd|efgh|ijkl"
            << "abcd|ijkl" << QByteArray("abcdijkl");
        QTest::newRow("enter inside a piece takes its line's break")
            << QByteArray("abcdefgh\nxy") << 2 << 2 << int(Qt::Key_Return) << none << "abcd|efgh\nxy"
            << "ab\ncd|efgh\nxy" << QByteArray("ab\ncdefgh\nxy");
        QTest::newRow("enter at a piece start leaves no empty piece")
            << QByteArray("abcdefgh\rxy") << 5 << 5 << int(Qt::Key_Return) << none << "abcd|efgh\nxy"
            << "abcd\nefgh\nxy" << QByteArray("abcd\refgh\rxy");
        QTest::newRow("enter at a piece end leaves no empty piece")
            << QByteArray("abcdefgh") << 4 << 4 << int(Qt::Key_Return) << none << "abcd|efgh"
            << "abcd\nefgh" << QByteArray("abcd\r\nefgh");
        QTest::newRow("typing past twice the bound splits again")
            << QByteArray("abcdefg") << 2 << 2 << int(Qt::Key_1) << none << "abcd|efg"
            << "ab11|111c|d|efg" << QByteArray("ab11111cdefg");
    }

    void keyAtPieceEdge_actsAsInOneLine() {
        QFETCH(QByteArray, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, piecesBefore);
        QFETCH(QString, piecesAfter);
        QFETCH(QByteArray, after);
        QVERIFY(Remake({.pieceBound = 4}));
        SetText(before);
        QCOMPARE(Pieces(), piecesBefore);
        Select(anchor, position);
        // The fifth typed character makes the piece 9 units long: the split joins its undo step.
        const int times = key == Qt::Key_1 ? 5 : 1;
        if (times > 1) {
            for (int i = 1; i < times; ++i)
                QTest::keyClick(memo_, static_cast<Qt::Key>(key));
            before = Text();
            piecesBefore = Pieces();
            QCOMPARE(piecesBefore, QStringLiteral("ab1111cd|efg"));
        }
        QTest::keyClick(memo_, static_cast<Qt::Key>(key), Qt::KeyboardModifiers::fromInt(modifiers));
        QCOMPARE(Text(), after);
        QCOMPARE(Pieces(), piecesAfter);
        memo_->undo();
        QCOMPARE(Text(), before);
        QCOMPARE(Pieces(), piecesBefore);
        memo_->redo();
        QCOMPARE(Text(), after);
        QCOMPARE(Pieces(), piecesAfter);
    }

    // Typing goes on where the key left the cursor, as in one long line.
    void backspaceAtPieceStart_thenTyping_replacesTheCharacter() {
        QVERIFY(Remake({.pieceBound = 4}));
        SetText("abcdefgh");
        Select(5, 5);
        QTest::keyClick(memo_, Qt::Key_Backspace);
        QTest::keyClicks(memo_, "XY");
        QCOMPARE(Text(), QByteArray("abcXYefgh"));
    }

    void pasteOfLongLine_isSplitInTheSameUndoStep_data() {
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("piecesAfter");
        QTest::newRow("small bound") << 4 << QStringLiteral("cdefghijk") << QStringLiteral("acde|fghi|jkb");
        QTest::newRow("lines, only the long ones split")
            << 4 << QStringLiteral("123456789\nx\r\n0123456789") << QStringLiteral("a123|4567|89\nx\n0123|4567|89b");
        QTest::newRow("a megabyte at the real bound")
            << static_cast<int>(shown_text::kPieceBound) << QString(1 << 20, u'z') << QString();
    }

    void pasteOfLongLine_isSplitInTheSameUndoStep() {
        QFETCH(int, bound);
        QFETCH(QString, pasted);
        QFETCH(QString, piecesAfter);
        QVERIFY(Remake({.pieceBound = static_cast<std::size_t>(bound)}));
        SetText("ab");
        const QByteArray after = "a" + pasted.toLatin1() + "b";
        Select(1, 1);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), after);
        if (!piecesAfter.isEmpty())
            QCOMPARE(Pieces(), piecesAfter);
        for (QTextBlock b = memo_->document()->firstBlock(); b.isValid(); b = b.next())
            QVERIFY(b.length() - 1 <= bound);
        QCOMPARE(memo_->textCursor().position(), memo_->document()->characterCount() - 2); // before "b"
        QApplication::processEvents();
        memo_->undo();
        QCOMPARE(Text(), QByteArray("ab"));
        QCOMPARE(memo_->document()->blockCount(), 1);
        memo_->redo();
        QCOMPARE(Text(), after);
        if (!piecesAfter.isEmpty())
            QCOMPARE(Pieces(), piecesAfter);
    }

    void copyAndCutAcrossPieces_holdNoSoftBreak() {
        QVERIFY(Remake({.pieceBound = 4}));
        SetText("abcdefgh\r\nij\xE9k");
        QCOMPARE(Pieces(), QStringLiteral("abcd|efgh\nij\u00E9k"));
        Select(2, 13);
        memo_->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("cdefgh\r\nij\u00E9"));
        memo_->cut();
        QCOMPARE(Text(), QByteArray("abk"));
        QCOMPARE(Pieces(), QStringLiteral("abk"));
        memo_->paste();
        QCOMPARE(Text(), QByteArray("abcdefgh\r\nij\xE9k"));
    }

    // A selection's data is built when asked for, from the text that was selected when it was
    // handed out; once that text is gone without an edit that could build it first, it has no text,
    // never another one. (e2e_primary_selection reads it through X from another program.)
    void handedOutSelection_givesTheTextSelectedWhenHandedOut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<Later>("later");
        QTest::addColumn<QString>("expected"); // empty: no text at all
        const QByteArray mixed("ab\rcd\r\nef\ngh");
        const QString selected = QStringLiteral("b\rcd\r\nef");
        QTest::newRow("unchanged") << mixed << 1 << 8 << Later::Nothing << selected;
        QTest::newRow("backwards, unchanged") << mixed << 8 << 1 << Later::Nothing << selected;
        QTest::newRow("windows-1252 bytes")
            << QByteArray("\xE9\x80\r\n\x81z") << 0 << 4 << Later::Nothing << QStringLiteral("\u00E9\u20AC\r\n\u0081");
        QTest::newRow("selection moved on") << mixed << 1 << 8 << Later::SelectElsewhere << selected;
        QTest::newRow("typed over") << mixed << 1 << 8 << Later::TypeOver << selected;
        QTest::newRow("backspace") << mixed << 1 << 8 << Later::Backspace << selected;
        QTest::newRow("enter") << mixed << 1 << 8 << Later::Enter << selected;
        QTest::newRow("pasted over") << mixed << 1 << 8 << Later::PasteOver << selected;
        QTest::newRow("undo") << mixed << 1 << 8 << Later::Undo << selected;
        QTest::newRow("middle-click pasted") << mixed << 1 << 8 << Later::MiddleClickPaste << selected;
        QTest::newRow("whole text replaced") << mixed << 1 << 8 << Later::SetText << QString();
        QTest::newRow("cleared") << mixed << 1 << 8 << Later::Clear << QString();
        QTest::newRow("edited behind its back") << mixed << 1 << 8 << Later::EditBehindItsBack << QString();
        QTest::newRow("editor destroyed") << mixed << 1 << 8 << Later::DestroyEditor << QString();
    }
    void handedOutSelection_givesTheTextSelectedWhenHandedOut() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(Later, later);
        QFETCH(QString, expected);
        OpenMemoWindow w;
        QVERIFY(w.memo->hasFocus());
        w.memo->SetText(bytes.toStdString());
        if (later == Later::Undo) {
            // Something to undo, after the selection.
            QTest::keyClick(w.memo, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(w.memo, Qt::Key_Y);
        }
        w.Select(anchor, position);
        const std::unique_ptr<QMimeData> data(w.memo->createMimeDataFromSelection());
        QApplication::clipboard()->setText(QStringLiteral("pasted"));

        switch (later) {
        case Later::Nothing:
            break;
        case Later::SelectElsewhere:
            w.Select(0, 2);
            break;
        case Later::TypeOver:
            QTest::keyClick(w.memo, Qt::Key_X);
            break;
        case Later::Backspace:
            QTest::keyClick(w.memo, Qt::Key_Backspace);
            break;
        case Later::Enter:
            QTest::keyClick(w.memo, Qt::Key_Return);
            break;
        case Later::PasteOver:
            QTest::keyClick(w.memo, Qt::Key_V, Qt::ControlModifier);
            break;
        case Later::Undo:
            QTest::keyClick(w.memo, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(QByteArray::fromStdString(w.memo->Text()), bytes);
            break;
        case Later::MiddleClickPaste: {
            // What a middle click does: the selection's data pasted into the editor it came from.
            QTextCursor c = w.memo->textCursor();
            c.setPosition(0);
            w.memo->setTextCursor(c);
            w.memo->insertFromMimeData(data.get());
            QCOMPARE(QString::fromStdString(w.memo->Text()).left(expected.size()), expected);
            break;
        }
        case Later::SetText:
            w.memo->SetText("outro texto");
            break;
        case Later::Clear:
            w.memo->Clear();
            break;
        case Later::EditBehindItsBack:
            w.memo->textCursor().insertText(QStringLiteral("q"));
            break;
        case Later::DestroyEditor:
            w.window.reset();
            break;
        }
        QCOMPARE(data->hasText(), !expected.isEmpty());
        QCOMPARE(data->text(), expected);
        QCOMPARE(data->text(), expected); // asked again, as each name of the X selection is
    }

    // Copied text stays on the clipboard, byte for byte, whatever becomes of the text it came from.
    void copied_staysOnTheClipboardThroughLaterChanges_data() {
        QTest::addColumn<Later>("later");
        QTest::addColumn<QByteArray>("pasted"); // what pasting it adds, in the view the editor is then in
        const QByteArray windows1252("m\rdois\r\ntr\xEAs");
        const QByteArray utf8("m\rdois\r\ntr\xC3\xAAs");
        QTest::newRow("typed over") << Later::TypeOver << windows1252;
        QTest::newRow("pasted over") << Later::PasteOver << windows1252;
        QTest::newRow("whole text replaced") << Later::SetText << utf8;
        QTest::newRow("cleared") << Later::Clear << utf8;
        QTest::newRow("editor destroyed") << Later::DestroyEditor << QByteArray();
    }
    void copied_staysOnTheClipboardThroughLaterChanges() {
        QFETCH(Later, later);
        QFETCH(QByteArray, pasted);
        const QByteArray bytes("um\rdois\r\ntr\xEAs\n");
        const QString copied = QStringLiteral("m\rdois\r\ntr\u00EAs");
        SetText(bytes);
        Select(1, 12);
        QTest::keyClick(memo_, Qt::Key_C, Qt::ControlModifier);
        switch (later) {
        case Later::TypeOver:
            QTest::keyClick(memo_, Qt::Key_X);
            break;
        case Later::PasteOver:
            QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(Text(), bytes);
            break;
        case Later::SetText:
            SetText("outro");
            break;
        case Later::Clear:
            memo_->Clear();
            break;
        case Later::DestroyEditor:
            window_.reset();
            break;
        default:
            QFAIL("not a row of this test");
        }
        QCOMPARE(QApplication::clipboard()->text(), copied);
        if (later == Later::DestroyEditor)
            return;
        // Pasted at the end, in the editor's own view.
        QTest::keyClick(memo_, Qt::Key_End, Qt::ControlModifier);
        const QByteArray before = Text();
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(), before + pasted);
    }

    // Dragging a selection within the editor moves exactly its bytes, however big it is: Qt takes
    // the selection out before it reads what was dragged.
    void dragWithinTheEditor_movesTheExactBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("dropAt");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("forwards, across breaks")
            << QByteArray("ab\rcd\r\nef\ngh") << 1 << 6 << 10 << QByteArray("aef\ngb\rcd\r\nh");
        QTest::newRow("backwards") << QByteArray("ab\rcd\r\nef\ngh") << 9 << 6 << 0 << QByteArray("ef\nab\rcd\r\ngh");
        QTest::newRow("windows-1252") << QByteArray("\xE9\x80 \x81\x90") << 0 << 2 << 5
                                      << QByteArray(" \x81\x90\xE9\x80");
    }
    void dragWithinTheEditor_movesTheExactBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, dropAt);
        QFETCH(QByteArray, expected);
        OpenMemoWindow w;
        w.memo->SetText(bytes.toStdString());
        w.Select(from, to);
        const std::unique_ptr<QMimeData> data(w.memo->createMimeDataFromSelection());
        QTextCursor target(w.memo->document());
        target.setPosition(dropAt);
        const QPoint at = w.memo->cursorRect(target).center();
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.memo->viewport(), &enter);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.memo->viewport(), &drop);
        QCOMPARE(QByteArray::fromStdString(w.memo->Text()), expected);
        // One move, one undo step.
        w.memo->undo();
        QCOMPARE(QByteArray::fromStdString(w.memo->Text()), bytes);
        w.memo->redo();
        QCOMPARE(QByteArray::fromStdString(w.memo->Text()), expected);
    }

    // A large text goes in a part at a time while the event loop runs: the editor is busy and
    // read-only meanwhile, its first lines paint before the rest is in, and it ends with every byte
    // as one undo step. A small text is in at once. A large text that is replaced or cleared is read
    // first, a part at a time too, for its undo step: busy meanwhile, and still the text until read.
    void largeText_goesInAPartAtATime_data() {
        QTest::addColumn<int>("linesBefore");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("busy");      // the new text goes in a part at a time
        QTest::addColumn<bool>("readFirst"); // the text before is read a part at a time first
        QTest::addColumn<bool>("ownBound");  // large from 64 KiB in parts of 4 KiB, not the editor's 1 MiB
        QTest::newRow("small") << 0 << false << 10 << false << false << false;
        QTest::newRow("over 1 MiB") << 0 << false << 50000 << true << false << false;
        // 3,000 lines are 78 KB.
        QTest::newRow("large replacing large") << 3000 << false << 3001 << true << true << true;
        QTest::newRow("large replaced by a small text") << 3000 << false << 10 << false << true << true;
        QTest::newRow("large cleared") << 3000 << true << 0 << false << true << true;
        QTest::newRow("small cleared") << 10 << true << 0 << false << false << false;
    }
    void largeText_goesInAPartAtATime() {
        QFETCH(int, linesBefore);
        QFETCH(bool, clear);
        QFETCH(int, lines);
        QFETCH(bool, busy);
        QFETCH(bool, readFirst);
        QFETCH(bool, ownBound);
        const QByteArray line("uma linha de texto comum\r\n");
        // One part a turn, so that the turns between parts can be seen.
        Memo::Settings settings{.partsPerTurn = 1};
        if (ownBound) {
            settings.largeFrom = std::size_t{64} << 10;
            settings.partBytes = std::size_t{4} << 10;
        }
        QVERIFY(Remake(settings));
        SetText(line.repeated(linesBefore));
        QSignalSpy busyChanged(memo_, &Memo::busyChanged);
        test_hooks::RecordTextWork();
        QList<bool> busyWhenPainted;
        PaintHook paints(memo_->viewport(), [&] { busyWhenPainted << memo_->Busy(); });
        // A paint is due, as in a window in use: the first one after the command shows whether the
        // editor is busy by the next turn of the event loop.
        memo_->viewport()->update();
        QElapsedTimer sinceCommand;
        sinceCommand.start();
        if (clear)
            memo_->Clear();
        else
            QVERIFY(memo_->SetText(line.repeated(lines).toStdString()));
        // A large text going in shows in a view of its own over the editor's, which it hides (the
        // hook goes with that view).
        if (auto* over = memo_->findChild<QPlainTextEdit*>())
            new PaintHook(over->viewport(), [&] { busyWhenPainted << memo_->Busy(); });
        if (readFirst) {
            QVERIFY(test_hooks::TextWorks().empty());
            QVERIFY(memo_->Busy());
            QVERIFY(memo_->isReadOnly());
            QCOMPARE(memo_->document()->blockCount(), linesBefore + 1);
            QVERIFY(WaitUntil([] { return !test_hooks::TextWorks().empty(); }, 60000));
        }
        QCOMPARE(test_hooks::TextWorks().size(), std::size_t{1});
        QCOMPARE(test_hooks::TextWorks().front().kind, test_hooks::TextWork::Replaced);
        QCOMPARE(memo_->Busy(), busy);
        QCOMPARE(memo_->isReadOnly(), busy);
        // Busy or not, the text is the one taken.
        QCOMPARE(Text(), line.repeated(lines));
        if (busy) {
            QVERIFY(memo_->document()->characterCount() < line.size() * lines);
            // The progress window waits half a second before it shows. On a loaded machine reading
            // the text before may itself take that long: then its showing is no fault.
            QVERIFY(Progress() != nullptr);
            if (sinceCommand.elapsed() < WorkProgress::kShowAfterMs - 100)
                QVERIFY(!Progress()->isVisible());
        }
        WaitUntilIn();
        QVERIFY(!memo_->isReadOnly());
        // One busy time for the whole change, reading first or not.
        QCOMPARE(busyChanged.size(), busy || readFirst ? 2 : 0);
        QTRY_VERIFY(!busyWhenPainted.isEmpty());
        QCOMPARE(busyWhenPainted.front(), busy || readFirst);
        QVERIFY(Progress() == nullptr);
        QCOMPARE(Text(), line.repeated(lines));
        CheckShownIsWhatTheBytesShow();
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // One undo step back to the text before.
        QTest::keySequence(memo_, QKeySequence::Undo);
        WaitUntilIn();
        QCOMPARE(Text(), line.repeated(linesBefore));
    }

    // Parts end on a line break or a soft one, wherever that falls: every byte comes back, and what
    // shows is what the bytes show when opened at once, breaks and pieces included.
    void largeText_partsKeepEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("partBytes");
        const QByteArray mixed = QByteArray("um\r\ndois\ntr\xC3\xAAs\rquatro\r\n\r\ncinco\n\rseis").repeated(40);
        for (const int part : {1, 2, 3, 7, 64}) {
            const QByteArray size = QByteArray::number(part);
            QTest::newRow("mixed breaks, parts of " + size) << mixed << part;
            QTest::newRow("a long line in pieces, parts of " + size)
                << QByteArray("palavra ").repeated(30) + "\r\n" + QByteArray(50, 'x') << part;
            QTest::newRow("windows-1252, parts of " + size)
                << QByteArray("caf\xE9\r\n\x81\x9D\xFF\rfim\n").repeated(20) << part;
            QTest::newRow("placeholders and pairs, parts of " + size)
                << QByteArray("\x01\xE2\x80\xA8\xF0\x9F\x98\x80\xC2\x85\r\n").repeated(20) << part;
        }
        QTest::newRow("CR LF across every part's end") << QByteArray("a\r\n").repeated(100) << 2;
        QTest::newRow("lines of one break") << QByteArray("\r\n\n\r").repeated(50) << 3;
        QTest::newRow("most common break is not the first")
            << QByteArray("a\n") + QByteArray("b\r\n").repeated(50) << 5;
    }
    void largeText_partsKeepEveryByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, partBytes);
        QVERIFY(Remake(
            {.pieceBound = 16, .largeFrom = 1, .partBytes = static_cast<std::size_t>(partBytes), .partsPerTurn = 3}));
        QVERIFY(memo_->SetText(bytes.toStdString()));
        QVERIFY(memo_->Busy());
        WaitUntilIn();
        const shown_text::Shown fresh = shown_text::Show(bytes.toStdString(), 16);
        QCOMPARE(memo_->View(), fresh.view);
        QString held = memo_->document()->toRawText();
        held.replace(QChar::ParagraphSeparator, u'\n');
        QCOMPARE(held, QString::fromStdU16String(fresh.text));
        // Read from the document, not from the bytes the editor was handed: an edit forgets those.
        memo_->moveCursor(QTextCursor::End);
        QTest::keyClick(memo_, 'z');
        QTest::keyClick(memo_, Qt::Key_Backspace);
        QCOMPARE(Text(), bytes);
    }

    // While a new text goes in, Text() gives it whole, as Salvar saves it: the lines already in the
    // document read back, then the bytes still to come, wherever a part ends (a break of a kind other
    // than the most common, a soft break, the start of a piece held back until its line goes on).
    void largeText_textWhileGoingIn_isTheWholeNewText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("partBytes");
        QTest::newRow("crLf lines") << QByteArray("um\r\ndois\r\n").repeated(30) << 7;
        QTest::newRow("mixed breaks") << QByteArray("a\rb\nc\r\nd\r\r\n\n").repeated(30) << 5;
        QTest::newRow("a long line in pieces") << QByteArray("palavra ").repeated(60) + "\nfim" << 20;
        QTest::newRow("windows-1252") << QByteArray("\xE9\x80\r\x81\n\x90 ").repeated(40) << 6;
        QTest::newRow("placeholders and pairs")
            << QByteArrayLiteral("\x00\x01\xC2\xAD\xEF\xBB\xBF\xF0\x9F\x98\x80\n").repeated(30) << 9;
    }
    void largeText_textWhileGoingIn_isTheWholeNewText() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, partBytes);
        QVERIFY(Remake(
            {.pieceBound = 16, .largeFrom = 64, .partBytes = static_cast<std::size_t>(partBytes), .partsPerTurn = 1}));
        SetText("antes");
        QVERIFY(memo_->SetText(bytes.toStdString()));
        int turns = 0;
        while (memo_->Busy()) {
            QCOMPARE(Text(), bytes);
            QApplication::processEvents();
            ++turns;
        }
        QVERIFY2(turns > 5, qPrintable(QString::number(turns)));
        QCOMPARE(Text(), bytes);
    }

    // A large text's bytes are not kept beside its document: a change that needs them (New, an
    // encode, a new text, undo) reads them first, a part at a time while the window answers. They
    // are exactly the text's, edited or not: the change is right, and undo brings them back.
    void largeText_readFirst_givesTheChangeTheTextsBytes_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("edited");
        for (const bool edited : {false, true})
            for (const char* change : {"clear", "shift", "new text", "undo"})
                QTest::addRow("%s%s", change, edited ? ", edited" : "") << QString::fromLatin1(change) << edited;
    }
    void largeText_readFirst_givesTheChangeTheTextsBytes() {
        QFETCH(QString, change);
        QFETCH(bool, edited);
        QVERIFY(Remake({.pieceBound = 16, .largeFrom = 64, .partBytes = 4, .partsPerTurn = 1}));
        SetText("antes");
        QByteArray text =
            QByteArray("caf\xC3\xA9 \r\nlinha\rcom\nquebras ").repeated(12) + QByteArray("x").repeated(40);
        SetText(text);
        const QByteArray taken = text;
        if (edited) {
            // An edit of the editor's own: undo takes it back first, then the whole text.
            memo_->moveCursor(QTextCursor::End);
            QTest::keyClick(memo_, 'k');
            text += 'k';
        }
        QCOMPARE(Text(), text);
        test_hooks::RecordTextWork();
        QByteArray expected;
        if (change == QStringLiteral("clear")) {
            memo_->Clear();
        } else if (change == QStringLiteral("shift")) {
            memo_->Transform(
                [](std::string_view part) {
                    std::string out(part);
                    for (char& c : out)
                        c = static_cast<char>(static_cast<unsigned char>(c) + 1);
                    return out;
                },
                QStringLiteral("Codificando…"));
            for (const char c : text)
                expected += static_cast<char>(static_cast<unsigned char>(c) + 1);
        } else if (change == QStringLiteral("new text")) {
            memo_->SetText("novo");
            expected = "novo";
        } else {
            if (edited)
                QTest::keySequence(memo_, QKeySequence::Undo);
            QTest::keySequence(memo_, QKeySequence::Undo);
            expected = "antes";
        }
        // Read first: busy, nothing replaced yet, and the text still there.
        QVERIFY(memo_->Busy());
        QVERIFY(test_hooks::TextWorks().empty());
        WaitUntilIn();
        QCOMPARE(Text(), expected);
        // Undo, or redo after an undo, brings back the bytes read: the undo of the edit came first.
        QTest::keySequence(memo_, change == QStringLiteral("undo") ? QKeySequence::Redo : QKeySequence::Undo);
        WaitUntilIn();
        QCOMPARE(Text(), change == QStringLiteral("undo") ? taken : text);
    }

    // Cancel puts back the text as it was: its bytes, its view, its own undo steps and the history of
    // whole-text changes, also where the change was an undo or a redo.
    // Cancel while the large text shown is still read first, or once the new one goes in.
    void largeText_cancelPutsBackWhatWasThere_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("whileReading");
        for (const bool reading : {true, false}) {
            const char* when = reading ? ", while reading" : ", while going in";
            QTest::addRow("a new text%s", when) << QStringLiteral("new") << reading;
            QTest::addRow("an undo%s", when) << QStringLiteral("undo") << reading;
            QTest::addRow("a redo%s", when) << QStringLiteral("redo") << reading;
        }
    }
    void largeText_cancelPutsBackWhatWasThere() {
        QFETCH(QString, change);
        QFETCH(bool, whileReading);
        QVERIFY(Remake({.largeFrom = 64, .partBytes = 32, .partsPerTurn = 1}));
        const QByteArray first = QByteArray("caf\xE9 primeiro\r\n").repeated(10); // Windows-1252
        const QByteArray second = QByteArray("segundo\n").repeated(20);
        SetText(first);
        SetText(second);
        if (change == QStringLiteral("redo")) {
            QTest::keySequence(memo_, QKeySequence::Undo);
            WaitUntilIn();
        }
        const QByteArray before = Text();
        const shown_text::View view = memo_->View();
        QByteArray typed = before;
        if (change == QStringLiteral("new")) {
            // A typed edit of the editor's own, which undo must still find.
            memo_->moveCursor(QTextCursor::End);
            QTest::keyClick(memo_, 'k');
            typed = Text();
            QVERIFY(memo_->SetText(QByteArray("terceiro texto\r\n").repeated(20).toStdString()));
        } else {
            QTest::keySequence(memo_, change == QStringLiteral("undo") ? QKeySequence::Undo : QKeySequence::Redo);
        }
        QVERIFY(memo_->Busy());
        if (!whileReading) {
            test_hooks::RecordTextWork();
            QVERIFY(WaitUntil([] { return !test_hooks::TextWorks().empty(); }, 5000));
            QCOMPARE(test_hooks::TextWorks().front().kind, test_hooks::TextWork::Replaced);
            QVERIFY(memo_->Busy());
        }
        QVERIFY(Progress() != nullptr);
        Progress()->CancelButton()->click();
        QVERIFY(WaitIdle(memo_, 5000));
        QCOMPARE(Text(), typed);
        QCOMPARE(memo_->View(), view);
        QVERIFY(!memo_->isReadOnly());
        CheckShownIsWhatTheBytesShow();
        if (change == QStringLiteral("new")) {
            QTest::keySequence(memo_, QKeySequence::Undo);
            QCOMPARE(Text(), before);
        }
        // The history is as it was: undo reaches the texts before, and redo comes back.
        const QByteArray older = change == QStringLiteral("redo") ? QByteArray() : first;
        QTest::keySequence(memo_, QKeySequence::Undo);
        WaitUntilIn();
        QCOMPARE(Text(), older);
        QTest::keySequence(memo_, QKeySequence::Redo);
        WaitUntilIn();
        QCOMPARE(Text(), before);
    }

    // The progress window cancels by its button, by Esc and by being closed.
    void largeText_progressWindowCancels_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancelar") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("closed") << 2;
    }
    void largeText_progressWindowCancels() {
        QFETCH(int, how);
        QVERIFY(Remake({.largeFrom = 64, .partBytes = 32, .partsPerTurn = 1}));
        SetText("antes");
        QVERIFY(memo_->SetText(QByteArray("depois\r\n").repeated(50).toStdString()));
        WorkProgress* progress = Progress();
        QVERIFY(progress != nullptr);
        QCOMPARE(progress->CancelButton()->text(), QStringLiteral("Cancelar"));
        if (how == 0)
            progress->CancelButton()->click();
        else if (how == 1)
            QTest::keyClick(progress, Qt::Key_Escape);
        else
            progress->close();
        QVERIFY(WaitIdle(memo_, 5000));
        QCOMPARE(Text(), QByteArray("antes"));
        QVERIFY(Progress() == nullptr);
    }

    // While busy the editor takes no edit; a whole-text change asked meanwhile waits for the one
    // under way, and each is its own undo step.
    void largeText_busyRefusesEditsAndChangesWait() {
        QVERIFY(Remake({.largeFrom = 64, .partBytes = 32, .partsPerTurn = 1}));
        SetText("zero");
        const QByteArray one = QByteArray("um\r\n").repeated(40);
        const QByteArray two = QByteArray("dois\n").repeated(40);
        QVERIFY(memo_->SetText(one.toStdString()));
        QVERIFY(memo_->Busy());
        QTest::keyClicks(memo_, "xyz");
        QTest::keyClick(memo_, Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("colado"));
        memo_->paste();
        QVERIFY(memo_->SetText(two.toStdString()));
        WaitUntilIn();
        QCOMPARE(Text(), two);
        QTest::keySequence(memo_, QKeySequence::Undo);
        WaitUntilIn();
        QCOMPARE(Text(), one);
        memo_->SetText(two.toStdString());
        QVERIFY(memo_->Busy());
        // Clear finishes that change, then reads the large text it clears for its undo step.
        memo_->Clear();
        QVERIFY(memo_->Busy());
        QCOMPARE(memo_->document()->toPlainText(), QString::fromLatin1(two));
        WaitUntilIn();
        QCOMPARE(Text(), QByteArray());
        QTest::keySequence(memo_, QKeySequence::Undo);
        WaitUntilIn();
        QCOMPARE(Text(), two);
    }

    // Bytes that come a part at a time: the editor is busy from the second part on and keeps its text
    // until all are in; an error part way, or Cancel, leaves the text as it was.
    void source_readInParts_data() {
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("failAt"); // -1: never
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("large"); // once read, the text goes in a part at a time too
        QTest::newRow("one part, in at once") << 1 << -1 << false << false;
        QTest::newRow("many parts") << 5 << -1 << false << false;
        QTest::newRow("many parts, then shown in parts") << 5 << -1 << false << true;
        QTest::newRow("error in the first part") << 5 << 0 << false << false;
        QTest::newRow("error part way") << 5 << 3 << false << false;
        QTest::newRow("cancelled while reading") << 5 << -1 << true << false;
    }
    void source_readInParts() {
        QFETCH(int, parts);
        QFETCH(int, failAt);
        QFETCH(bool, cancel);
        QFETCH(bool, large);
        class Parts : public Memo::Source {
        public:
            Parts(int parts, int failAt) : left_(parts), failAt_(failAt) {}
            bool Step(std::size_t) override {
                if (step_++ == failAt_)
                    throw std::runtime_error("Cannot open file x.txt");
                bytes_ += "linha " + std::to_string(step_) + "\r\n";
                return --left_ == 0;
            }
            std::string Take() override { return std::move(bytes_); }

        private:
            int left_;
            int failAt_;
            int step_ = 0;
            std::string bytes_;
        };
        // One part read a turn; a short text is in at once once read, a large one goes in parts of 4
        // bytes, the first of them in the turn that reads the last part.
        QVERIFY(Remake({.largeFrom = std::size_t{large ? 20u : 1000u}, .partBytes = 4, .partsPerTurn = large ? 0 : 1}));
        SetText("antes\n");
        test_hooks::AnswerNextBox();
        bool thrown = false;
        try {
            memo_->TakeFrom(std::make_unique<Parts>(parts, failAt), QStringLiteral("Abrindo…"));
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QCOMPARE(thrown, failAt == 0);
        // A large one may be all in within the turn that read it.
        if (!large)
            QCOMPARE(memo_->Busy(), parts > 1 && failAt != 0);
        // Until the bytes are all in, the text is the one before.
        if (memo_->Busy())
            QCOMPARE(Text(), QByteArray("antes\n"));
        if (cancel)
            memo_->Cancel();
        WaitUntilIn();
        const bool taken = failAt < 0 && !cancel;
        QByteArray expected("antes\n");
        if (taken) {
            expected.clear();
            for (int i = 1; i <= parts; ++i)
                expected += "linha " + QByteArray::number(i) + "\r\n";
        }
        QCOMPARE(Text(), expected);
        QVERIFY(!memo_->isReadOnly());
        QCOMPARE(memo_->textCursor().position(), 0);
        // The document itself, not the bytes the editor was handed: an edit forgets those.
        QTest::keyClick(memo_, 'z');
        QTest::keyClick(memo_, Qt::Key_Backspace);
        QCOMPARE(Text(), expected);
        // The error part way shows its box; the one in the first part is thrown to the caller.
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{failAt > 0 ? 1u : 0u});
        if (failAt > 0)
            QVERIFY(test_hooks::Boxes().front().text.startsWith(QStringLiteral("Cannot open file x.txt")));
        CheckShownIsWhatTheBytesShow();
    }

    // The editor may go while a large text goes in: nothing is left behind (the sanitizers' build
    // sees a leak or a use after free).
    void largeText_editorGoesWhileBusy() {
        QVERIFY(Remake({.largeFrom = 64, .partBytes = 32, .partsPerTurn = 1}));
        SetText(QByteArray("antigo\n").repeated(40));
        QVERIFY(memo_->SetText(QByteArray("novo\n").repeated(40).toStdString()));
        QVERIFY(memo_->Busy());
        window_.reset();
        memo_ = nullptr;
        window_ = std::make_unique<MemoWindow>(true);
        memo_ = window_->memo();
    }
};

WIDGET_TEST_MAIN(memo_test, MemoTest)
#include "memo_test.moc"
