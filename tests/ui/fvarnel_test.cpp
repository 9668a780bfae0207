// The main window: its commands, each reached through the panel and both of its labels, and the
// failures of opening and saving.
#include "accessible_windows.h"
#include "design.h"
#include "design_scale.h"
#include "fCode.h"
#include "fSobre.h"
#include "fVarnel.h"
#include "scaling.h"
#include "test_main.h"
#include "text_files.h"
#include "widget_test.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace {

QAccessibleInterface* Accessible(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

// Drags data over the editor and drops it at its top left, as a file manager or another program
// would. Returns whether the editor took the drop.
bool DropOnEditor(QMimeData* data) {
    QWidget* viewport = frmArdivo->txtTexto->viewport();
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), enter.dropAction(), data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

// The main window's design: MS Sans Serif of 14 pixels at 120 dpi, where text is 16 pixels high.
DesignScale MainWindowScale() {
    return ScaleFor(QStringLiteral("MS Sans Serif"), 14, 120, 16, frmArdivo->screen()->logicalDotsPerInch());
}
constexpr int kBannerHeight = 41;

// How a control takes its design place.
enum class Fit {
    Exact,        // position and size
    InBanner,     // across the banner's inside, its width scaled
    Position,     // sized by its text
    AfterInitial, // after the red initial before it
};

QWidget* Control(const QString& name) {
    auto* f = frmArdivo;
    const std::pair<const char*, QWidget*> controls[] = {
        {"Panel1", f->Panel1},    {"Panel2", f->Panel2},   {"Panel3", f->Panel3},   {"Panel4", f->Panel4},
        {"Panel5", f->Panel5},    {"Panel6", f->Panel6},   {"Panel7", f->Panel7},   {"Panel8", f->Panel8},
        {"Panel9", f->Panel9},    {"Label1", f->Label1},   {"Label2", f->Label2},   {"Label3", f->Label3},
        {"Label4", f->Label4},    {"Label5", f->Label5},   {"Label6", f->Label6},   {"Label7", f->Label7},
        {"Label8", f->Label8},    {"Label9", f->Label9},   {"Label10", f->Label10}, {"Label11", f->Label11},
        {"Label12", f->Label12},  {"Label13", f->Label13}, {"Label14", f->Label14}, {"Label15", f->Label15},
        {"txtTexto", f->txtTexto}};
    for (const auto& [n, w] : controls)
        if (name == QLatin1String(n))
            return w;
    return nullptr;
}

QWidget* Part(PanelButton* panel, Label* initial, Label* rest, int which) {
    return which == 0 ? static_cast<QWidget*>(panel) : which == 1 ? static_cast<QWidget*>(initial) : rest;
}

} // namespace

Q_DECLARE_METATYPE(Fit)

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FormsFixture> fixture;
    std::unique_ptr<QTemporaryDir> dir;

    QString path(const char* name) const { return dir->filePath(QString::fromUtf8(name)); }
    static std::string text() { return frmArdivo->txtTexto->Text(); }

    // Opens a file of these bytes through Abrir.
    void open(const char* name, std::string_view bytes) const {
        WriteBytes(path(name), bytes);
        test_hooks::AnswerNextFileDialog(path(name));
        frmArdivo->Panel5Click();
    }

    // The editor's text area as painted, without a caret (the focus is away meanwhile). Compared only
    // with another picture of the same run: fonts differ between machines.
    static QImage editorPicture() {
        Memo* memo = frmArdivo->txtTexto;
        memo->clearFocus();
        QImage picture = memo->viewport()->grab().toImage();
        memo->setFocus();
        return picture;
    }

private slots:
    void initTestCase() { InstallAccessibleRoles(); }
    void init() {
        fixture = std::make_unique<FormsFixture>();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup() {
        fixture.reset();
        dir.reset();
        QVERIFY2(LeftoverTopLevels().isEmpty(), qPrintable(LeftoverTopLevels()));
    }

    void window_settings() {
        QCOMPARE(frmArdivo->windowTitle(), QStringLiteral("Ardivo"));
        QVERIFY(!(frmArdivo->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(frmArdivo->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(frmArdivo->size(), MainWindowScale()(QSize(532, 396)));
        QCOMPARE(frmArdivo->minimumSize(), frmArdivo->maximumSize());
        QCOMPARE(frmArdivo->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(frmArdivo->Label3->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(frmArdivo->Label3->text(), QStringLiteral("N"));
        QCOMPARE(frmArdivo->Label14->text(), QStringLiteral("air"));
        QCOMPARE(frmArdivo->Panel9->caption(), QStringLiteral("Baixado em"));
        QCOMPARE(frmArdivo->Panel6->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(frmArdivo->Label10->cursor().shape(), Qt::PointingHandCursor); // inherited from its panel
        QVERIFY(!fCodificador->isVisible());
        QVERIFY(!frmSobre->isVisible());
    }

    // Every control at its design place, scaled to the test screen; the banner's panels fill it
    // inside its one-pixel bevel, and the host name follows its red initial.
    void layout_placesEveryControlAtItsScaledDesignPosition_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place"); // design pixels at 120 dpi; no size where it sizes itself to its text
        QTest::addColumn<Fit>("fit");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("initial"); // a command's red initial, at 6,5 in its panel
        QTest::addColumn<QString>("rest");    // and the rest of its word, at 25,10
        const auto row = [](const char* name, QRect place, Fit fit, bool red = false, const char* initial = "",
                            const char* rest = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << place << fit << red << QString::fromLatin1(initial)
                                << QString::fromLatin1(rest);
        };
        row("Panel1", {0, 0, 532, 41}, Fit::Exact);
        row("Panel9", {1, 1, 118, 39}, Fit::InBanner);
        row("Panel2", {119, 1, 197, 39}, Fit::InBanner);
        row("Label15", {10, 7, 0, 0}, Fit::Position);
        row("Label1", {69, 2, 0, 0}, Fit::Position, true);
        row("Label2", {76, 7, 0, 0}, Fit::AfterInitial);
        row("txtTexto", {10, 50, 395, 335}, Fit::Exact);
        row("Panel3", {414, 59, 109, 41}, Fit::Exact, false, "Label3", "Label4");
        row("Panel5", {414, 98, 109, 41}, Fit::Exact, false, "Label7", "Label8");
        row("Panel4", {414, 138, 109, 40}, Fit::Exact, false, "Label5", "Label6");
        row("Panel6", {414, 177, 109, 41}, Fit::Exact, false, "Label9", "Label10");
        row("Panel7", {414, 217, 109, 40}, Fit::Exact, false, "Label11", "Label12");
        row("Panel8", {412, 335, 110, 40}, Fit::Exact, false, "Label13", "Label14");
    }
    void layout_placesEveryControlAtItsScaledDesignPosition() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(Fit, fit);
        QFETCH(bool, red);
        QFETCH(QString, initial);
        QFETCH(QString, rest);
        const DesignScale s = MainWindowScale();
        QWidget* w = Control(name);
        QVERIFY(w);
        switch (fit) {
        case Fit::Exact:
            QCOMPARE(w->geometry(), s(place));
            break;
        case Fit::InBanner: // the design's distance from the bevel, scaled; the bevel stays one pixel
            QCOMPARE(w->geometry(), QRect(1 + s(place.x() - 1), 1, s(place.width()), s(kBannerHeight) - 2));
            break;
        case Fit::Position:
            QCOMPARE(w->pos(), s(place.topLeft()));
            break;
        case Fit::AfterInitial: {
            // No sooner than the initial's glyph ends in its scaled font, and no further than needed.
            const QLabel* first = frmArdivo->Label1;
            const int glyphEnd = first->x() + QFontMetrics(first->font()).horizontalAdvance(first->text());
            QCOMPARE(w->y(), s(place.y()));
            QVERIFY2(w->x() >= glyphEnd - 1 && w->x() >= s(place.x()),
                     qPrintable(QStringLiteral("starts at %1, the initial ends at %2").arg(w->x()).arg(glyphEnd)));
            QVERIFY(w->x() == s(place.x()) || w->x() <= std::max(glyphEnd, first->x() + first->width()));
            break;
        }
        }
        if (red)
            QCOMPARE(w->palette().color(QPalette::WindowText), QColor(Qt::red));
        if (!initial.isEmpty()) {
            QWidget* first = Control(initial);
            QWidget* others = Control(rest);
            QVERIFY(first && others);
            QCOMPARE(first->parentWidget(), w);
            QCOMPARE(others->parentWidget(), w);
            QCOMPARE(first->pos(), s(QPoint(6, 5)));
            QCOMPARE(others->pos(), s(QPoint(25, 10)));
        }
    }

    void editorHasFocusAtStart() {
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowActive(frmArdivo));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frmArdivo->txtTexto));
        QTest::keyClick(frmArdivo->txtTexto, Qt::Key_Tab);
        QCOMPARE(text(), std::string("\t"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frmArdivo->txtTexto));
    }

    // Each command runs from its panel and from either of its labels, once per click, and does
    // only what it does.
    void commands_runFromEveryPart_data() {
        QTest::addColumn<int>("command"); // in the column's order: Novo, Abrir, Salvar, Codificar, Decodificar, Sair
        QTest::addColumn<int>("part");    // 0: the panel, 1: its red initial, 2: the rest of the word
        QTest::addColumn<QString>("fileAnswer"); // what a file dialog is answered with, should one open
        QTest::addColumn<QByteArray>("after");   // the editor's text afterwards
        QTest::addColumn<QByteArray>("saved");   // out.txt afterwards; null: not written
        QTest::addColumn<int>("dialog");         // the encoder dialog: 0 hidden, 1 encoding, 2 decoding
        QTest::addColumn<int>("endStatus");      // the program's end asked for with this status; -1: none
        const QByteArray original("linha 1\r\nlinha 2");
        const QByteArray opened("conte\xFA"
                                "do\n");
        struct Row {
            const char* name;
            const char* fileAnswer;
            QByteArray text;
            QByteArray saved;
            int dialog;
            int endStatus;
        };
        const Row rows[] = {
            {"Novo", "out.txt", QByteArray(""), QByteArray(), 0, -1},
            {"Abrir", "in.txt", opened, QByteArray(), 0, -1},
            {"Salvar", "out.txt", original, original, 0, -1},
            {"Codificar", "out.txt", original, QByteArray(), 1, -1},
            {"Decodificar", "out.txt", original, QByteArray(), 2, -1},
            {"Sair", "out.txt", original, QByteArray(), 0, 1},
        };
        const char* parts[] = {"panel", "initial", "rest"};
        for (int command = 0; command < 6; ++command)
            for (int part = 0; part < 3; ++part) {
                const Row& r = rows[command];
                QTest::addRow("%s %s", r.name, parts[part]) << command << part << QString::fromLatin1(r.fileAnswer)
                                                            << r.text << r.saved << r.dialog << r.endStatus;
            }
    }
    void commands_runFromEveryPart() {
        QFETCH(int, command);
        QFETCH(int, part);
        QFETCH(QString, fileAnswer);
        QFETCH(QByteArray, after);
        QFETCH(QByteArray, saved);
        QFETCH(int, dialog);
        QFETCH(int, endStatus);
        auto* f = frmArdivo;
        f->txtTexto->SetText("linha 1\r\nlinha 2");
        WriteBytes(path("in.txt"), "conte\xFA"
                                   "do\n");
        test_hooks::AnswerNextBox();
        test_hooks::AnswerNextEnd();
        test_hooks::AnswerNextFileDialog(dir->filePath(fileAnswer));
        const std::tuple<PanelButton*, Label*, Label*> commands[] = {
            {f->Panel3, f->Label3, f->Label4},   {f->Panel5, f->Label7, f->Label8},
            {f->Panel4, f->Label5, f->Label6},   {f->Panel6, f->Label9, f->Label10},
            {f->Panel7, f->Label11, f->Label12}, {f->Panel8, f->Label13, f->Label14}};
        const auto& [panel, initial, rest] = commands[command];
        QTest::mouseClick(Part(panel, initial, rest, part), Qt::LeftButton);

        QCOMPARE(QByteArray::fromStdString(text()), after);
        QCOMPARE(QFile::exists(path("out.txt")), !saved.isNull());
        if (!saved.isNull())
            QCOMPARE(QByteArray::fromStdString(ReadBytes(path("out.txt"))), saved);
        QCOMPARE(fCodificador->isVisible(), dialog != 0);
        if (dialog != 0) {
            QCOMPARE(fCodificador->pnlCodificar->isVisibleTo(fCodificador), dialog == 1);
            QCOMPARE(fCodificador->pnlDecodificar->isVisibleTo(fCodificador), dialog == 2);
        }
        QCOMPARE(test_hooks::Ends(), endStatus < 0 ? std::vector<int>{} : std::vector<int>{endStatus});
        QVERIFY(frmArdivo); // nothing was closed or destroyed
        QVERIFY(test_hooks::Boxes().empty());
    }

    void closingMainWindow_endsWithStatusZero() {
        frmArdivo->show();
        frmSobre->Mostrar();
        test_hooks::AnswerNextEnd();
        QVERIFY(frmArdivo->close());
        QCOMPARE(test_hooks::Ends(), std::vector<int>{0});
    }

    void open_cancelled_keepsText() {
        test_hooks::AnswerNextBox();
        WriteBytes(path("a.txt"), "primeiro");
        test_hooks::AnswerNextFileDialog(path("a.txt"));
        frmArdivo->Panel5Click();
        QCOMPARE(text(), std::string("primeiro"));
        frmArdivo->txtTexto->SetText("editado");
        test_hooks::AnswerNextFileDialog(std::nullopt);
        frmArdivo->Panel5Click();
        QCOMPARE(text(), std::string("editado"));
        QVERIFY(test_hooks::Boxes().empty());
    }

    // Opening a large file shows the wait cursor while the file is read; then the editor takes the
    // text a part at a time while the window answers, and Novo, Abrir, Codificar and Decodificar are
    // refused, faded, until it is in. Salvar still saves the text being taken, and Sair still ends
    // the run. Novo on a large text reads it first, for its undo step, a part at a time too. A
    // small text never shows the wait cursor.
    void openAndNew_largeTextGoesInWhileTheWindowAnswers_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("large");
        QTest::newRow("open small") << true << 10 << false;
        QTest::newRow("open 2 MiB") << true << 32 * 1024 << true;
        QTest::newRow("new on small") << false << 10 << false;
        QTest::newRow("new on 2 MiB") << false << 32 * 1024 << true;
    }
    void openAndNew_largeTextGoesInWhileTheWindowAnswers() {
        QFETCH(bool, open);
        QFETCH(int, lines);
        QFETCH(bool, large);
        std::string bytes;
        for (int i = 0; i < lines; ++i)
            bytes.append(62, static_cast<char>('a' + i % 26)).append("\r\n");
        // One part a turn, so that the turns between parts can be seen.
        fixture.reset();
        fixture = std::make_unique<FormsFixture>(Memo::Settings{.partsPerTurn = 1});
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmArdivo));
        Memo* memo = frmArdivo->txtTexto;
        if (open)
            WriteBytes(path("grande.txt"), bytes);
        else
            memo->SetText(bytes);
        QVERIFY(WaitIdle(memo));

        test_hooks::RecordTextWork();
        if (open) {
            test_hooks::AnswerNextFileDialog(path("grande.txt"));
            frmArdivo->Panel5Click();
        } else {
            frmArdivo->Panel3Click();
            QCOMPARE(memo->Busy(), large);
            QVERIFY(WaitIdle(memo));
        }
        std::vector<test_hooks::TextWork::Kind> kinds;
        for (const test_hooks::TextWork& work : test_hooks::TextWorks()) {
            kinds.push_back(work.kind);
            QCOMPARE(work.waiting, open && large);
        }
        using K = test_hooks::TextWork::Kind;
        const std::vector<K> expected = open ? std::vector<K>{K::Read, K::Replaced} : std::vector<K>{K::Replaced};
        QVERIFY(kinds == expected);
        QCOMPARE(memo->Busy(), open && large);
        const std::vector<PanelButton*> waiting = {frmArdivo->Panel3, frmArdivo->Panel5, frmArdivo->Panel6,
                                                   frmArdivo->Panel7};
        if (memo->Busy()) {
            for (PanelButton* panel : waiting) {
                QVERIFY(!panel->isEnabled());
                QVERIFY(panel->graphicsEffect() != nullptr);
            }
            QVERIFY(frmArdivo->Panel4->isEnabled());
            QVERIFY(frmArdivo->Panel8->isEnabled());
            // Salvar saves the text being taken, once it is all in.
            test_hooks::AnswerNextFileDialog(path("salvo.txt"));
            frmArdivo->Panel4Click();
            QVERIFY(!QFile::exists(path("salvo.txt")));
            // Refused: Novo leaves the text coming in alone; Abrir asks for no file.
            frmArdivo->Panel3Click();
            const int unused = test_hooks::UnusedAnswers();
            test_hooks::AnswerNextFileDialog(path("grande.txt"));
            frmArdivo->Panel5Click();
            QCOMPARE(test_hooks::UnusedAnswers(), unused + 1);
            QVERIFY(memo->Busy());
            // Sair still ends the run.
            test_hooks::AnswerNextEnd();
            frmArdivo->Panel8Click();
            QCOMPARE(test_hooks::Ends(), std::vector<int>{1});
        }
        QVERIFY(WaitIdle(memo));
        for (PanelButton* panel : waiting) {
            QVERIFY(panel->isEnabled());
            QVERIFY(panel->graphicsEffect() == nullptr);
        }
        QVERIFY(WaitUntil([] { return QApplication::overrideCursor() == nullptr; }, 5000));
        QCOMPARE(text(), open ? bytes : std::string());
        if (open && large) {
            // Read back, then written on a thread of its own.
            QVERIFY(QTest::qWaitFor([memo] { return !memo->Busy() && !frmArdivo->Gravacao->Pending(); }, 60000));
            QCOMPARE(ReadBytes(path("salvo.txt")), bytes);
        }
    }

    // A UTF-8 file shows "ação, coração, você" as the Windows-1252 file with the same letters does, and
    // unlike its bytes shown one per character (which tells that the pictures can differ at all).
    void editorText_utf8ShowsTheSameLettersAsWindows1252() {
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmArdivo));
        open("utf8.txt", "a\xC3\xA7\xC3\xA3o, cora\xC3\xA7\xC3\xA3o, voc\xC3\xAA\r\n");
        const QImage utf8 = editorPicture();
        open("ansi.txt", "a\xE7\xE3o, cora\xE7\xE3o, voc\xEA\r\n");
        QCOMPARE(editorPicture(), utf8);
        open("mojibake.txt", "a\xC3\x83\xC2\xA7\xC3\x83\xC2\xA3o, cora\xC3\x83\xC2\xA7\xC3\x83\xC2\xA3o, "
                             "voc\xC3\x83\xC2\xAA\r\n");
        QVERIFY2(editorPicture() != utf8, "the pictures cannot tell the UTF-8 text from its mojibake");
    }

    // a CR X LF b: deleting X leaves a CR LF b, shown as the lines the saved file reopens as.
    void editorText_deletionBetweenLoneCrAndLfShowsAsTheSavedFileReopens() {
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmArdivo));
        Memo* memo = frmArdivo->txtTexto;
        open("seam.txt", "a\rX\nb");
        const QImage before = editorPicture();
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_End);
        QTest::keyClick(memo, Qt::Key_Backspace);
        QCOMPARE(QByteArray::fromStdString(text()), QByteArray("a\r\nb"));
        const QImage deleted = editorPicture();
        QVERIFY2(deleted != before, "the deletion changed nothing on the screen");
        test_hooks::AnswerNextFileDialog(path("seam-1.txt"));
        frmArdivo->Panel4Click();
        QCOMPARE(ReadBytes(path("seam-1.txt")), std::string("a\r\nb"));
        open("other.txt", "outro texto\r\n");
        test_hooks::AnswerNextFileDialog(path("seam-1.txt"));
        frmArdivo->Panel5Click();
        QCOMPARE(editorPicture(), deleted);
    }

    void save_cancelled_writesNothing() {
        frmArdivo->txtTexto->SetText("um");
        test_hooks::AnswerNextFileDialog(path("a.txt"));
        frmArdivo->Panel4Click();
        QCOMPARE(ReadBytes(path("a.txt")), std::string("um"));
        frmArdivo->txtTexto->SetText("dois");
        test_hooks::AnswerNextFileDialog(std::nullopt);
        frmArdivo->Panel4Click();
        QCOMPARE(ReadBytes(path("a.txt")), std::string("um"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
    }

    void save_nameWithoutExtension_usedAsTyped() {
        frmArdivo->txtTexto->SetText("x\r\ny");
        test_hooks::AnswerNextFileDialog(path("notas"));
        QTest::mouseClick(frmArdivo->Panel4, Qt::LeftButton);
        QCOMPARE(ReadBytes(path("notas")), std::string("x\r\ny"));
        QVERIFY(!QFile::exists(path("notas.txt")));
    }

    // A failed load or save shows the error box and leaves the text as it was.
    void fileFailures_showErrorAndKeepText_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("open missing file") << false << "falta.txt"
                                           << "Cannot open file %1.";
        QTest::newRow("open a folder") << false << "pasta"
                                       << "Cannot open file %1.";
        QTest::newRow("save into missing folder") << true << "nao/existe.txt"
                                                  << "Cannot create file %1.";
        QTest::newRow("save over a folder") << true << "pasta"
                                            << "Cannot create file %1.";
    }
    void fileFailures_showErrorAndKeepText() {
        QFETCH(bool, save);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("pasta")));
        const QString file = dir->filePath(name);
        frmArdivo->txtTexto->SetText("fica");
        test_hooks::AnswerNextFileDialog(file);
        test_hooks::AnswerNextBox();
        QTest::mouseClick(save ? frmArdivo->Panel4 : frmArdivo->Panel5, Qt::LeftButton);
        QCOMPARE(text(), std::string("fica"));
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
        QCOMPARE(test_hooks::Boxes()[0].kind, test_hooks::BoxKind::Error);
        QCOMPARE(test_hooks::Boxes()[0].text, message.arg(file));
    }

    void open_tooLarge_refused() {
        QFile big(path("grande.txt"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(static_cast<qint64>(text_files::kMemoCapacity) + 1));
        big.close();
        frmArdivo->txtTexto->SetText("fica");
        test_hooks::AnswerNextFileDialog(big.fileName());
        test_hooks::AnswerNextBox();
        QTest::mouseClick(frmArdivo->Panel5, Qt::LeftButton);
        QCOMPARE(text(), std::string("fica"));
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
        QCOMPARE(test_hooks::Boxes()[0].text, QStringLiteral("Text exceeds memo capacity."));
    }

    // Every byte survives opening and saving through the window.
    void openThenSave_keepsEveryByte() {
        std::string all;
        for (int b = 0; b < 256; ++b)
            all.push_back(static_cast<char>(b));
        all += "\r\n\n\r\r\n\n\r";
        WriteBytes(path("bytes.bin"), all);
        test_hooks::AnswerNextFileDialog(path("bytes.bin"));
        frmArdivo->Panel5Click();
        test_hooks::AnswerNextFileDialog(path("copia.bin"));
        frmArdivo->Panel4Click();
        QCOMPARE(ReadBytes(path("copia.bin")), all);
    }

    void new_clearsWithoutAsking() {
        frmArdivo->txtTexto->SetText("nunca salvo");
        test_hooks::AnswerNextBox();
        QTest::mouseClick(frmArdivo->Label4, Qt::LeftButton);
        QCOMPARE(text(), std::string());
        QVERIFY(test_hooks::Boxes().empty());
    }

    // New and Open are one undo step each: Ctrl+Z in the editor brings back the text as it was,
    // typed text included, and Ctrl+Shift+Z takes the step again.
    void newAndOpen_canBeUndone_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("new") << false;
        QTest::newRow("open") << true;
    }
    void newAndOpen_canBeUndone() {
        QFETCH(bool, open);
        Memo* memo = frmArdivo->txtTexto;
        memo->SetText("linha um\r\nlinha dois\n");
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, "digitado");
        const std::string typed = "linha um\r\nlinha dois\ndigitado";
        QCOMPARE(text(), typed);
        const std::string opened = "\xE9 outro\r";
        WriteBytes(path("outro.txt"), opened);
        if (open) {
            test_hooks::AnswerNextFileDialog(path("outro.txt"));
            QTest::mouseClick(frmArdivo->Label8, Qt::LeftButton);
        } else {
            QTest::mouseClick(frmArdivo->Label4, Qt::LeftButton);
        }
        const std::string after = open ? opened : std::string();
        QCOMPARE(text(), after);
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(), typed);
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(text(), after);
    }

    // Screen readers find every command as a push button named by its word, whose press action
    // runs it; the banner's link is the button "Créditos".
    void accessibility_commandsArePushButtonsWithPressAction_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileAnswer"); // what a file dialog is answered with, should one open
        QTest::addColumn<QByteArray>("after");   // the editor's text afterwards
        QTest::addColumn<QByteArray>("saved");   // salvo.txt afterwards; null: not written
        QTest::addColumn<int>("dialog");         // the encoder dialog: 0 hidden, 1 encoding, 2 decoding
        QTest::addColumn<bool>("credits");
        QTest::addColumn<int>("endStatus"); // the program's end asked for with this status; -1: none
        const QByteArray typed("texto");
        QTest::newRow("Novo") << "Novo"
                              << "salvo.txt" << QByteArray("") << QByteArray() << 0 << false << -1;
        QTest::newRow("Abrir") << "Abrir"
                               << "a.txt" << QByteArray("aberto") << QByteArray() << 0 << false << -1;
        QTest::newRow("Salvar") << "Salvar"
                                << "salvo.txt" << typed << typed << 0 << false << -1;
        QTest::newRow("Codificar") << "Codificar"
                                   << "salvo.txt" << typed << QByteArray() << 1 << false << -1;
        QTest::newRow("Decodificar") << "Decodificar"
                                     << "salvo.txt" << typed << QByteArray() << 2 << false << -1;
        QTest::newRow("Sair") << "Sair"
                              << "salvo.txt" << typed << QByteArray() << 0 << false << 1;
        QTest::newRow("Créditos") << QStringLiteral("Créditos") << "salvo.txt" << typed << QByteArray() << 0 << true
                                  << -1;
    }
    void accessibility_commandsArePushButtonsWithPressAction() {
        QFETCH(QString, name);
        QFETCH(QString, fileAnswer);
        QFETCH(QByteArray, after);
        QFETCH(QByteArray, saved);
        QFETCH(int, dialog);
        QFETCH(bool, credits);
        QFETCH(int, endStatus);
        auto* f = frmArdivo;
        PanelButton* const buttons[] = {f->Panel3, f->Panel5, f->Panel4, f->Panel6, f->Panel7, f->Panel8, f->Panel9};
        PanelButton* button = nullptr;
        for (PanelButton* b : buttons)
            if (Accessible(b)->text(QAccessible::Name) == name)
                button = b;
        QVERIFY2(button, "no control carries the name");
        QAccessibleInterface* iface = Accessible(button);
        QCOMPARE(iface->role(), QAccessible::Button);
        QVERIFY(!iface->state().focusable);
        QVERIFY(iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        f->txtTexto->SetText("texto");
        WriteBytes(path("a.txt"), "aberto");
        test_hooks::AnswerNextFileDialog(dir->filePath(fileAnswer));
        test_hooks::AnswerNextBox();
        test_hooks::AnswerNextEnd();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // A pressed button clicks after a moment.
        QVERIFY(!clicked.isEmpty() || clicked.wait(5000));
        QCOMPARE(clicked.count(), 1);

        QCOMPARE(QByteArray::fromStdString(text()), after);
        QCOMPARE(QFile::exists(path("salvo.txt")), !saved.isNull());
        if (!saved.isNull())
            QCOMPARE(QByteArray::fromStdString(ReadBytes(path("salvo.txt"))), saved);
        QCOMPARE(fCodificador->isVisible(), dialog != 0);
        if (dialog != 0) {
            QCOMPARE(fCodificador->pnlCodificar->isVisible(), dialog == 1);
            QCOMPARE(fCodificador->pnlDecodificar->isVisible(), dialog == 2);
        }
        QCOMPARE(frmSobre->isVisible(), credits);
        QCOMPARE(test_hooks::Ends(), endStatus < 0 ? std::vector<int>{} : std::vector<int>{endStatus});
        QVERIFY(test_hooks::Boxes().empty());
    }

    // The controls a screen reader lands on are named; each "Senha:" label points to its field.
    void accessibility_controlsAreNamed() {
        const std::pair<QWidget*, const char*> named[] = {
            {frmArdivo->txtTexto, "Texto"},
            {fCodificador, "Codificar ou decodificar texto"},
            {fCodificador->txtCodificar, "Senha para codificar"},
            {fCodificador->txtDecodificar, "Senha para decodificar"},
            {frmSobre->Memo1, "Sobre o ardivo"},
            {frmSobre->Memo2, "Sobre a varnel"},
            {frmSobre->cmdfechar, "Ok"},
        };
        for (const auto& [widget, name] : named)
            QCOMPARE(Accessible(widget)->text(QAccessible::Name), QString::fromUtf8(name));
        QCOMPARE(Accessible(frmArdivo->txtTexto)->role(), QAccessible::EditableText);
        // The windows are windows, so that a screen reader announces them as they come up.
        QCOMPARE(Accessible(frmArdivo)->role(), QAccessible::Window);
        QCOMPARE(Accessible(frmArdivo)->text(QAccessible::Name), QStringLiteral("Ardivo"));
        QCOMPARE(Accessible(frmSobre)->role(), QAccessible::Dialog);
        QCOMPARE(Accessible(frmSobre)->text(QAccessible::Name), QStringLiteral("Créditos"));
        QCOMPARE(Accessible(fCodificador)->role(), QAccessible::Dialog);
        QCOMPARE(Accessible(frmArdivo->Panel1)->role(), QAccessible::Pane); // a plain panel is no window
        QCOMPARE(fCodificador->Label3->buddy(), fCodificador->txtCodificar);
        QCOMPARE(fCodificador->Label6->buddy(), fCodificador->txtDecodificar);
        QCOMPARE(frmSobre->Label10->buddy(), frmSobre->Memo1);
    }

    // A file dropped on the editor is opened as Open opens it; text still goes in as text.
    void drop_fileOpensItTextInserts_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("error");
        QTest::newRow("one local file") << "file" << true << QByteArray("do\r\narquivo\xFF") << QString();
        QTest::newRow("missing file") << "missing" << true << QByteArray("fica")
                                      << QStringLiteral("Cannot open file %1.");
        QTest::newRow("two files") << "two files" << false << QByteArray("fica") << QString();
        QTest::newRow("dragged text") << "text" << true << QByteArray("novofica") << QString();
        QTest::newRow("web address") << "web" << true << QByteArray("http://varnel.test/fica") << QString();
    }
    void drop_fileOpensItTextInserts() {
        QFETCH(QString, what);
        QFETCH(bool, taken);
        QFETCH(QByteArray, after);
        QFETCH(QString, error);
        WriteBytes(path("solto.txt"), "do\r\narquivo\xFF");
        frmArdivo->txtTexto->SetText("fica");
        frmArdivo->txtTexto->moveCursor(QTextCursor::Start);

        QMimeData data;
        const QString missing = path("falta.txt");
        if (what == QLatin1String("file"))
            data.setUrls({QUrl::fromLocalFile(path("solto.txt"))});
        else if (what == QLatin1String("missing"))
            data.setUrls({QUrl::fromLocalFile(missing)});
        else if (what == QLatin1String("two files"))
            data.setUrls({QUrl::fromLocalFile(path("solto.txt")), QUrl::fromLocalFile(path("solto.txt"))});
        else if (what == QLatin1String("text"))
            data.setText(QStringLiteral("novo"));
        else
            data.setUrls({QUrl(QStringLiteral("http://varnel.test/"))});

        test_hooks::AnswerNextBox();
        QCOMPARE(DropOnEditor(&data), taken);
        QTest::qWait(0); // a file opens once the drop is over
        QCoreApplication::processEvents();
        QCOMPARE(QByteArray::fromStdString(text()), after);
        if (error.isEmpty()) {
            QVERIFY(test_hooks::Boxes().empty());
        } else {
            QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
            QCOMPARE(test_hooks::Boxes()[0].kind, test_hooks::BoxKind::Error);
            QCOMPARE(test_hooks::Boxes()[0].text, error.arg(missing));
        }
    }

    // Alt with each red initial, Ctrl+O, Ctrl+S and F1 run their command as a click does, from the
    // editor of the main window and from the encoder dialog, and type nothing.
    void keys_runTheirCommandFromEitherWindow_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("fromDialog");
        const struct {
            const char* command;
            const char* keyName;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {
            {"Novo", "Alt+N", Qt::Key_N, Qt::AltModifier},        {"Abrir", "Alt+A", Qt::Key_A, Qt::AltModifier},
            {"Abrir", "Ctrl+O", Qt::Key_O, Qt::ControlModifier},  {"Salvar", "Alt+S", Qt::Key_S, Qt::AltModifier},
            {"Salvar", "Ctrl+S", Qt::Key_S, Qt::ControlModifier}, {"Codificar", "Alt+C", Qt::Key_C, Qt::AltModifier},
            {"Decodificar", "Alt+D", Qt::Key_D, Qt::AltModifier}, {"Créditos", "F1", Qt::Key_F1, Qt::NoModifier},
        };
        for (const auto& k : keys)
            for (bool fromDialog : {false, true})
                QTest::addRow("%s %s", k.keyName, fromDialog ? "in dialog" : "in editor")
                    << QString::fromUtf8(k.command) << int(k.key) << k.modifiers << fromDialog;
    }
    void keys_runTheirCommandFromEitherWindow() {
        QFETCH(QString, command);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, fromDialog);
        auto* f = frmArdivo;
        const std::string original = "linha 1\r\nlinha 2";
        f->txtTexto->SetText(original);
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f));
        // The dialog, when the key comes from it, shows the other mode than the key asks for.
        const bool decodeFirst = command == QLatin1String("Codificar");
        if (fromDialog) {
            fCodificador->Mostrar(decodeFirst ? TfCodificador::Acao::Decodificar : TfCodificador::Acao::Codificar);
            QVERIFY(WaitActive(fCodificador));
        }
        QWidget* typedInto = QApplication::focusWidget();
        QVERIFY(typedInto);
        QCOMPARE(typedInto->window(), fromDialog ? static_cast<QWidget*>(fCodificador) : f);
        WriteBytes(path("in.txt"), "aberto");
        test_hooks::AnswerNextFileDialog(path(command == QLatin1String("Abrir") ? "in.txt" : "out.txt"));

        QTest::keyClick(typedInto, Qt::Key(key), modifiers);

        if (command == QLatin1String("Novo")) {
            QCOMPARE(text(), std::string());
        } else if (command == QLatin1String("Abrir")) {
            QCOMPARE(text(), std::string("aberto"));
        } else if (command == QLatin1String("Salvar")) {
            QCOMPARE(ReadBytes(path("out.txt")), original);
        } else if (command == QLatin1String("Codificar") || command == QLatin1String("Decodificar")) {
            QVERIFY(fCodificador->isVisible());
            QCOMPARE(fCodificador->pnlCodificar->isVisibleTo(fCodificador), decodeFirst);
            QCOMPARE(fCodificador->pnlDecodificar->isVisibleTo(fCodificador), !decodeFirst);
        } else {
            QVERIFY(frmSobre->isVisible());
        }
        if (command != QLatin1String("Novo") && command != QLatin1String("Abrir"))
            QCOMPARE(text(), original);
        if (fromDialog) { // the key typed nothing in the password field either
            QCOMPARE(fCodificador->txtCodificar->text(), QString());
            QCOMPARE(fCodificador->txtDecodificar->text(), QString());
        }
        QCOMPARE(test_hooks::UnusedAnswers(), command == QLatin1String("Abrir") || command == QLatin1String("Salvar")
                                                  ? 1   // only the spare box answer is left
                                                  : 2); // nor was the file dialog asked
        QVERIFY(test_hooks::Boxes().empty());
        QVERIFY(test_hooks::Ends().empty());
    }

    // An error from a command run by its key shows in the error box, as from a click.
    void keys_errorShowsInTheErrorBox() {
        frmArdivo->txtTexto->SetText("fica");
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowActive(frmArdivo));
        test_hooks::AnswerNextFileDialog(path("falta.txt"));
        QTest::keyClick(frmArdivo->txtTexto, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(test_hooks::Boxes().size(), std::size_t{1});
        QCOMPARE(test_hooks::Boxes().front().kind, test_hooks::BoxKind::Error);
        QCOMPARE(text(), std::string("fica"));
    }

    // Quit has no key: neither Ctrl+Q nor Tab, which still types a TAB, ends the run.
    void keys_noKeyEndsTheRun_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<std::string>("typed");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << std::string("\t");
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(Qt::ControlModifier) << std::string();
    }
    void keys_noKeyEndsTheRun() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(std::string, typed);
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowActive(frmArdivo));
        test_hooks::AnswerNextEnd();
        QTest::keyClick(frmArdivo->txtTexto, Qt::Key(key), modifiers);
        QCOMPARE(text(), typed);
        QVERIFY(test_hooks::Ends().empty());
        QVERIFY(!fCodificador->isVisible() && !frmSobre->isVisible());
    }

    // A screen reader announces each command's keys with it, the main one first.
    void accessibility_commandsReportTheirKeys_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("Novo") << QStringLiteral("Novo") << QStringList{"Alt+N"};
        QTest::newRow("Abrir") << QStringLiteral("Abrir") << QStringList{"Alt+A", "Ctrl+O"};
        QTest::newRow("Salvar") << QStringLiteral("Salvar") << QStringList{"Alt+S", "Ctrl+S"};
        QTest::newRow("Codificar") << QStringLiteral("Codificar") << QStringList{"Alt+C"};
        QTest::newRow("Decodificar") << QStringLiteral("Decodificar") << QStringList{"Alt+D"};
        QTest::newRow("Sair") << QStringLiteral("Sair") << QStringList{};
        QTest::newRow("Créditos") << QStringLiteral("Créditos") << QStringList{"F1"};
    }
    void accessibility_commandsReportTheirKeys() {
        QFETCH(QString, name);
        QFETCH(QStringList, keys);
        auto* f = frmArdivo;
        QAccessibleInterface* iface = nullptr;
        for (PanelButton* b : {f->Panel3, f->Panel5, f->Panel4, f->Panel6, f->Panel7, f->Panel8, f->Panel9})
            if (Accessible(b)->text(QAccessible::Name) == name)
                iface = Accessible(b);
        QVERIFY2(iface, "no control carries the name");
        QCOMPARE(iface->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()), keys);
        QCOMPARE(iface->text(QAccessible::Accelerator), keys.value(0));
    }

    // Ctrl+plus (or Ctrl+=, or the keypad's), Ctrl+minus, Ctrl+0 and Ctrl+wheel zoom the editor's
    // text in steps of 110%, 125%, 90%..., and back; nothing else changes size and nothing is typed.
    void zoom_changesOnlyTheEditorsText_data() {
        QTest::addColumn<QString>("steps"); // + - 0 for keys, > < for a wheel notch, ) for half a notch
        QTest::addColumn<int>("percent");
        QTest::newRow("Ctrl+plus") << QStringLiteral("+") << 110;
        QTest::newRow("Ctrl+plus twice") << QStringLiteral("++") << 125;
        QTest::newRow("Ctrl+equal") << QStringLiteral("=") << 110;
        QTest::newRow("Ctrl+keypad plus") << QStringLiteral("k") << 110;
        QTest::newRow("Ctrl+minus") << QStringLiteral("-") << 90;
        QTest::newRow("Ctrl+minus 3 times") << QStringLiteral("---") << 75;
        QTest::newRow("in then Ctrl+0") << QStringLiteral("++0") << 100;
        QTest::newRow("largest is 300%") << QString(12, QLatin1Char('+')) << 300;
        QTest::newRow("smallest is 50%") << QString(9, QLatin1Char('-')) << 50;
        QTest::newRow("wheel up") << QStringLiteral(">") << 110;
        QTest::newRow("wheel down") << QStringLiteral("<") << 90;
        QTest::newRow("two half notches") << QStringLiteral("))") << 110;
        QTest::newRow("one half notch") << QStringLiteral(")") << 100;
    }
    void zoom_changesOnlyTheEditorsText() {
        QFETCH(QString, steps);
        QFETCH(int, percent);
        auto* f = frmArdivo;
        f->txtTexto->SetText("texto");
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f));
        const int base = f->txtTexto->font().pixelSize();
        QVERIFY(base > 0);
        const QFont window = f->font(), initial = f->Label3->font(), rest = f->Label4->font(),
                    dialog = fCodificador->txtCodificar->font();
        const int scrolled = f->txtTexto->verticalScrollBar()->value();

        QWidget* viewport = f->txtTexto->viewport();
        const auto wheel = [viewport](int delta) {
            QWheelEvent e(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &e);
        };
        for (QChar c : steps) {
            switch (c.toLatin1()) {
            case '+':
                QTest::keyClick(f->txtTexto, Qt::Key_Plus, Qt::ControlModifier);
                break;
            case '=':
                QTest::keyClick(f->txtTexto, Qt::Key_Equal, Qt::ControlModifier);
                break;
            case 'k':
                QTest::keyClick(f->txtTexto, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
                break;
            case '-':
                QTest::keyClick(f->txtTexto, Qt::Key_Minus, Qt::ControlModifier);
                break;
            case '0':
                QTest::keyClick(f->txtTexto, Qt::Key_0, Qt::ControlModifier);
                break;
            case '>':
                wheel(120);
                break;
            case '<':
                wheel(-120);
                break;
            case ')':
                wheel(60);
                break;
            }
        }
        QCOMPARE(f->txtTexto->font().pixelSize(), qMax(1, int(std::lround(base * percent / 100.0))));
        QCOMPARE(text(), std::string("texto"));
        QCOMPARE(f->txtTexto->verticalScrollBar()->value(), scrolled);
        QCOMPARE(f->font(), window);
        QCOMPARE(f->Label3->font(), initial);
        QCOMPARE(f->Label4->font(), rest);
        QCOMPARE(fCodificador->txtCodificar->font(), dialog);
    }

    // The icon in every size the package installs, for the desktop to pick from.
    void windowIcon_offersEveryShippedSize() {
        QList<QSize> sizes = frmArdivo->windowIcon().availableSizes();
        std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    }

    // The banner's text parts show the credits window; the red letter and bare areas do nothing.
    void banner_showsCredits_data() {
        QTest::addColumn<int>("part");
        QTest::addColumn<bool>("shows");
        QTest::newRow("Baixado em") << 0 << true;
        QTest::newRow("scheme") << 1 << true;
        QTest::newRow("host") << 2 << true;
        QTest::newRow("red letter") << 3 << false;
        QTest::newRow("bare banner") << 4 << false;
    }
    void banner_showsCredits() {
        QFETCH(int, part);
        QFETCH(bool, shows);
        auto* f = frmArdivo;
        QWidget* targets[] = {f->Panel9, f->Label15, f->Label2, f->Label1, f->Panel1};
        QWidget* target = targets[part];
        const QPoint where = part == 4 ? QPoint(target->width() - 5, target->height() / 2) : target->rect().center();
        QTest::mouseClick(target, Qt::LeftButton, {}, where);
        QCOMPARE(frmSobre->isVisible(), shows);
    }
};

WIDGET_TEST_MAIN(fvarnel_test, MainWindowTest)
#include "fvarnel_test.moc"
