#include "fVarnel.h"

#include "access_keys.h"
#include "announce.h"
#include "boxes.h"
#include "design.h"
#include "editor_zoom.h"
#include "fCode.h"
#include "fSobre.h"
#include "handler.h"
#include "program_end.h"
#include "test_hooks.h"
#include "wait_cursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "text_files.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

TfrmArdivo* frmArdivo = nullptr;

namespace {

const QString kFilter = QStringLiteral("Arquivos texto|*.txt|Outros arquivos|*.*");

// From this size on, opening a file takes long enough to show the wait cursor.
constexpr std::uintmax_t kArquivoGrande = std::uintmax_t{1} << 20;

consteval QRect At(std::string_view control) {
    return design::PlaceOf(design::kMainWindowPlaces, control);
}

// Every size of the icon the package installs, so the desktop draws each place from a sharp one.
QIcon ProgramIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons/ardivo"));
    for (const QString& file : sizes.entryList(QDir::Files))
        icon.addFile(sizes.filePath(file));
    return icon;
}

// A file read a part at a time.
class Leitura : public Memo::Source {
public:
    explicit Leitura(const std::string& nomeLocal) : arquivo_(nomeLocal) {}
    bool Step(std::size_t size) override { return arquivo_.Step(size); }
    std::string Take() override { return arquivo_.Take(); }
    std::size_t Size() const override { return arquivo_.Expected(); }
    std::size_t Read() const override { return arquivo_.Read(); }

private:
    text_files::FileReader arquivo_;
};

std::string LocalName(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

} // namespace

TfrmArdivo::TfrmArdivo(QWidget* parent, const Memo::Settings& editor)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      OpenDialog1(FileDialog::Mode::Open, kFilter), SaveDialog1(FileDialog::Mode::Save, kFilter) {
    setObjectName(QStringLiteral("frmArdivo"));
    setWindowTitle(QStringLiteral("Ardivo"));
    setWindowIcon(ProgramIcon());
    PaintWhite(this);

    // Banner: where the program was downloaded from.
    Panel1 = new Panel(this, Panel::Bevel::Raised);
    Panel1->setGeometry(At("Panel1"));
    Panel9 = new PanelButton(Panel1);
    Panel9->setGeometry(At("Panel9"));
    Panel9->setFont(DesignFont(design::kArial, 20, true));
    Panel9->setCaption(QStringLiteral("Baixado em"), Qt::AlignRight);
    Panel9->setCursor(Qt::PointingHandCursor);
    Panel9->setAccessibleName(QStringLiteral("Créditos"));
    Panel2 = new Panel(Panel1);
    Panel2->setGeometry(At("Panel2"));
    Panel2->setCursor(Qt::PointingHandCursor);
    Label15 =
        new Label(Panel2, QStringLiteral("http://"), At("Label15").topLeft(), DesignFont(design::kArial, 20, true));
    Label1 =
        new Label(Panel2, QStringLiteral("v"), At("Label1").topLeft(), DesignFont(design::kArial, 27, true), Qt::red);
    Label2 =
        new Label(Panel2, QStringLiteral("arnel.test"), At("Label2").topLeft(), DesignFont(design::kArial, 20, true));
    Panel9->setAccessibleDescription(QStringLiteral("Baixado em ") + Label15->text() + Label1->text() + Label2->text());
    Label1->raise(); // the red letter is drawn over the host name's left edge
    connect(Panel9, &PanelButton::clicked, this, Handler(this, &TfrmArdivo::Panel9Click));
    connect(Label15, &Label::clicked, this, Handler(this, &TfrmArdivo::Label15Click));
    connect(Label2, &Label::clicked, this, Handler(this, &TfrmArdivo::Label2Click));

    Gravacao = new BackgroundSave(this);
    connect(Gravacao, &BackgroundSave::failed, this, [this](const QString& erro) { boxes::ShowError(erro, this); });
    connect(Gravacao, &BackgroundSave::noticed, this,
            [this](const QString& aviso) { boxes::ShowMessage(aviso, this); });

    txtTexto = new Memo(this, editor);
    txtTexto->setObjectName(QStringLiteral("txtTexto"));
    txtTexto->setGeometry(At("txtTexto"));
    txtTexto->setFont(DesignFont(design::kArial, 17));
    txtTexto->setFrameStyle(QFrame::Box | QFrame::Plain);
    txtTexto->setAccessibleName(QStringLiteral("Texto"));
    // A file dragged from the desktop is opened, not pasted as its address.
    txtTexto->viewport()->installEventFilter(this);

    // Each command's red initial is its access key; Open and Save also take the keys every editor has.
    const auto alt = [](Qt::Key k) { return QKeySequence(Qt::ALT | k); };
    const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };
    Panel3 = Command(At("Panel3"), QStringLiteral("N"), QStringLiteral("ovo"), Label3, Label4, &TfrmArdivo::Panel3Click,
                     {alt(Qt::Key_N)});
    Panel5 = Command(At("Panel5"), QStringLiteral("A"), QStringLiteral("brir"), Label7, Label8,
                     &TfrmArdivo::Panel5Click, {alt(Qt::Key_A), ctrl(Qt::Key_O)});
    Panel4 = Command(At("Panel4"), QStringLiteral("S"), QStringLiteral("alvar"), Label5, Label6,
                     &TfrmArdivo::Panel4Click, {alt(Qt::Key_S), ctrl(Qt::Key_S)});
    Panel6 = Command(At("Panel6"), QStringLiteral("C"), QStringLiteral("odificar"), Label9, Label10,
                     &TfrmArdivo::Panel6Click, {alt(Qt::Key_C)});
    Panel7 = Command(At("Panel7"), QStringLiteral("D"), QStringLiteral("ecodificar"), Label11, Label12,
                     &TfrmArdivo::Panel7Click, {alt(Qt::Key_D)});
    // Quit has no key: it ends the run at once, and its initial is Save's.
    Panel8 = Command(At("Panel8"), QStringLiteral("S"), QStringLiteral("air"), Label13, Label14,
                     &TfrmArdivo::Panel8Click, {});
    Panel9->setKeys({QKeySequence(Qt::Key_F1)});
    ShareAccessKeys(this);
    // While the editor takes a large text, the commands that would change it are refused, faded: the
    // panels draw their labels in the design's own colours, enabled or not. Salvar and Sair still act.
    connect(txtTexto, &Memo::busyChanged, this, [this](bool busy) {
        for (PanelButton* panel : {Panel3, Panel5, Panel6, Panel7}) {
            panel->setEnabled(!busy);
            QGraphicsOpacityEffect* faded = nullptr;
            if (busy) {
                faded = new QGraphicsOpacityEffect(panel);
                faded->setOpacity(0.35);
            }
            panel->setGraphicsEffect(faded);
        }
    });

    ScaleAndCentre(this, design::kMainWindow);
    // From the scaled font on; the rest of the window keeps its own.
    new EditorZoom(txtTexto);
    AlignBanner();
    txtTexto->setFocus();
}

// The banner spans the window's width; its two panels fill its height inside the bevel, side by
// side; the host name follows its red initial, however wide the font draws that letter.
void TfrmArdivo::AlignBanner() {
    Panel1->setGeometry(0, 0, width(), Panel1->height());
    const QRect inside = Panel1->contentsRect();
    Panel9->setGeometry(inside.left(), inside.top(), Panel9->width(), inside.height());
    Panel2->setGeometry(Panel9->geometry().right() + 1, inside.top(), Panel2->width(), inside.height());
    FollowInitial(Label1, Label2);
}

PanelButton* TfrmArdivo::Command(QRect place, const QString& initial, const QString& rest, Label*& initialLabel,
                                 Label*& restLabel, void (TfrmArdivo::*handler)(), QList<QKeySequence> keys) {
    auto* panel = new PanelButton(this);
    panel->setKeys(std::move(keys));
    panel->setGeometry(place);
    panel->setCursor(Qt::PointingHandCursor);
    panel->setAccessibleName(initial + rest);
    initialLabel = new Label(panel, initial, At("initial").topLeft(), DesignFont(design::kArial, 27, true), Qt::red);
    restLabel = new Label(panel, rest, At("rest").topLeft(), DesignFont(design::kArial, 17, true));
    const auto run = Handler(this, handler);
    connect(panel, &PanelButton::clicked, this, run);
    connect(initialLabel, &Label::clicked, this, run);
    connect(restLabel, &Label::clicked, this, run);
    return panel;
}

void TfrmArdivo::ShareAccessKeys(QWidget* window) {
    for (PanelButton* panel : {Panel3, Panel5, Panel4, Panel6, Panel7, Panel8, Panel9})
        ClickOnKeys(panel, window);
}

// A command that would change the text while the editor takes a large one: refused with a beep.
bool TfrmArdivo::Ocupado() const {
    if (!txtTexto->Busy())
        return false;
    QApplication::beep();
    return true;
}

void TfrmArdivo::Panel3Click() {
    if (!Ocupado())
        txtTexto->Clear();
}

void TfrmArdivo::AbrirArquivo(const std::string& nomeLocal) {
    if (Ocupado())
        return;
    // The file's first part is read at once, under the wait cursor; a large one goes on a part at a
    // time while the window answers.
    std::error_code erro;
    const std::uintmax_t tamanho = std::filesystem::file_size(nomeLocal, erro);
    const WaitCursor espera(!erro && tamanho > kArquivoGrande);
    test_hooks::NoteTextWork(test_hooks::TextWork::Read);
    const QString nome = QFileInfo(QFile::decodeName(QByteArray::fromStdString(nomeLocal))).fileName();
    announce::AfterWholeText(txtTexto, QStringLiteral("Arquivo aberto: ") + nome, [&] {
        txtTexto->TakeFrom(std::make_unique<Leitura>(nomeLocal), QStringLiteral("Abrindo %1…").arg(nome));
    });
}

void TfrmArdivo::Panel5Click() {
    if (Ocupado())
        return;
    if (OpenDialog1.Execute(this))
        AbrirArquivo(LocalName(OpenDialog1.FileName()));
}

void TfrmArdivo::Panel4Click() {
    if (!SaveDialog1.Execute(this))
        return;
    // A change the user has asked for runs to its end first, under its progress window, and the file
    // gets its result; cancelling the change cancels the save too. A large text is read back a part
    // at a time.
    txtTexto->WhenRead(QStringLiteral("Salvando…"),
                       [this, nome = LocalName(SaveDialog1.FileName())](std::string bytes) {
                           RunHandler([&] { Gravar(nome, std::move(bytes)); }, this);
                       });
}

// g++ 12 takes the large text moved on here for one held in the string itself, and warns of a copy
// past its end that cannot happen (moving a string of 1 MiB or more only moves its pointer); with
// warnings as errors, the build would fail.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
void TfrmArdivo::Gravar(const std::string& nomeLocal, std::string bytes) {
    // A small text is written at once, as it always was; a large one where writing and syncing it
    // hold up nothing, its failure or notice shown once it is known.
    if (bytes.size() >= kArquivoGrande) {
        Gravacao->Save(nomeLocal, std::move(bytes));
        return;
    }
    // Saved, but with something the user should know (set-id bits the system dropped).
    if (const std::string aviso = text_files::SaveFile(nomeLocal, bytes); !aviso.empty())
        boxes::ShowMessage(QString::fromStdString(aviso), this);
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

void TfrmArdivo::Panel6Click() {
    fCodificador->Mostrar(TfCodificador::Acao::Codificar);
}

void TfrmArdivo::Panel7Click() {
    fCodificador->Mostrar(TfCodificador::Acao::Decodificar);
}

// Quit ends the run at once, with status 1; no window is asked to close.
void TfrmArdivo::Panel8Click() {
    program_end::End(1);
}

void TfrmArdivo::Panel9Click() {
    frmSobre->Mostrar();
}
void TfrmArdivo::Label15Click() {
    frmSobre->Mostrar();
}
void TfrmArdivo::Label2Click() {
    frmSobre->Mostrar();
}

namespace {

// The local files a drag carries; empty when it carries anything else, such as text or a web
// address, which the editor takes as text.
QStringList DraggedFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

bool TfrmArdivo::eventFilter(QObject* watched, QEvent* e) {
    if (watched != txtTexto->viewport())
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(e);
        const QStringList files = DraggedFiles(drag->mimeData());
        if (files.isEmpty())
            break;
        // One file is opened; several are refused rather than pasted as their addresses.
        if (files.size() == 1) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        const QStringList files = DraggedFiles(drop->mimeData());
        if (files.isEmpty())
            break;
        if (files.size() != 1) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Opened once the drop is over, so that an error box does not hold up the program the file
        // came from.
        QTimer::singleShot(0, this,
                           [this, nome = LocalName(files.front())] { RunHandler([&] { AbrirArquivo(nome); }, this); });
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

// Closing the main window ends the program normally, even while the other windows are shown.
void TfrmArdivo::closeEvent(QCloseEvent* e) {
    e->accept();
    program_end::End(0);
}
