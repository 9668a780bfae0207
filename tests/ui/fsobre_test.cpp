// The credits window: how the banner reaches it, how it hides, its keys and focus, its notice and
// its layout on the test screen.
#include "design_scale.h"
#include "fSobre.h"
#include "fVarnel.h"
#include "test_main.h"
#include "widget_test.h"

#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <algorithm>

#include <memory>

namespace {

// The credits window's design: Arial of 13 pixels at 120 dpi, where text is 16 pixels high.
DesignScale CreditsScale() {
    // The screen's dpi is read anew on each call, so the expected pixels follow whatever screen
    // the tests run on instead of being fixed numbers.
    return ScaleFor(QStringLiteral("Arial"), 13, 120, 16, QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

// Hidden windows count too, since topLevelWidgets() lists them, so a second window created but
// never shown is still found. The class is matched by its name as text and must follow any
// renaming of TfrmSobre.
int CountCreditsWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->inherits("TfrmSobre") ? 1 : 0;
    return n;
}

// A left click delivered through the main window as the window system would, so whatever lies
// under the point gets it.
void ClickMainWindowAt(QWidget* target, QPoint local) {
    // Clicking the native window rather than the widget makes Qt look up the child under the
    // point, so a widget covering the target would take the click. The main window must have been
    // shown first, or it may have no window handle.
    QTest::mouseClick(frmArdivo->windowHandle(), Qt::LeftButton, {}, target->mapTo(frmArdivo, local));
}

// Looks the control up by its object name, so the names in the data rows must equal those set in
// the form. An unknown name gives null, which callers check before use.
QWidget* CreditsChild(const QString& name) {
    return frmSobre->findChild<QWidget*>(name);
}

// The handler that was active before this class ran. It must be set while DropRaiseWarning is
// installed, because every other message is passed on to it.
QtMessageHandler previousHandler = nullptr;

// The offscreen platform cannot raise windows and says so each time; nothing here depends on it.
void DropRaiseWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The whole message must match, so any other warning, even a similar one, still reaches the
    // previous handler.
    if (message == QLatin1String("This plugin does not support raise()"))
        return;
    previousHandler(type, context, message);
}

} // namespace

// Each test works on the global forms frmArdivo and frmSobre, which init() builds anew and
// cleanup() destroys, so focus, scroll positions and window state never carry over from one test
// or data row to the next.
class CreditsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(DropRaiseWarning); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }
    // Qt Test runs init() and cleanup() around every data row, not just around every test
    // function.
    void init();
    void cleanup();

    // Qt Test pairs a test with its rows through the _data suffix, so the two names must be
    // changed together.
    void bannerClick_showsCreditsOnlyFromItsClickableParts_data();
    void bannerClick_showsCreditsOnlyFromItsClickableParts();
    void showWhileShown_keepsOneWindowAndRestoresIt();
    void okOrClose_onlyHidesAndKeepsScrollPositions_data();
    void okOrClose_onlyHidesAndKeepsScrollPositions();
    void whileShown_mainWindowStaysUsable();
    void enterAndEsc_pressOkOnlyWhenOkHasFocusAndNoModifier_data();
    void enterAndEsc_pressOkOnlyWhenOkHasFocusAndNoModifier();
    void focus_startsInMemo1_tabCyclesInDesignedOrder();
    void focus_afterOkClicked_nextShowingStartsOnOk();
    void notice_isTwoParagraphsOf21ShortLines();
    void notice_eachLineFitsTheMemoWithoutWrapping();
    void texts_readAsDesigned();
    void window_isFixedWhiteOnTopWithItsOwnIcon();
    void layout_placesEveryControlAtItsScaledDesignPosition_data();
    void layout_placesEveryControlAtItsScaledDesignPosition();

private:
    // Owns the forms for the length of one data row; the global form pointers are usable only
    // while it is set.
    std::unique_ptr<FormsFixture> forms_;

    // A failed check in here returns from this helper alone: the test is marked as failed, but its
    // caller runs on to the next statement.
    void ShowCreditsActive();
};

void CreditsWindowTest::init() {
    forms_ = std::make_unique<FormsFixture>();
    frmArdivo->show();
    // Clicks sent through the window handle need a window that is already on the screen, so every
    // test starts from an exposed main window.
    QVERIFY(QTest::qWaitForWindowExposed(frmArdivo));
}

void CreditsWindowTest::cleanup() {
    // The forms must go before the leftovers are listed, otherwise they would be reported
    // themselves. What remains is a window that nobody owned.
    forms_.reset();
    const QString left = LeftoverTopLevels();
    QVERIFY2(left.isEmpty(), qPrintable(left));
}

void CreditsWindowTest::ShowCreditsActive() {
    frmSobre->Mostrar();
    // Not qWaitForWindowActive: a transient window counts as active while its owner is.
    QTRY_COMPARE(QApplication::activeWindow(), frmSobre);
}

void CreditsWindowTest::bannerClick_showsCreditsOnlyFromItsClickableParts_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("shows");
    QTest::newRow("Panel9 caption 'Baixado em'") << QStringLiteral("Panel9") << true;
    QTest::newRow("Label15 scheme") << QStringLiteral("Label15") << true;
    QTest::newRow("Label2 host name") << QStringLiteral("Label2") << true;
    QTest::newRow("Label1 red letter") << QStringLiteral("Label1") << false;
    QTest::newRow("Panel1 bare right end") << QStringLiteral("Panel1") << false;
    QTest::newRow("Panel2 bare top left") << QStringLiteral("Panel2") << false;
}

void CreditsWindowTest::bannerClick_showsCreditsOnlyFromItsClickableParts() {
    QFETCH(QString, part);
    QFETCH(bool, shows);
    QWidget* target = nullptr;
    QPoint spot;
    if (part == QLatin1String("Panel1")) {
        target = frmArdivo->Panel1;
        // Close to the right end, past the other panels of the banner: at design size Panel1 is
        // 532 wide, so the click falls at x 528.
        spot = QPoint(target->width() - 4, target->height() / 2);
    } else if (part == QLatin1String("Panel2")) {
        target = frmArdivo->Panel2;
        spot = QPoint(2, 2);
    } else {
        const std::pair<const char*, QWidget*> parts[] = {{"Panel9", frmArdivo->Panel9},
                                                          {"Label15", frmArdivo->Label15},
                                                          {"Label2", frmArdivo->Label2},
                                                          {"Label1", frmArdivo->Label1}};
        for (const auto& [name, widget] : parts)
            if (part == QLatin1String(name))
                target = widget;
        // A row naming a part that is missing from the table stops here instead of using a null
        // target.
        QVERIFY(target);
        spot = target->rect().center();
    }
    // The click must land on the part itself, not on something drawn over it.
    QCOMPARE(frmArdivo->childAt(target->mapTo(frmArdivo, spot)), target);

    // An answer is laid ready in case a message box opens during the click; the check of Boxes()
    // at the end then fails the test if one did.
    test_hooks::AnswerNextBox();
    ClickMainWindowAt(target, spot);
    // Checked without waiting: the window has to be shown by the time the click has been handled.
    QCOMPARE(frmSobre->isVisible(), shows);
    QVERIFY(test_hooks::Boxes().empty());
}

void CreditsWindowTest::showWhileShown_keepsOneWindowAndRestoresIt() {
    // A QPointer turns null when its object is destroyed, so the later comparison with frmSobre
    // fails if the window was deleted as well as if it was replaced.
    const QPointer<TfrmSobre> first = frmSobre;
    // Three requests in a row: two clicks on different parts of the banner, the second made while
    // the credits are already shown, then a direct call.
    ClickMainWindowAt(frmArdivo->Panel9, frmArdivo->Panel9->rect().center());
    ClickMainWindowAt(frmArdivo->Label2, frmArdivo->Label2->rect().center());
    frmSobre->Mostrar();
    QVERIFY(frmSobre->isVisible());
    QCOMPARE(frmSobre, first.data());
    QCOMPARE(CountCreditsWindows(), 1);

    // Shown again while minimized, it comes back in its normal state.
    frmSobre->showMinimized();
    frmSobre->Mostrar();
    // Only the minimized bit is tested, as the state may hold other flags, such as the active one.
    QVERIFY(!(frmSobre->windowState() & Qt::WindowMinimized));
    QCOMPARE(CountCreditsWindows(), 1);
}

void CreditsWindowTest::okOrClose_onlyHidesAndKeepsScrollPositions_data() {
    QTest::addColumn<bool>("throughOk");
    QTest::newRow("Ok clicked") << true;
    QTest::newRow("closed through the title bar") << false;
}

void CreditsWindowTest::okOrClose_onlyHidesAndKeepsScrollPositions() {
    QFETCH(bool, throughOk);
    ShowCreditsActive();
    QScrollBar* bar1 = frmSobre->Memo1->verticalScrollBar();
    QScrollBar* bar2 = frmSobre->Memo2->verticalScrollBar();
    // With nothing to scroll, setValue() would be clamped to 0 and the positions compared below
    // would prove nothing.
    QVERIFY2(bar1->maximum() > 0 && bar2->maximum() > 0, "both memos must be long enough to scroll");
    // Neither position is 0, so a window that was rebuilt or scrolled back to its top would be
    // noticed in both memos.
    bar1->setValue(bar1->maximum());
    bar2->setValue(1);
    const QPointer<TfrmSobre> before = frmSobre;

    if (throughOk)
        QTest::mouseClick(frmSobre->cmdfechar, Qt::LeftButton);
    else
        frmSobre->close();
    QVERIFY(!frmSobre->isVisible());
    QVERIFY(before); // hidden, not destroyed

    frmSobre->Mostrar();
    QVERIFY(frmSobre->isVisible());
    // The same object must come back. The scroll bar taken before hiding is used again below,
    // which is valid only because the window was not destroyed.
    QCOMPARE(frmSobre, before.data());
    QCOMPARE(frmSobre->Memo1->verticalScrollBar()->value(), bar1->maximum());
    QCOMPARE(frmSobre->Memo2->verticalScrollBar()->value(), 1);
    QCOMPARE(CountCreditsWindows(), 1);
}

void CreditsWindowTest::whileShown_mainWindowStaysUsable() {
    ShowCreditsActive();
    // The first check covers this window's own modality, the second any modal window of the
    // application that would block the main one.
    QVERIFY(!frmSobre->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    // The New command, clicked through the window system, still reaches the main window.
    frmArdivo->txtTexto->SetText("texto");
    ClickMainWindowAt(frmArdivo->Panel3, QPoint(frmArdivo->Panel3->width() - 3, frmArdivo->Panel3->height() / 2));
    // The text set above is gone only if the click reached the panel and ran its command.
    QCOMPARE(frmArdivo->txtTexto->Text(), std::string());
    QVERIFY(frmSobre->isVisible());
}

void CreditsWindowTest::enterAndEsc_pressOkOnlyWhenOkHasFocusAndNoModifier_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("hides");
    const std::pair<const char*, int> keys[] = {
        {"Return", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}, {"Esc", Qt::Key_Escape}};
    const std::pair<const char*, Qt::KeyboardModifiers> held[] = {{"alone", Qt::NoModifier},
                                                                  {"Shift", Qt::ShiftModifier},
                                                                  {"Ctrl", Qt::ControlModifier},
                                                                  {"Alt", Qt::AltModifier}};
    // Three focus places, three keys and four modifier states give 36 rows. Only three of them
    // hide the window: each key alone with the focus on cmdfechar.
    for (const char* focus : {"cmdfechar", "Memo1", "Memo2"})
        for (const auto& [keyName, key] : keys)
            for (const auto& [heldName, modifiers] : held) {
                // The keypad's Enter always arrives marked as a keypad key.
                const Qt::KeyboardModifiers sent = key == Qt::Key_Enter ? (modifiers | Qt::KeypadModifier) : modifiers;
                // Decided from the modifier before the keypad mark is added. Keypad Enter alone is
                // sent with KeypadModifier, yet it must press Ok just as Return does.
                const bool hides = QByteArray(focus) == "cmdfechar" && modifiers == Qt::NoModifier;
                QTest::addRow("%s %s %s", focus, keyName, heldName)
                    << QString::fromLatin1(focus) << key << sent << hides;
            }
}

void CreditsWindowTest::enterAndEsc_pressOkOnlyWhenOkHasFocusAndNoModifier() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, hides);
    ShowCreditsActive();
    QWidget* target = CreditsChild(focus);
    QVERIFY(target);
    target->setFocus(Qt::OtherFocusReason);
    // focusWidget() reports a widget only in the active window, which is why the credits window is
    // activated before the focus is moved.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    const QString notice = frmSobre->Memo1->toPlainText();
    const QString project = frmSobre->Memo2->toPlainText();

    // The key goes to the window, not straight to the target, so it passes through shortcut
    // handling and then the focus widget, as a real key press does.
    QTest::keyClick(frmSobre->windowHandle(), static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(frmSobre->isVisible(), !hides);
    // The memos are read-only: a key that stays with them changes nothing.
    QCOMPARE(frmSobre->Memo1->toPlainText(), notice);
    QCOMPARE(frmSobre->Memo2->toPlainText(), project);
}

void CreditsWindowTest::focus_startsInMemo1_tabCyclesInDesignedOrder() {
    ShowCreditsActive();
    QCOMPARE(QApplication::focusWidget(), frmSobre->Memo1);
    // Starting from Memo1, three Tabs visit each stop once and return to the start, which proves
    // the cycle is closed and has no other member.
    QWidget* const forward[] = {frmSobre->cmdfechar, frmSobre->Memo2, frmSobre->Memo1};
    for (QWidget* expected : forward) {
        QTest::keyClick(frmSobre->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    // Shift+Tab arrives as Key_Backtab with Shift held. From Memo1 it steps back to the last stop
    // of the cycle, Memo2.
    QTest::keyClick(frmSobre->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), frmSobre->Memo2);
    // Tab never becomes text in a memo.
    QCOMPARE(frmSobre->Memo1->toPlainText(), kAvisoDoPrograma);
}

void CreditsWindowTest::focus_afterOkClicked_nextShowingStartsOnOk() {
    ShowCreditsActive();
    // The first showing is the baseline: the focus begins in Memo1, so finding it on cmdfechar
    // later must come from the click.
    QCOMPARE(QApplication::focusWidget(), frmSobre->Memo1);
    QTest::mouseClick(frmSobre->cmdfechar, Qt::LeftButton);
    QVERIFY(!frmSobre->isVisible());

    // The main window takes the focus back in between, as when the user returns to it.
    frmArdivo->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frmArdivo));
    ShowCreditsActive();
    // The click gave the button the focus, and hiding keeps it. A Mostrar() that reset the focus
    // to Memo1 each time would fail here.
    QCOMPARE(QApplication::focusWidget(), frmSobre->cmdfechar);
}

void CreditsWindowTest::notice_isTwoParagraphsOf21ShortLines() {
    const QStringList lines = kAvisoDoPrograma.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 21);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // Names the line in a failure message, counting from 1. It is a variable of its own so
        // that the pointer from constData() stays valid through all the checks.
        const QByteArray where = QByteArray("line ") + QByteArray::number(i + 1) + ": " + line.toUtf8();
        // The limit is 32 characters, and a paragraph's opening tab counts as one of them.
        QVERIFY2(line.size() <= 32, where.constData());
        QVERIFY2(!line.trimmed().isEmpty(), where.constData());
        const bool opensParagraph = i == 0 || i == 5;
        QVERIFY2(line.startsWith(QLatin1Char('\t')) == opensParagraph, where.constData());
        QVERIFY2(line.count(QLatin1Char('\t')) == (opensParagraph ? 1 : 0), where.constData());
        QVERIFY2(!line.endsWith(QLatin1Char(' ')), where.constData());
    }
    QVERIFY(kAvisoDoPrograma.contains(QLatin1String("ardivo")));
    QVERIFY(!kAvisoDoPrograma.contains(QLatin1String("Ardivo")));
    QVERIFY(!kAvisoDoPrograma.contains(QLatin1Char('\r')));
    // toPlainText() joins the lines with a plain newline, so the memo can equal the constant only
    // while that holds no carriage return.
    QCOMPARE(frmSobre->Memo1->toPlainText(), kAvisoDoPrograma);
}

void CreditsWindowTest::notice_eachLineFitsTheMemoWithoutWrapping() {
    // The window is shown first so that the memo has its final width when the lines are laid out.
    ShowCreditsActive();
    QPlainTextEdit* memo = frmSobre->Memo1;
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(memo->document()->documentLayout());
    QVERIFY(layout);
    QCOMPARE(memo->document()->blockCount(), 21);
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        // Plain text blocks are laid out on demand. Without this call a block not painted yet
        // could report no lines at all.
        layout->ensureBlockLayout(block);
        QVERIFY2(block.layout()->lineCount() == 1, qPrintable(QStringLiteral("wraps: ") + block.text()));
    }
}

void CreditsWindowTest::texts_readAsDesigned() {
    QCOMPARE(frmSobre->windowTitle(), QStringLiteral(u"Créditos"));
    // The word is spread over two labels so that its initial can be larger and red; only the
    // joined text is meaningful.
    QCOMPARE(frmSobre->Label1->text() + frmSobre->Label2->text(), QStringLiteral("ardivo"));
    QCOMPARE(frmSobre->Label10->text(), QStringLiteral("Sobre o ardivo:"));
    QCOMPARE(frmSobre->Label7->text(), QStringLiteral("Sobre a "));
    QCOMPARE(frmSobre->Label7->text() + frmSobre->Label8->text() + frmSobre->Label9->text(),
             QStringLiteral("Sobre a varnel"));
    QCOMPARE(frmSobre->Label5->text(),
             QStringLiteral(u"Este programa pode ser baixado gratuítamente no site da varnel."));
    QCOMPARE(frmSobre->cmdfechar->text(), QStringLiteral("Ok"));

    // Both addresses are the one the main window's banner spells.
    const QString banner = frmArdivo->Label15->text() + frmArdivo->Label1->text() + frmArdivo->Label2->text();
    QCOMPARE(frmSobre->Label11->text(), banner);
    QCOMPARE(frmSobre->Label6->text(), banner);

    QVERIFY(frmSobre->Label3->text().startsWith(QLatin1String("Autor: ")));
    QVERIFY(frmSobre->Label4->text().startsWith(QLatin1String("E-mail: ")));
    QVERIFY(frmSobre->Label4->text().contains(QLatin1Char('@')));
    // Exactly two pieces means the separator occurs once, and the address is looked for only after
    // it.
    const QStringList second = frmSobre->Label12->text().split(QStringLiteral(": "));
    QCOMPARE(second.size(), 2);
    QVERIFY(second.at(1).contains(QLatin1Char('@')));
    QVERIFY(frmSobre->Memo2->toPlainText().contains(QLatin1String("varnel")));
}

void CreditsWindowTest::window_isFixedWhiteOnTopWithItsOwnIcon() {
    const DesignScale s = CreditsScale();
    QCOMPARE(frmSobre->size(), s(QSize(592, 338)));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(frmSobre->minimumSize(), frmSobre->maximumSize());

    const Qt::WindowFlags flags = frmSobre->windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));

    QCOMPARE(frmSobre->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(frmSobre->autoFillBackground());
    for (QPlainTextEdit* memo : {frmSobre->Memo1, frmSobre->Memo2}) {
        // The window's white must not replace the memos' own background: they keep the base colour
        // the application gives to such a widget.
        QCOMPARE(memo->palette().color(QPalette::Base), QApplication::palette(memo).color(QPalette::Base));
        QCOMPARE(memo->frameShadow(), QFrame::Sunken);
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    QCOMPARE(frmSobre->font().family(), QStringLiteral("Arial"));
    QCOMPARE(frmSobre->font().pixelSize(), s.fontPixels);
    // The memos and the button have no font of their own.
    QCOMPARE(frmSobre->Memo1->font().pixelSize(), s.fontPixels);
    QCOMPARE(frmSobre->cmdfechar->font().pixelSize(), s.fontPixels);

    QVERIFY(frmSobre->cmdfechar->isDefault());
    // Icons cannot be compared directly, so both windows' icons are drawn at 32 pixels and their
    // images compared.
    const QImage own = frmSobre->windowIcon().pixmap(32).toImage();
    QVERIFY(!own.isNull());
    QVERIFY(own != frmArdivo->windowIcon().pixmap(32).toImage());

    // Ok's right edge lines up with Memo2's, as designed (510 + 75 = 272 + 313).
    QVERIFY(qAbs(frmSobre->cmdfechar->geometry().right() - frmSobre->Memo2->geometry().right()) <= 1);

    // Centred on the screen when first shown, give or take the window frame.
    frmSobre->Mostrar();
    // Owned by the main window, as its transient, yet not modal.
    QCOMPARE(frmSobre->windowHandle()->transientParent(), frmArdivo->windowHandle());
    QVERIFY(!frmSobre->isModal());
    // geometry() leaves out the title bar and borders. If the whole frame is centred, the inner
    // area sits off centre by part of the frame's size, hence the tolerance below, plus a pixel
    // for rounding.
    const QPoint off = frmSobre->geometry().center() - frmSobre->screen()->availableGeometry().center();
    const QSize frame = frmSobre->frameGeometry().size() - frmSobre->size();
    QVERIFY2(qAbs(off.x()) <= frame.width() + 1 && qAbs(off.y()) <= frame.height() + 1,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(off.x()).arg(off.y())));
}

void CreditsWindowTest::layout_placesEveryControlAtItsScaledDesignPosition_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");    // design pixels at 120 dpi; no size where it sizes itself to its text
    QTest::addColumn<int>("fontPixels"); // its own font, bold; 0: the window font
    QTest::addColumn<bool>("red");
    QTest::addColumn<QString>("initial"); // the red initial whose glyph it follows
    QTest::addColumn<QString>("after");   // the label whose x it keeps its designed distance from,
    QTest::addColumn<int>("afterX");      // at this design x
    QTest::addColumn<bool>("wraps");      // its text wraps in its area, which grows where the font needs it
    // Holds one value per column. Fields left out of a row keep these defaults: window font,
    // black, placed on its own, not wrapping.
    struct Row {
        const char* name;
        QRect place;
        int fontPixels = 0;
        bool red = false;
        const char* initial = "";
        const char* after = "";
        int afterX = 0;
        bool wraps = false;
    };
    // Label11, for example, is designed at x 376 with Label9 at 334, so it must stay 42 design
    // pixels to the right of Label9 even when a wide initial pushes Label9 along.
    const Row rows[] = {
        {"Label1", {9, 1, 0, 0}, 40, true},
        {"Label2", {18, 12, 0, 0}, 27, false, "Label1"},
        {"Label10", {16, 48, 0, 0}},
        {"Memo1", {15, 72, 202, 137}},
        {"Label7", {272, 48, 0, 0}},
        {"Label8", {329, 41, 0, 0}, 20, true},
        {"Label9", {334, 48, 0, 0}, 13, false, "Label8"},
        {"Label11", {376, 48, 0, 0}, 0, false, "", "Label9", 334},
        {"Memo2", {272, 72, 313, 137}},
        {"Label3", {16, 216, 0, 0}},
        {"Label4", {16, 240, 0, 0}},
        {"Label12", {272, 216, 0, 0}},
        {"Label5", {16, 264, 201, 33}, 0, false, "", "", 0, true},
        {"Label6", {16, 304, 0, 0}, 27},
        {"cmdfechar", {510, 304, 75, 25}},
    };
    // The values must be streamed in the order in which the columns were added, and with the same
    // types.
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.place << r.fontPixels << r.red
                              << QString::fromLatin1(r.initial) << QString::fromLatin1(r.after) << r.afterX << r.wraps;
}

void CreditsWindowTest::layout_placesEveryControlAtItsScaledDesignPosition() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(int, fontPixels);
    QFETCH(bool, red);
    QFETCH(QString, initial);
    QFETCH(QString, after);
    QFETCH(int, afterX);
    QFETCH(bool, wraps);
    const DesignScale s = CreditsScale();
    QWidget* w = CreditsChild(name);
    QVERIFY(w);
    // The vertical place is exact for every control; only the horizontal one may depend on a
    // neighbour's width.
    QCOMPARE(w->y(), s(place.y()));
    if (!initial.isEmpty()) {
        // The rest of a word starts no sooner than its red initial's glyph ends, drawn in its
        // scaled font, and no further right than that or its own place.
        auto* first = qobject_cast<QLabel*>(CreditsChild(initial));
        QVERIFY(first);
        // Say Label1 starts at 9 and its letter is 14 wide, so it ends at 23. Label2, designed at
        // 18, must then start at 22 or later, and no later than 23 or Label1's right edge,
        // whichever is greater. With a letter 8 wide, ending at 17, it stays at 18.
        const int glyphEnd = first->x() + QFontMetrics(first->font()).horizontalAdvance(first->text());
        QVERIFY2(w->x() >= glyphEnd - 1 && w->x() >= s(place.x()),
                 qPrintable(QStringLiteral("starts at %1, the initial ends at %2").arg(w->x()).arg(glyphEnd)));
        QVERIFY(w->x() == s(place.x()) || w->x() <= std::max(glyphEnd, first->x() + first->width()));
    } else if (!after.isEmpty()) {
        QWidget* before = CreditsChild(after);
        QVERIFY(before);
        // Both positions are scaled before they are subtracted, because scaling the difference
        // itself could round to another pixel.
        QCOMPARE(w->x() - before->x(), s(place.x()) - s(afterX));
    } else {
        QCOMPARE(w->x(), s(place.x()));
    }
    if (wraps) {
        // Enlarged where the window font needs it, but never into the right column or the address.
        QVERIFY(w->width() >= s(place.width()) && w->height() >= s(place.height()));
        // right() and bottom() are the last pixels inside the label, so the strict comparisons
        // rule out even a one-pixel overlap.
        QVERIFY(w->geometry().right() < frmSobre->Memo2->x());
        QVERIFY(w->geometry().bottom() < frmSobre->Label6->y());
        QVERIFY(static_cast<QLabel*>(w)->wordWrap());
        // The height needed at the present width is asked for, since wrapped text grows taller as
        // its area gets narrower.
        QVERIFY2(w->heightForWidth(w->width()) <= w->height(), "the wrapped text fits its fixed area");
    } else if (place.width() > 0) {
        // Reached by the controls with a designed size, the two memos and the button, which must
        // match it exactly.
        QCOMPARE(w->size(), s(place.size()));
    } else {
        QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                 "a label sized by its text shows all of it in its scaled font");
    }
    QVERIFY2(frmSobre->rect().contains(w->geometry()), "inside the client area");

    const QFont f = w->font();
    QCOMPARE(f.family(), QStringLiteral("Arial"));
    // A row's 0 stands for the window font. The same value decides boldness below, so every
    // control with a font size of its own must be bold, Label9 included, although its 13 equals
    // the window font's design size.
    QCOMPARE(f.pixelSize(), fontPixels > 0 ? s(fontPixels) : s.fontPixels);
    QCOMPARE(f.bold(), fontPixels > 0);
    // Only labels have a designed text colour; the memos and the button are left out.
    if (qobject_cast<QLabel*>(w))
        QCOMPARE(w->palette().color(QPalette::WindowText), red ? QColor(Qt::red) : QColor(Qt::black));
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// where no header's moc step would cover it.
WIDGET_TEST_MAIN(fsobre_test, CreditsWindowTest)
#include "fsobre_test.moc"
