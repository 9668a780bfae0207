// The encoder dialog: the password rules, both transforms run through its buttons, its two modes,
// the keys it answers, the focus it remembers, and how it looks.
#include "design_scale.h"
#include "fCode.h"
#include "fVarnel.h"
#include "shown_text.h"
#include "test_main.h"
#include "widget_test.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <string>
#include <string_view>

namespace {

// Name, Open, Field, Button and Expected all switch on this, so a test written once runs for both
// transforms with the mode as a table column.
enum class Mode { Encode, Decode };
// What a click on the action button leads to. The first two bring up exactly one box and leave the
// editor's bytes as they were; Replaced brings up none and the shifted text is in the editor.
enum class Outcome { NumericMessage, ConversionError, Replaced };
// How the dialog is left before its mode is set again in the focus test; with StaysOpen it is
// still visible at that point.
enum class Closing { StaysOpen, Escape, FecharClicked };

// Compared whole with the box's text, so it has to match the dialog's wording character for
// character.
const QString kNumericMessage = QStringLiteral("A senha necessáriamente precisa ser numérica. Tente novamente.");

// What a typed document holds: accented letters as Windows-1252 bytes, CR LF breaks and a TAB.
const std::string kTexto = "Ol\xE1, mundo!\r\nA\xE7\xE3o \xE9 \xF3tima\tsim.\r\n\xC9 o fim";

const char* Name(Mode m) {
    return m == Mode::Encode ? "encode" : "decode";
}

// Goes through the main window's own commands rather than calling Mostrar, so that path is tested
// too. It doesn't wait for the dialog to become active; a test that relies on focus uses
// OpenFromMainWindow or waits itself.
void Open(Mode m) {
    if (m == Mode::Encode)
        frmArdivo->Panel6Click();
    else
        frmArdivo->Panel7Click();
}

// Looked up through the global dialog at each call, not stored, because the fixture is rebuilt
// between tests. The field of the hidden panel can be read and set as well.
QLineEdit* Field(Mode m) {
    return m == Mode::Encode ? fCodificador->txtCodificar : fCodificador->txtDecodificar;
}
QPushButton* Button(Mode m) {
    return m == Mode::Encode ? fCodificador->btnCodificar : fCodificador->btnDecodificar;
}

// The bytes a transform must give, worked out here rather than by the cipher under test: every
// byte moves up (encode) or down (decode) by the password, modulo 256 (a negative password moves
// the other way).
std::string Expected(Mode m, std::string_view text, std::int64_t n) {
    // The remainder in C++ takes the sign of the left operand, hence the second step. Decoding
    // with 100 gives -100 % 256 = -100, then 156, and adding 156 is the same as taking 100 away
    // modulo 256. With 64 bits the sign change can't overflow for an int password.
    const std::int64_t step = ((m == Mode::Encode ? n : -n) % 256 + 256) % 256;
    std::string out(text);
    // The cast to unsigned char matters where char is signed: 0xE1 must count as 225, not -31.
    // Encoded with 100 it gives 325 % 256 = 69, the letter E.
    for (char& c : out)
        c = static_cast<char>((static_cast<unsigned char>(c) + step) % 256);
    return out;
}

// Bytes as QtTest prints them when a comparison fails.
QByteArray Bytes(std::string_view s) {
    // The length is passed explicitly because a shifted text may hold NUL bytes; built from the
    // pointer alone, the array would end at the first one and the comparison would miss the rest.
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
// Tests compare the stored bytes, not the characters on screen, so a text that looks right but is
// held in another encoding still fails.
QByteArray EditorBytes() {
    return Bytes(frmArdivo->txtTexto->Text());
}

// Types text key by key; keys beyond ASCII arrive as their text, as a keyboard layout would send them.
void Type(QWidget* w, const QString& text) {
    // Goes by UTF-16 unit, so a character outside the basic plane would arrive as two halves. The
    // passwords typed in these tests stay within it.
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Sets the password and clicks the mode's button, as a user would after typing it; a box it
// brings up is answered at once.
void Apply(Mode m, const QString& password) {
    // setText replaces what the field held, so repeated calls don't pile up digits.
    Field(m)->setText(password);
    // Has to come before the click, since the box comes up while mouseClick is still delivering
    // the release to the button.
    test_hooks::AnswerNextBox();
    QTest::mouseClick(Button(m), Qt::LeftButton);
}

// The dialog's design: MS Sans Serif of 11 pixels at 96 dpi, where text is 13 pixels high.
DesignScale EncoderScale() {
    // Worked out at each call from the density of the screen the dialog is on, so the expected
    // sizes follow the machine the tests run on.
    return ScaleFor(QStringLiteral("MS Sans Serif"), 11, 96, 13, fCodificador->screen()->logicalDotsPerInch());
}

// Searches the panels too, as findChild goes down the whole tree. It gives null for an unknown
// name, which the caller has to check.
QWidget* DialogControl(const QString& name) {
    return fCodificador->findChild<QWidget*>(name);
}
// Converted to int so that it compares directly with a plain 0 in QCOMPARE.
int BoxesShown() {
    return static_cast<int>(test_hooks::Boxes().size());
}

// A CR as the last byte counts as lone, and so does the first CR in "\r\r\n", as what follows it
// is not an LF. "a\r\n" has none.
bool HasLoneCr(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))
            return true;
    return false;
}
// Looks backwards where HasLoneCr looks forwards: an LF as the first byte counts as lone. In
// "\n\r" both functions find one, since the pair is in the wrong order to be a break.
bool HasLoneLf(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            return true;
    return false;
}
// Focus is compared by name rather than by pointer so that a failure prints which control had it.
// With no focused widget the comparison fails with "(none)" instead of reading through null.
QString NameOf(const QWidget* w) {
    return w ? w->objectName() : QStringLiteral("(none)");
}

// Counts the times a window is hidden.
class HideCounter : public QObject {
public:
    // An event filter sees a hide even when the window is shown again straight after, which a
    // later isVisible() could not tell. The counter doesn't own the window it watches.
    explicit HideCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide)
            ++count;
        // False lets the event go on to the window; true would swallow it and change the behaviour
        // being watched.
        return false;
    }
};

// Activation is only a request to the window system, so the result has to be waited for. False
// means the wait ran out, and callers wrap this in QVERIFY rather than go on with the focus
// somewhere else.
bool Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

// Lets the enums travel through the columns of the data tables, where QFETCH reads them back by
// type. The macro specialises a Qt template, so it stands outside the unnamed namespace and ahead
// of the class that uses it.
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Closing)

class EncoderDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FormsFixture> fixture;

    // Opens the dialog in mode m with the main window in front of the user, as its commands do.
    static bool OpenFromMainWindow(Mode m) {
        // The main window must really be active first, so that the wait below sees the activation
        // move to the dialog. If that fails the dialog is not opened at all.
        if (!Activate(frmArdivo))
            return false;
        Open(m);
        return WaitActive(fCodificador);
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so every row
    // starts with new forms. Tests such as firstShowing_focusesTheVisiblePasswordField need a
    // dialog that has never been shown.
    void init() { fixture = std::make_unique<FormsFixture>(); }
    void cleanup() {
        // The forms go first; otherwise their own windows would be counted among the leftovers
        // checked next.
        fixture.reset();
        QVERIFY2(LeftoverTopLevels().isEmpty(), qPrintable(LeftoverTopLevels()));
        // The override cursor belongs to the whole application, so one left set here would carry
        // over into the next test.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The dialog works on the editor it was given, whichever window holds it.
    void dialog_transformsTheEditorItWasGiven() {
        // A different text in the main editor, checked again at the end, shows that the dialog
        // below did not work on the global one.
        frmArdivo->txtTexto->SetText("main");
        auto holder = std::make_unique<QWidget>();
        // The holder owns the editor and deletes it; the raw pointer is valid as long as the
        // holder lives.
        auto* editor = new Memo(holder.get());
        editor->SetText("abc");
        {
            // The dialog lives only in this block, so the editor outlives it and the result is
            // read once the dialog is gone.
            TfCodificador dialog(editor);
            dialog.Mostrar(TfCodificador::Acao::Decodificar);
            QVERIFY(dialog.pnlDecodificar->isVisible());
            QVERIFY(!dialog.pnlCodificar->isVisible());
            // Mostrar is called again on the open dialog, so both panels are seen to appear and to
            // give way to the other.
            dialog.Mostrar(TfCodificador::Acao::Codificar);
            QVERIFY(dialog.pnlCodificar->isVisible());
            QVERIFY(!dialog.pnlDecodificar->isVisible());
            dialog.txtCodificar->setText(QStringLiteral("1"));
            QTest::mouseClick(dialog.btnCodificar, Qt::LeftButton);
        }
        QCOMPARE(Bytes(editor->Text()), QByteArray("bcd"));
        QCOMPARE(EditorBytes(), QByteArray("main"));
    }

    // Encoding leaves UTF-8 (the bytes no longer are), decoding brings the accents back.
    void encodeThenDecode_utf8Text_comesBackInTheUtf8View() {
        // Written as UTF-8 bytes by hand: C3 A1 is á and E2 80 94 the long dash, so two-byte and
        // three-byte characters are both covered.
        const std::string texto = "Ol\xC3\xA1, a\xC3\xA7\xC3\xA3o \xE2\x80\x94 cora\xC3\xA7\xC3\xA3o\r\nfim";
        frmArdivo->txtTexto->SetText(texto);
        QCOMPARE(frmArdivo->txtTexto->View(), shown_text::View::Utf8);
        QVERIFY(OpenFromMainWindow(Mode::Encode));
        Apply(Mode::Encode, QStringLiteral("100"));
        QCOMPARE(EditorBytes(), Bytes(Expected(Mode::Encode, texto, 100)));
        // The first byte, O or 0x4F, becomes 0xB3 when moved up by 100. That is a continuation
        // byte with no lead byte before it, so the result can't be valid UTF-8.
        QCOMPARE(frmArdivo->txtTexto->View(), shown_text::View::Windows1252);
        Open(Mode::Decode);
        Apply(Mode::Decode, QStringLiteral("100"));
        QCOMPARE(EditorBytes(), Bytes(texto));
        QCOMPARE(frmArdivo->txtTexto->View(), shown_text::View::Utf8);
        // Checks characters where the line above checked bytes: a block's text leaves out the line
        // break, and the accents must be decoded, not shown as byte pairs.
        QCOMPARE(frmArdivo->txtTexto->document()->firstBlock().text(), QStringLiteral("Olá, ação — coração"));
    }

    // Each password is tried in both modes, as the two buttons must apply the same rules.
    void apply_followsThePasswordRules_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("typed"); // typed key by key, or too long for that and set at once
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("n");

        // Only what differs between passwords; the loop below adds the mode and the typed column.
        struct Row {
            const char* tag;
            QString password;
            Outcome outcome;
            int n;
        };
        // The message answers a character other than an ASCII digit, minus or dot, a second dot,
        // or a minus that isn't first. The conversion error answers what has the right shape but
        // is no whole number from -2147483647 to 2147483647, so -2147483648 is refused although an
        // int could hold it. For both, n is an unused 0.
        const Row rows[] = {
            {"letters", QStringLiteral("abc"), Outcome::NumericMessage, 0},
            {"plus sign", QStringLiteral("+5"), Outcome::NumericMessage, 0},
            {"leading space", QStringLiteral(" 5"), Outcome::NumericMessage, 0},
            {"trailing space", QStringLiteral("5 "), Outcome::NumericMessage, 0},
            {"comma", QStringLiteral("1,5"), Outcome::NumericMessage, 0},
            {"two dots", QStringLiteral("1.2.3"), Outcome::NumericMessage, 0},
            {"doubled minus", QStringLiteral("--5"), Outcome::NumericMessage, 0},
            {"minus inside", QStringLiteral("5-3"), Outcome::NumericMessage, 0},
            {"exponent", QStringLiteral("1e3"), Outcome::NumericMessage, 0},
            {"arabic-indic digit", QStringLiteral("\u0663"), Outcome::NumericMessage, 0},
            {"fullwidth digit", QStringLiteral("\uFF15"), Outcome::NumericMessage, 0},
            {"accented letter", QStringLiteral("5é"), Outcome::NumericMessage, 0},
            {"empty", QString(), Outcome::ConversionError, 0},
            {"minus alone", QStringLiteral("-"), Outcome::ConversionError, 0},
            {"dot alone", QStringLiteral("."), Outcome::ConversionError, 0},
            {"decimal", QStringLiteral("1.5"), Outcome::ConversionError, 0},
            {"trailing dot", QStringLiteral("5."), Outcome::ConversionError, 0},
            {"negative decimal", QStringLiteral("-.5"), Outcome::ConversionError, 0},
            {"above range", QStringLiteral("2147483648"), Outcome::ConversionError, 0},
            {"lowest 32-bit", QStringLiteral("-2147483648"), Outcome::ConversionError, 0},
            {"far above range", QStringLiteral("99999999999999999999"), Outcome::ConversionError, 0},
            {"digits", QStringLiteral("3"), Outcome::Replaced, 3},
            {"leading zeros", QStringLiteral("007"), Outcome::Replaced, 7},
            {"minus zero", QStringLiteral("-0"), Outcome::Replaced, 0},
            {"256", QStringLiteral("256"), Outcome::Replaced, 256},
            {"257", QStringLiteral("257"), Outcome::Replaced, 257},
            {"negative", QStringLiteral("-5"), Outcome::Replaced, -5},
            {"lowest accepted", QStringLiteral("-2147483647"), Outcome::Replaced, -2147483647},
            {"highest", QStringLiteral("2147483647"), Outcome::Replaced, 2147483647},
        };
        for (Mode m : {Mode::Encode, Mode::Decode}) {
            // The tag starts with the mode, which keeps the row names distinct and lets one row be
            // run by itself.
            for (const Row& r : rows)
                QTest::addRow("%s, %s", Name(m), r.tag) << m << r.password << true << r.outcome << r.n;
            // Past QLineEdit's usual limit of 32767 characters, and still one.
            QTest::addRow("%s, 40000 digits", Name(m))
                << m << QString(39999, QLatin1Char('0')) + QLatin1Char('1') << false << Outcome::Replaced << 1;
        }
    }
    void apply_followsThePasswordRules() {
        QFETCH(Mode, mode);
        QFETCH(QString, password);
        QFETCH(bool, typed);
        QFETCH(Outcome, outcome);
        QFETCH(int, n);

        frmArdivo->txtTexto->SetText(kTexto);
        Open(mode);
        // Keys go through the field's own input handling, so a field that dropped or changed a
        // character would be caught by the next check.
        if (typed)
            Type(Field(mode), password);
        else
            Field(mode)->setText(password);
        // The field must take even "abc" unchanged: the rules are applied when the button is
        // clicked, not while typing.
        QCOMPARE(Field(mode)->text(), password);
        // Prepared for every row, including those where no box should come; the size check below
        // then tells whether one did.
        test_hooks::AnswerNextBox();
        QTest::mouseClick(Button(mode), Qt::LeftButton);

        const auto& shown = test_hooks::Boxes();
        switch (outcome) {
        case Outcome::NumericMessage:
            // The size is checked before shown[0] is read. A failed QCOMPARE returns from the
            // test, so an empty list is never indexed.
            QCOMPARE(shown.size(), std::size_t{1});
            QCOMPARE(shown[0].kind, test_hooks::BoxKind::Message);
            QCOMPARE(shown[0].text, kNumericMessage);
            QCOMPARE(EditorBytes(), Bytes(kTexto));
            break;
        case Outcome::ConversionError:
            QCOMPARE(shown.size(), std::size_t{1});
            QCOMPARE(shown[0].kind, test_hooks::BoxKind::Error);
            // The box quotes the whole password as it was typed, so "1.5" gives '1.5' and an empty
            // field gives two quotes with nothing between them.
            QCOMPARE(shown[0].text, QLatin1Char('\'') + password + QStringLiteral("' is not a valid integer value."));
            QCOMPARE(EditorBytes(), Bytes(kTexto));
            break;
        case Outcome::Replaced:
            QCOMPARE(shown.size(), std::size_t{0});
            // For "-0" and "256" the expected text equals the original, so these rows prove only
            // that no box came up and nothing was damaged.
            QCOMPARE(EditorBytes(), Bytes(Expected(mode, kTexto, n)));
            break;
        }
        // Whatever happened, the dialog stays open and the password stays typed.
        QVERIFY(fCodificador->isVisible());
        QCOMPARE(Field(mode)->text(), password);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Runs 255 passwords in both orders inside one test, on one set of forms. Setting the text
    // anew for each pair keeps one round from leaning on the result of the last.
    void encodeAndDecode_undoEachOtherForEveryPassword() {
        // Every byte a typed text can hold besides NUL, CR and LF, then CR LF breaks: each password
        // turns some of them into NUL, lone CR or lone LF on the way.
        std::string original = "Ol\xE1!\r\n";
        // The counter is an int so that the loop can end: an unsigned char would wrap from 0xFF to
        // 0 and stay within the bound forever.
        for (int b = 0x20; b <= 0xFF; ++b)
            original += static_cast<char>(b);
        original += "\tfim\r\n";

        // Count the intermediate texts that held each awkward case. Without them the test could
        // pass on a sample that never reached NUL or a broken line break.
        int withNul = 0, withLoneCr = 0, withLoneLf = 0;
        for (int p = 1; p <= 255; ++p) {
            const QString password = QString::number(p);
            // Decoding first must work as well, since moving down and then up by the same amount
            // modulo 256 is also a full return.
            for (Mode first : {Mode::Encode, Mode::Decode}) {
                const Mode second = first == Mode::Encode ? Mode::Decode : Mode::Encode;
                frmArdivo->txtTexto->SetText(original);
                Open(first);
                Apply(first, password);
                const std::string once = Expected(first, original, p);
                // QFAIL in place of QCOMPARE, so the message can name the mode and the password;
                // there are no data rows here to show them.
                if (EditorBytes() != Bytes(once))
                    QFAIL(qPrintable(QStringLiteral("%1 with %2 did not give the transform").arg(Name(first)).arg(p)));
                // Each bool adds 0 or 1. The space, 0x20, shows all three cases when encoding: 224
                // turns it into NUL (32 + 224 = 256), 237 into a CR followed by 0x0E, and 234 into
                // an LF with no CR before it.
                withNul += once.find('\0') != std::string::npos;
                withLoneCr += HasLoneCr(once);
                withLoneLf += HasLoneLf(once);
                Open(second);
                Apply(second, password);
                if (EditorBytes() != Bytes(original))
                    QFAIL(qPrintable(QStringLiteral("%1 then %2 with %3 did not give the text back")
                                         .arg(Name(first), Name(second))
                                         .arg(p)));
            }
        }
        // Covers all 1020 clicks above: no password from 1 to 255 was refused in either mode.
        QCOMPARE(BoxesShown(), 0);
        // The text must have put the editor through the awkward bytes.
        QVERIFY(withNul > 0);
        QVERIFY(withLoneCr > 0);
        QVERIFY(withLoneLf > 0);
    }

    void encodeTwice_equalsEncodingOnceWithDoubledPassword_data() {
        QTest::addColumn<int>("n");
        // 128 is the one value whose double, 256, brings the text back. 1073741823 is the largest
        // whose double, 2147483646, is still an accepted password; a larger one would be refused,
        // and soon overflow the int in 2 * n.
        for (int n : {1, 77, 127, 128, 200, 1000, 1073741823})
            QTest::addRow("%d", n) << n;
    }
    void encodeTwice_equalsEncodingOnceWithDoubledPassword() {
        QFETCH(int, n);
        frmArdivo->txtTexto->SetText(kTexto);
        Open(Mode::Encode);
        Apply(Mode::Encode, QString::number(n));
        // Works on the result of the first click, so the two shifts add up.
        Apply(Mode::Encode, QString::number(n));
        const QByteArray twice = EditorBytes();

        frmArdivo->txtTexto->SetText(kTexto);
        // The dialog is still open in encode mode from above, so it is not opened again.
        Apply(Mode::Encode, QString::number(2 * n));
        QCOMPARE(EditorBytes(), twice);
        // Guards against both ways agreeing because neither changed anything: only with 128 may
        // the result equal the original.
        QCOMPARE(twice == Bytes(kTexto), (2 * n) % 256 == 0);
    }

    void multipleOf256_leavesTheEditorUntouched_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("password");
        // 2147483392 is 2147483647 - 255, the largest multiple of 256 that is accepted; its
        // negative is the lowest. Together with 0 and the small ones they check that the shift is
        // reduced modulo 256 before deciding whether to replace.
        for (Mode m : {Mode::Encode, Mode::Decode})
            for (const char* p : {"0", "256", "512", "-256", "2147483392", "-2147483392"})
                QTest::addRow("%s, %s", Name(m), p) << m << QString::fromLatin1(p);
    }
    void multipleOf256_leavesTheEditorUntouched() {
        QFETCH(Mode, mode);
        QFETCH(QString, password);
        Memo* memo = frmArdivo->txtTexto;
        memo->SetText(kTexto);
        QTextCursor cursor = memo->textCursor();
        // Selects six characters inside the first line, anchor at 3 and caret at 9, so a caret
        // that was reset would be noticed.
        cursor.setPosition(3);
        cursor.setPosition(9, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        // Taken after the text and the selection are set, as is the spy below, so that only what
        // the transform does is counted.
        const int undoSteps = memo->document()->availableUndoSteps();
        QSignalSpy changes(memo, &QPlainTextEdit::textChanged);

        Open(mode);
        Apply(mode, password);

        QCOMPARE(EditorBytes(), Bytes(kTexto));
        // Nothing was replaced: no change signal, no undo step, the selection where it was.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(memo->document()->availableUndoSteps(), undoSteps);
        QCOMPARE(memo->textCursor().anchor(), 3);
        QCOMPARE(memo->textCursor().position(), 9);
    }

    // A transform is one undo step: Ctrl+Z in the editor brings back the text before it byte for
    // byte, Ctrl+Y takes it again; a transform that changes nothing adds no step.
    void transform_isOneUndoStep_data() {
        QTest::addColumn<Mode>("mode");
        // Written out in the table instead of taken from Expected: moving down by 3 equals moving
        // up by 253. The letter a, 97, gives 350 % 256 = 94, which is 97 - 3.
        QTest::addColumn<int>("shift"); // what the password 3 adds to each byte
        QTest::newRow("encode") << Mode::Encode << 3;
        QTest::newRow("decode") << Mode::Decode << 253;
    }
    void transform_isOneUndoStep() {
        QFETCH(Mode, mode);
        QFETCH(int, shift);
        Memo* memo = frmArdivo->txtTexto;
        memo->SetText(kTexto);
        std::string shifted = kTexto;
        for (char& c : shifted)
            c = static_cast<char>((static_cast<unsigned char>(c) + shift) % 256);
        Open(mode);
        Apply(mode, QStringLiteral("3"));
        QCOMPARE(EditorBytes(), Bytes(shifted));
        // Comes between the transform and Ctrl+Z on purpose. If this click added an undo step, the
        // single Ctrl+Z below would take back that empty step and leave the shifted text in place.
        Apply(mode, QStringLiteral("256")); // changes nothing
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(EditorBytes(), Bytes(kTexto));
        QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(EditorBytes(), Bytes(shifted));
    }

    void transform_coversTheWholeTextWhateverIsSelected() {
        Memo* memo = frmArdivo->txtTexto;
        memo->SetText(kTexto);
        QTextCursor cursor = memo->textCursor();
        // Four characters of the first line. Had only the selection been shifted, the bytes around
        // it would stay as they were and the comparison below would fail.
        cursor.setPosition(4);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        Open(Mode::Encode);
        Apply(Mode::Encode, QStringLiteral("5"));
        QCOMPARE(EditorBytes(), Bytes(Expected(Mode::Encode, kTexto, 5)));
    }

    // The wait cursor shows while the text is read and shifted, for both transforms, and a text over
    // half a MiB keeps it until the new one is painted. One over 1 MiB is read, shifted and goes in
    // while the window answers, and the dialog's buttons refuse another transform until it is in.
    void largeText_waitsThenGoesInWhileTheWindowAnswers_data() {
        // The busy column says whether the editor must still be at work when the click returns.
        // The one-line text is 614400 bytes plus a break, between the two limits; the other is
        // 32768 lines of 64 bytes, 2097152 in all.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<bool>("busy");
        // Over half a MiB in one line; and two MiB in lines of 62 bytes and a CR LF.
        QTest::newRow("encode 600 KiB, one line") << Mode::Encode << 1 << 600 * 1024 << false;
        QTest::newRow("encode 2 MiB, short lines") << Mode::Encode << 32 * 1024 << 62 << true;
        QTest::newRow("decode 600 KiB, one line") << Mode::Decode << 1 << 600 * 1024 << false;
        QTest::newRow("decode 2 MiB, short lines") << Mode::Decode << 32 * 1024 << 62 << true;
    }
    void largeText_waitsThenGoesInWhileTheWindowAnswers() {
        QFETCH(Mode, mode);
        QFETCH(int, lines);
        QFETCH(int, lineLength);
        QFETCH(bool, busy);
        std::string text;
        // Lines run through the letters a to z, so a part put in the wrong place would show.
        // Shifted by one either way, the CR LF pairs stop being breaks.
        for (int i = 0; i < lines; ++i)
            text.append(static_cast<std::size_t>(lineLength), static_cast<char>('a' + i % 26)).append("\r\n");
        // One part a turn, so that the turns between parts can be seen.
        fixture.reset();
        fixture = std::make_unique<FormsFixture>(Memo::Settings{.partsPerTurn = 1});
        Memo* memo = frmArdivo->txtTexto;
        memo->SetText(text);
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmArdivo));
        // The first filling of the editor may itself go in parts. It has to be over, and its wait
        // cursor gone, or the checks after the click would see the loading instead of the
        // transform.
        QVERIFY(WaitIdle(memo));
        QVERIFY(WaitUntil([] { return QApplication::overrideCursor() == nullptr; }, 5000));

        // Recording starts only now, so the list holds the transform's own work; the paint watcher
        // too is in place before the click, to catch the first paint after it.
        test_hooks::RecordTextWork();
        const PaintWatcher paints(memo->viewport());
        Open(mode);
        Apply(mode, QStringLiteral("1"));

        // A reference, because the list grows while the test waits and the lambda below has to see
        // the new entries.
        const std::vector<test_hooks::TextWork>& works = test_hooks::TextWorks();
        QCOMPARE(memo->Busy(), busy);
        if (busy) {
            // The large text is read a part at a time first; then it is shifted and goes in, the
            // window answering throughout.
            QVERIFY(works.empty());
            QVERIFY(WaitUntil([&works] { return works.size() == 2; }));
            // The replacement is recorded while the editor is still busy, so at this point the new
            // text is yet to go in fully and the buttons can be checked as refused.
            QVERIFY(memo->Busy());
        }
        QCOMPARE(works.size(), std::size_t{2});
        QCOMPARE(works[0].kind, test_hooks::TextWork::Read);
        QCOMPARE(works[1].kind, test_hooks::TextWork::Replaced);
        // The wait cursor belongs to the texts that hold the window up; while the window goes on
        // answering, both pieces of work run without it.
        QCOMPARE(works[0].waiting, !busy);
        QCOMPARE(works[1].waiting, !busy);
        if (busy) {
            QVERIFY(!Button(Mode::Encode)->isEnabled());
            // A disabled button ignores mouse clicks, so the second request below calls the
            // handler itself to reach the refusal behind the button.
            QVERIFY(!Button(Mode::Decode)->isEnabled());
            // Asked again meanwhile, as a key could: refused, and the text is shifted once.
            if (mode == Mode::Encode)
                fCodificador->btnCodificarClick();
            else
                fCodificador->btnDecodificarClick();
            QVERIFY(WaitIdle(memo));
            QVERIFY(Button(Mode::Encode)->isEnabled());
            QVERIFY(Button(Mode::Decode)->isEnabled());
            // The focus is back on the button clicked, not left on Fechar, where the disabled button
            // handed it on.
            QCOMPARE(fCodificador->focusWidget(), static_cast<QWidget*>(Button(mode)));
        } else {
            QVERIFY(WaitUntil([&paints] { return !paints.waiting.isEmpty(); }, 5000));
            // The first paint after the click must still have the wait cursor on; had it been
            // taken off earlier, the user would see the old text with a normal cursor.
            QVERIFY(paints.waiting.front());
        }
        QVERIFY(WaitUntil([] { return QApplication::overrideCursor() == nullptr; }, 5000));
        // Also shows that the refused request did nothing: a second transform would have moved the
        // bytes by two.
        QCOMPARE(EditorBytes(), Bytes(Expected(mode, text, 1)));
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        // Undoing a large replacement can take several turns too, so the bytes are read only when
        // the editor is idle.
        QVERIFY(WaitIdle(memo));
        QCOMPARE(EditorBytes(), Bytes(text));
    }

    void modeSwitch_keepsTheDialogOpenAndEachPassword_data() {
        // The number doubles as the index into the targets array of the test.
        QTest::addColumn<int>("how");
        QTest::newRow("Panel7Click") << 0;
        QTest::newRow("mouse on Panel7") << 1;
        QTest::newRow("mouse on its red initial") << 2;
        QTest::newRow("mouse on the rest of the word") << 3;
    }
    void modeSwitch_keepsTheDialogOpenAndEachPassword() {
        QFETCH(int, how);
        auto* f = fCodificador;
        QVERIFY(OpenFromMainWindow(Mode::Encode));
        QVERIFY(f->pnlCodificar->isVisible());
        QVERIFY(!f->pnlDecodificar->isVisible());
        Type(f->txtCodificar, QStringLiteral("123"));

        // Set up after the first showing, so only what the switch does is counted.
        HideCounter hides(f);
        // With the main window in front, the later wait proves that the switch brings the dialog
        // back to the front by itself.
        QVERIFY(Activate(frmArdivo));
        // The first place is null because row 0 calls the handler directly and never reads the
        // array.
        QWidget* targets[] = {nullptr, frmArdivo->Panel7, frmArdivo->Label11, frmArdivo->Label12};
        if (how == 0)
            frmArdivo->Panel7Click();
        else
            QTest::mouseClick(targets[how], Qt::LeftButton);

        QVERIFY(f->isVisible());
        // A dialog that hid and came back at once would pass the visibility check above but not
        // this one.
        QCOMPARE(hides.count, 0);
        QVERIFY(!f->pnlCodificar->isVisible());
        QVERIFY(f->pnlDecodificar->isVisible());
        QVERIFY(WaitActive(f));
        // A password typed in encode mode is not seen in decode mode.
        QCOMPARE(f->txtDecodificar->text(), QString());
        Type(f->txtDecodificar, QStringLiteral("45"));

        frmArdivo->Panel6Click();
        QCOMPARE(hides.count, 0);
        QVERIFY(f->pnlCodificar->isVisible());
        QVERIFY(!f->pnlDecodificar->isVisible());
        QCOMPARE(f->txtCodificar->text(), QStringLiteral("123"));
        QCOMPARE(f->txtDecodificar->text(), QStringLiteral("45"));
        QCOMPARE(BoxesShown(), 0);
    }

    void enterInPasswordField_startsNothing_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("key");
        for (Mode m : {Mode::Encode, Mode::Decode}) {
            // Return and the keypad's Enter are separate keys in Qt, and the second comes with the
            // keypad modifier.
            QTest::addRow("%s, Return", Name(m)) << m << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", Name(m)) << m << int(Qt::Key_Enter);
        }
    }
    void enterInPasswordField_startsNothing() {
        QFETCH(Mode, mode);
        QFETCH(int, key);
        frmArdivo->txtTexto->SetText(kTexto);
        QVERIFY(OpenFromMainWindow(mode));
        // Confirms that the key below really goes to a focused password field; otherwise the test
        // could pass without trying anything.
        QCOMPARE(NameOf(QApplication::focusWidget()), NameOf(Field(mode)));
        Type(Field(mode), QStringLiteral("3"));
        QTest::keyClick(Field(mode), static_cast<Qt::Key>(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

        // The password 3 would change the text, so unchanged bytes prove that no button was
        // pressed on the field's behalf.
        QCOMPARE(EditorBytes(), Bytes(kTexto));
        QCOMPARE(BoxesShown(), 0);
        QVERIFY(fCodificador->isVisible());
        QCOMPARE(Field(mode)->text(), QStringLiteral("3"));
    }

    void enterOnFocusedButton_pressesThatButton() {
        frmArdivo->txtTexto->SetText(kTexto);
        QVERIFY(OpenFromMainWindow(Mode::Encode));
        Type(fCodificador->txtCodificar, QStringLiteral("3"));
        QTest::keyClick(fCodificador->txtCodificar, Qt::Key_Tab);
        QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("btnCodificar"));
        // The press must come from the focus alone, as windowSettings_followTheDesignScaled
        // requires that no button is a default one.
        QTest::keyClick(fCodificador->btnCodificar, Qt::Key_Return);
        QCOMPARE(EditorBytes(), Bytes(Expected(Mode::Encode, kTexto, 3)));

        // The next Tab lands on Fechar, passing over the decode field and button: they come
        // between in the focus chain, but their panel is hidden.
        QTest::keyClick(fCodificador->btnCodificar, Qt::Key_Tab);
        QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("btnCancelar"));
        QTest::keyClick(fCodificador->btnCancelar, Qt::Key_Return);
        QVERIFY(!fCodificador->isVisible());
    }

    void closing_onlyHidesAndKeepsEverything_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Esc in the password field") << 0;
        QTest::newRow("Esc on the action button") << 1;
        QTest::newRow("Fechar clicked") << 2;
        QTest::newRow("Space on Fechar") << 3;
        QTest::newRow("window closed") << 4;
    }
    void closing_onlyHidesAndKeepsEverything() {
        QFETCH(int, how);
        frmArdivo->txtTexto->SetText(kTexto);
        QVERIFY(OpenFromMainWindow(Mode::Decode));
        Type(fCodificador->txtDecodificar, QStringLiteral("12"));
        // Set directly, since the encode panel is hidden in this mode and can't be typed into;
        // both passwords have to survive the closing.
        fCodificador->txtCodificar->setText(QStringLiteral("34"));
        // Becomes null if closing deletes the dialog, where a plain pointer would be left
        // dangling.
        const QPointer<TfCodificador> dialog = fCodificador;
        // Taken while the dialog is shown. The object could survive and still get a new native
        // window, which the pointer alone would not reveal.
        const WId nativeWindow = fCodificador->winId();

        switch (how) {
        case 0:
            QTest::keyClick(fCodificador->txtDecodificar, Qt::Key_Escape);
            break;
        case 1:
            fCodificador->btnDecodificar->setFocus();
            QTest::keyClick(fCodificador->btnDecodificar, Qt::Key_Escape);
            break;
        case 2:
            QTest::mouseClick(fCodificador->btnCancelar, Qt::LeftButton);
            break;
        case 3:
            fCodificador->btnCancelar->setFocus();
            QTest::keyClick(fCodificador->btnCancelar, Qt::Key_Space);
            break;
        // Row 4, closing the way the window system would ask for it.
        default:
            fCodificador->close();
        }
        // Checked first, because the lines below use the dialog and must not touch a deleted one.
        QVERIFY(dialog);
        QVERIFY(!fCodificador->isVisible());
        QCOMPARE(EditorBytes(), Bytes(kTexto));
        QCOMPARE(BoxesShown(), 0);

        frmArdivo->Panel7Click();
        QVERIFY(fCodificador->isVisible());
        QCOMPARE(fCodificador->winId(), nativeWindow); // hidden, not destroyed and made anew
        QCOMPARE(fCodificador->txtDecodificar->text(), QStringLiteral("12"));
        QCOMPARE(fCodificador->txtCodificar->text(), QStringLiteral("34"));
    }

    void firstShowing_focusesTheVisiblePasswordField_data() {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("encode") << Mode::Encode;
        QTest::newRow("decode") << Mode::Decode;
    }
    void firstShowing_focusesTheVisiblePasswordField() {
        QFETCH(Mode, mode);
        QVERIFY(OpenFromMainWindow(mode));
        QCOMPARE(NameOf(QApplication::focusWidget()), NameOf(Field(mode)));
    }

    void reshowing_remembersTheFocusUnlessItsPanelWasHidden_data() {
        // The rule behind the rows: focus stays where it was if that control is still shown in the
        // next mode, and otherwise goes to the next mode's password field. Fechar lies outside
        // both panels, so it keeps the focus across a change of mode.
        QTest::addColumn<Mode>("first");
        // 0 stays on the field, 1 reaches the action button and 2 reaches Fechar.
        QTest::addColumn<int>("tabs"); // Tab presses from the password field
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<bool>("fromMainWindow"); // the main window is active when the mode is set
        QTest::addColumn<Mode>("next");
        QTest::addColumn<QString>("expected");

        const auto E = Mode::Encode;
        const auto D = Mode::Decode;
        const auto open = Closing::StaysOpen;
        const auto esc = Closing::Escape;
        const auto fechar = Closing::FecharClicked;
        QTest::newRow("field kept across Esc") << E << 0 << esc << true << E << "txtCodificar";
        QTest::newRow("button kept across Esc") << E << 1 << esc << true << E << "btnCodificar";
        QTest::newRow("Fechar clicked, same mode") << E << 0 << fechar << true << E << "btnCancelar";
        QTest::newRow("Fechar clicked, other mode") << E << 0 << fechar << true << D << "btnCancelar";
        QTest::newRow("Fechar reached by Tab, Esc, other mode") << E << 2 << esc << true << D << "btnCancelar";
        QTest::newRow("hidden panel's field forgotten") << E << 0 << esc << true << D << "txtDecodificar";
        QTest::newRow("hidden panel's button forgotten") << D << 1 << esc << true << E << "txtCodificar";
        QTest::newRow("open, field forgotten") << E << 0 << open << true << D << "txtDecodificar";
        QTest::newRow("open, button forgotten") << D << 1 << open << true << E << "txtCodificar";
        QTest::newRow("open, Fechar kept") << E << 2 << open << true << D << "btnCancelar";
        QTest::newRow("open, same mode keeps button") << D << 1 << open << true << D << "btnDecodificar";
        // In these rows the dialog itself is active when the mode changes, so no window activation
        // comes to help: the focus must move on the panel switch alone.
        QTest::newRow("active, field forgotten") << E << 0 << open << false << D << "txtDecodificar";
        QTest::newRow("active, button forgotten") << D << 1 << open << false << E << "txtCodificar";
        QTest::newRow("active, Fechar kept") << D << 2 << open << false << E << "btnCancelar";
    }
    void reshowing_remembersTheFocusUnlessItsPanelWasHidden() {
        QFETCH(Mode, first);
        QFETCH(int, tabs);
        QFETCH(Closing, closing);
        QFETCH(bool, fromMainWindow);
        QFETCH(Mode, next);
        QFETCH(QString, expected);

        QVERIFY(OpenFromMainWindow(first));
        // Sent to whichever control has the focus at that moment, so each press starts from where
        // the last one ended.
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (closing == Closing::Escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (closing == Closing::FecharClicked)
            QTest::mouseClick(fCodificador->btnCancelar, Qt::LeftButton);
        QCOMPARE(fCodificador->isVisible(), closing == Closing::StaysOpen);

        if (fromMainWindow)
            QVERIFY(Activate(frmArdivo));
        Open(next);
        // The application's focus widget is in the active window, so reading it before the dialog
        // is active could give nothing or a control of the main window.
        QVERIFY(WaitActive(fCodificador));
        QCOMPARE(NameOf(QApplication::focusWidget()), expected);
        QCOMPARE(BoxesShown(), 0);
    }

    // The dialog belongs to the main window, so the desktop keeps it over it with no taskbar entry of
    // its own; it still opens at its own place, centred on the screen, wherever the main window is.
    void dialog_isTheMainWindowsTransientAtItsOwnPlace() {
        auto* f = fCodificador;
        QCOMPARE(f->parentWidget(), static_cast<QWidget*>(frmArdivo));
        const QRect area = f->screen()->availableGeometry();
        // Puts the main window's corner below and to the right of the screen's centre, so a dialog
        // centred on its parent would end up elsewhere and fail.
        frmArdivo->move(area.center() + QPoint(50, 50));
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmArdivo));
        Open(Mode::Encode);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // A window has no native handle until it has been created, so both are checked before the
        // transient parent is read.
        QVERIFY(f->windowHandle() && frmArdivo->windowHandle());
        QCOMPARE(f->windowHandle()->transientParent(), frmArdivo->windowHandle());
        QVERIFY(f->isWindow());
        QCOMPARE(f->windowModality(), Qt::NonModal);
        // One pixel is allowed because the centre of an even size falls between two pixels and is
        // rounded.
        QVERIFY(qAbs(f->frameGeometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(f->frameGeometry().center().y() - area.center().y()) <= 1);
        QVERIFY(!frmArdivo->frameGeometry().contains(area.center())); // the test tells the two places apart
    }

    void windowSettings_followTheDesignScaled() {
        auto* f = fCodificador;
        // The sizes and places below must hold before the dialog has ever been shown.
        QVERIFY(!f->isVisible());
        QVERIFY(f->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(f->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!f->isModal());

        const DesignScale s = EncoderScale();
        QCOMPARE(f->size(), s(QSize(246, 235)));
        // Equal limits make the size fixed.
        QCOMPARE(f->minimumSize(), f->maximumSize());
        QCOMPARE(f->font().pixelSize(), s.fontPixels);
        QCOMPARE(f->Shape1->geometry(), f->rect());
        QCOMPARE(f->pnlCodificar->geometry(), s(QRect(19, 18, 208, 179)));
        // The two panels lie exactly on top of each other, which is why only one may be visible at
        // a time.
        QCOMPARE(f->pnlDecodificar->geometry(), f->pnlCodificar->geometry());
        QCOMPARE(f->btnCancelar->geometry(), s(QRect(86, 201, 75, 25)));
        QVERIFY(f->rect().contains(f->btnCancelar->geometry()));
        QCOMPARE(f->palette().color(QPalette::Window), QColor(Qt::white));

        Open(Mode::Encode);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QRect area = f->screen()->availableGeometry();
        QVERIFY(qAbs(f->frameGeometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(f->frameGeometry().center().y() - area.center().y()) <= 1);

        // The tab order: the password field, the action button, then "Fechar"; no button is the default.
        QList<QString> chain;
        // The focus chain is a ring, so the walk ends when it comes back to the dialog. Hidden
        // controls remain in it, hence the decode pair is listed while encode mode is shown.
        for (QWidget* w = f->nextInFocusChain(); w != f; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w->objectName();
        QCOMPARE(chain,
                 (QList<QString>{"txtCodificar", "btnCodificar", "txtDecodificar", "btnDecodificar", "btnCancelar"}));
        for (QPushButton* b : {f->btnCodificar, f->btnDecodificar, f->btnCancelar}) {
            // Both are needed: in a QDialog an auto-default button can take Return from the
            // password field, even if none was named the default.
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
        }
    }

    void frame_isBlackAndTwoPixelsWideOnWhite() {
        auto* f = fCodificador;
        Open(Mode::Encode);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QImage image = f->grab().toImage();
        const int w = image.width();
        const int h = image.height();
        // Samples both rows of the frame, 0 and 1 from the left and top, and the last two on the
        // other sides. The points after these, at 2 and at w - 3, must already be white, which
        // fixes the width at two.
        for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(w - 1, h - 1), QPoint(w - 2, h - 2), QPoint(w / 2, 0),
                         QPoint(w / 2, 1), QPoint(0, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, h - 1)})
            QCOMPARE(QColor(image.pixel(p)), QColor(Qt::black));
        for (QPoint p : {QPoint(2, 2), QPoint(w - 3, h - 3), QPoint(w / 2, 3), QPoint(3, h / 2)})
            QCOMPARE(QColor(image.pixel(p)), QColor(Qt::white));
    }

    void controls_showTheDesignTextsAndFonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize"); // Arial, at the design's density
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QRect>("place"); // in its panel; no size for a label that sizes itself

        // The two instruction texts differ only by a prefix: arg fills both markers with nothing
        // for "codificar" and with "de" for "decodificar".
        const QString kInstrucoes =
            QStringLiteral("Para %1codificar o seu texto, você deve entrar com uma senha numérica e em seguida "
                           "clicar no botão %1codificar.");
        QTest::newRow("Label1") << "Label1"
                                << "Codificar texto" << 21 << true << QRect(1, 1, 206, 24);
        QTest::newRow("Label4") << "Label4"
                                << "Decodificar texto" << 21 << true << QRect(1, 1, 206, 24);
        QTest::newRow("Label2") << "Label2" << kInstrucoes.arg(QString()) << 11 << false << QRect(16, 42, 169, 63);
        QTest::newRow("Label5") << "Label5" << kInstrucoes.arg(QStringLiteral("de")) << 11 << false
                                << QRect(16, 42, 169, 63);
        QTest::newRow("Label3") << "Label3"
                                << "Senha:" << 13 << false << QRect(24, 114, 0, 0);
        QTest::newRow("Label6") << "Label6"
                                << "Senha:" << 13 << false << QRect(24, 114, 0, 0);
    }
    void controls_showTheDesignTextsAndFonts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QRect, place);
        const DesignScale s = EncoderScale();
        auto* label = qobject_cast<QLabel*>(DialogControl(name));
        // Null if no control has that name or if it isn't a label.
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().family(), QStringLiteral("Arial"));
        QCOMPARE(label->font().pixelSize(), s(pixelSize));
        QCOMPARE(label->font().bold(), bold);
        // "Senha:" has an empty rectangle, so only its corner is fixed by the design and its size
        // must be what the label itself asks for.
        if (place.isEmpty()) {
            QCOMPARE(label->pos(), QPoint(s(place.x()), s(place.y())));
            QCOMPARE(label->size(), label->sizeHint());
        } else {
            QCOMPARE(label->geometry(), s(place));
            // The titles are 24 design pixels high and stay on one line; the instructions, at 63,
            // must wrap.
            QCOMPARE(label->wordWrap(), place.height() > 24);
        }
    }

    void modeControls_sitWhereDesigned_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("buttonPlace"); // in the mode's panel, design pixels
        QTest::addColumn<QRect>("fieldPlace");
        QTest::newRow("encode") << Mode::Encode << "Codificar" << QRect(67, 142, 75, 25) << QRect(68, 113, 121, 19);
        QTest::newRow("decode") << Mode::Decode << "Decodificar" << QRect(67, 142, 75, 25) << QRect(68, 113, 121, 19);
    }
    void modeControls_sitWhereDesigned() {
        QFETCH(Mode, mode);
        QFETCH(QString, caption);
        QFETCH(QRect, buttonPlace);
        QFETCH(QRect, fieldPlace);
        const DesignScale s = EncoderScale();
        QLineEdit* field = Field(mode);
        QPushButton* button = Button(mode);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->geometry(), s(buttonPlace));
        QCOMPARE(field->geometry(), s(fieldPlace));
        QCOMPARE(field->palette().color(QPalette::Base), QColor(Qt::white));
        // Checked apart from the '*' below, because the mask character depends on the style while
        // the mode is what keeps the password hidden.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(fCodificador->btnCancelar->text(), QStringLiteral("Fechar"));
        // The field shows the dialog's font, not the application's.
        QCOMPARE(field->font().family(), fCodificador->font().family());
        QCOMPARE(field->font().pixelSize(), fCodificador->font().pixelSize());

        // Every character shows as '*', and there is no length limit.
        Open(mode);
        Type(field, QStringLiteral("12a"));
        QCOMPARE(field->displayText(), QStringLiteral("***"));
        const QString longText(100000, QLatin1Char('7'));
        field->setText(longText);
        QCOMPARE(field->text(), longText);
        // Puts the caret at the end without selecting, so the key below adds a character instead
        // of replacing the text; growing by one shows that typing isn't limited either.
        field->end(false);
        Type(field, QStringLiteral("8"));
        QCOMPARE(field->text().size(), longText.size() + 1);
    }
};

// The include below brings in what moc generates for this file, needed because the Q_OBJECT class
// is declared in a .cpp and not in a header.
WIDGET_TEST_MAIN(fcode_test, EncoderDialogTest)
#include "fcode_test.moc"
