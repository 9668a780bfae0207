#include "fCode.h"

#include "announce.h"
#include "design.h"
#include "handler.h"
#include "wait_cursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

#include <limits>
#include <utility>

#include "shift_cipher.h"

TfCodificador* fCodificador = nullptr;

namespace {

// From this many characters on (about half a MiB, which with CR LF breaks may be up to twice as many
// bytes), a transform takes long enough for the user to need a sign of it.
constexpr int kTextoGrande = 1 << 19;

consteval QRect At(std::string_view control) {
    return design::PlaceOf(design::kEncoderPlaces, control);
}

QPushButton* Botao(QWidget* parent, const QString& legenda, QRect place) {
    auto* b = new QPushButton(legenda, parent);
    b->setGeometry(place);
    // No default button: Enter in a password field must not start a transform.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

Retangulo::Retangulo(QWidget* parent, int larguraDaCaneta) : QWidget(parent), larguraDaCaneta_(larguraDaCaneta) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Retangulo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.fillRect(rect().adjusted(larguraDaCaneta_, larguraDaCaneta_, -larguraDaCaneta_, -larguraDaCaneta_), Qt::white);
}

TfCodificador::TfCodificador(Memo* editor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), editor_(editor) {
    setObjectName(QStringLiteral("fCodificador"));
    // Closing it only hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    PaintWhite(this);
    setAccessibleName(QStringLiteral("Codificar ou decodificar texto"));
    // While the editor takes a large text, a transform would work on a text not yet in.
    connect(editor_, &Memo::busyChanged, this, [this](bool busy) {
        // Disabling the button with the focus hands the focus on to Fechar, where a keyboard user's
        // next Enter would close the dialog: it comes back once the text is in.
        if (busy)
            focoAntes_ = focusWidget();
        btnCodificar->setEnabled(!busy);
        btnDecodificar->setEnabled(!busy);
        if (!busy && focoAntes_ && focoAntes_->isVisible() && focoAntes_->isEnabled())
            focoAntes_->setFocus(Qt::OtherFocusReason);
    });

    // The frame is drawn under everything else, over the whole client area.
    Shape1 = new Retangulo(this, 2);
    Shape1->setGeometry(At("Shape1"));

    pnlCodificar = Modo(QStringLiteral("Codificar texto"),
                        QStringLiteral("Para codificar o seu texto, você deve entrar com uma senha numérica e em "
                                       "seguida clicar no botão codificar."),
                        Label1, Label2, Label3, txtCodificar, btnCodificar, QStringLiteral("Codificar"),
                        &TfCodificador::btnCodificarClick);
    pnlDecodificar = Modo(QStringLiteral("Decodificar texto"),
                          QStringLiteral("Para decodificar o seu texto, você deve entrar com uma senha numérica e "
                                         "em seguida clicar no botão decodificar."),
                          Label4, Label5, Label6, txtDecodificar, btnDecodificar, QStringLiteral("Decodificar"),
                          &TfCodificador::btnDecodificarClick);
    pnlDecodificar->setVisible(false);

    btnCancelar = Botao(this, QStringLiteral("Fechar"), At("btnCancelar"));
    connect(btnCancelar, &QPushButton::clicked, this, Handler(this, &TfCodificador::btnCancelarClick));

    // The design's names, so that each control can be found by them.
    const std::pair<QObject*, const char*> nomes[] = {{Shape1, "Shape1"},
                                                      {pnlCodificar, "pnlCodificar"},
                                                      {Label1, "Label1"},
                                                      {Label2, "Label2"},
                                                      {Label3, "Label3"},
                                                      {txtCodificar, "txtCodificar"},
                                                      {btnCodificar, "btnCodificar"},
                                                      {pnlDecodificar, "pnlDecodificar"},
                                                      {Label4, "Label4"},
                                                      {Label5, "Label5"},
                                                      {Label6, "Label6"},
                                                      {txtDecodificar, "txtDecodificar"},
                                                      {btnDecodificar, "btnDecodificar"},
                                                      {btnCancelar, "btnCancelar"}};
    for (const auto& [controle, nome] : nomes)
        controle->setObjectName(QLatin1String(nome));

    setTabOrder(txtCodificar, btnCodificar);
    setTabOrder(btnCodificar, txtDecodificar);
    setTabOrder(txtDecodificar, btnDecodificar);
    setTabOrder(btnDecodificar, btnCancelar);

    ScaleAndCentre(this, design::kEncoder);
    // The style sheet that draws '*' cuts the fields off from the dialog's font: they take it here.
    for (QLineEdit* senha : {txtCodificar, txtDecodificar})
        senha->setFont(font());
}

Panel* TfCodificador::Modo(const QString& titulo, const QString& instrucoes, Label*& lblTitulo, Label*& lblInstrucoes,
                           Label*& lblSenha, QLineEdit*& senha, QPushButton*& botao, const QString& legenda,
                           void (TfCodificador::*clique)()) {
    auto* panel = new Panel(this, Panel::Bevel::Raised);
    panel->setGeometry(At("panel"));
    panel->installEventFilter(this);

    lblTitulo = new Label(panel, titulo, At("title").topLeft(), DesignFont(design::kArial, 21, true));
    lblTitulo->setFixedArea(At("title").width(), At("title").height(), false);
    lblInstrucoes = new Label(panel, instrucoes, At("instructions").topLeft(), DesignFont(design::kArial, 11));
    lblInstrucoes->setFixedArea(At("instructions").width(), At("instructions").height(), true);
    lblSenha =
        new Label(panel, QStringLiteral("Senha:"), At("passwordLabel").topLeft(), DesignFont(design::kArial, 13));

    senha = new QLineEdit(panel);
    senha->setGeometry(At("password"));
    senha->setEchoMode(QLineEdit::Password);
    senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*', not Qt's bullet
    senha->setMaxLength(std::numeric_limits<int>::max());
    QPalette p = senha->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black); // the asterisks stay visible under a dark theme
    senha->setPalette(p);
    senha->setAccessibleName(QStringLiteral("Senha para ") + legenda.toLower());
    lblSenha->setBuddy(senha);

    botao = Botao(panel, legenda, At("action"));
    connect(botao, &QPushButton::clicked, this, Handler(this, clique));
    return panel;
}

void TfCodificador::Mostrar(Acao acao) {
    pnlCodificar->setVisible(acao == Acao::Codificar);
    pnlDecodificar->setVisible(acao == Acao::Decodificar);
    show();
    // The focus memory went with a panel that a mode switch hid: the first control in tab order
    // takes the focus, also when the dialog is already the active window.
    if (!focusWidget())
        if (QWidget* w = PrimeiroNaOrdem())
            w->setFocus(Qt::TabFocusReason);
    raise();
    activateWindow();
}

QWidget* TfCodificador::PrimeiroNaOrdem() const {
    for (QWidget* w : {static_cast<QWidget*>(txtCodificar), static_cast<QWidget*>(btnCodificar),
                       static_cast<QWidget*>(txtDecodificar), static_cast<QWidget*>(btnDecodificar),
                       static_cast<QWidget*>(btnCancelar)})
        if (w->isVisibleTo(this) && w->isEnabled())
            return w;
    return nullptr;
}

void TfCodificador::btnCodificarClick() {
    Aplicar(*txtCodificar);
}

void TfCodificador::btnDecodificarClick() {
    Aplicar(*txtDecodificar);
}

void TfCodificador::btnCancelarClick() {
    close();
}

void TfCodificador::Aplicar(const QLineEdit& senha) {
    // A character outside Latin-1 becomes '?', which the numeric check refuses like any letter.
    const QByteArray bytes = senha.text().toLatin1();
    const std::string_view texto(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!EhNumero(texto)) {
        boxes::ShowMessage(QStringLiteral("A senha necessáriamente precisa ser numérica. Tente novamente."), this);
        return;
    }
    const std::int32_t n = StrToInt(texto);
    // While the editor takes a large text, a transform would work on a text not yet in.
    if (editor_->Busy()) {
        QApplication::beep();
        return;
    }
    const bool grande = editor_->document()->characterCount() >= kTextoGrande;
    const WaitCursor espera(grande);
    // Shifted a part at a time: a large text goes on while the window answers, and the editor keeps
    // the text it replaces as the undo step without reading it again.
    const bool codificar = &senha == txtCodificar;
    // Said once the text is in: the change happens in the main window, away from the focus.
    announce::AfterWholeText(
        editor_, codificar ? QStringLiteral("Texto codificado") : QStringLiteral("Texto decodificado"), [&] {
            editor_->Transform(
                [codificar, n](std::string_view parte) {
                    return codificar ? CodificarTexto(parte, n) : DecodificarTexto(parte, n);
                },
                codificar ? QStringLiteral("Codificando…") : QStringLiteral("Decodificando…"));
        });
    // A text taken at once is laid out and painted once the event loop runs, which takes long too.
    if (grande && !editor_->Busy())
        WaitUntilPainted::Start(editor_);
}

// Closing only hides the dialog: Qt would otherwise also destroy its native window.
void TfCodificador::closeEvent(QCloseEvent* e) {
    e->ignore();
    hide();
}

void TfCodificador::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_Escape:
            // Esc presses "Fechar" without moving the focus to it.
            btnCancelar->click();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only a button that has the focus answers Enter; there is no default button.
            if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isVisible())
                b->click();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(e);
}

bool TfCodificador::eventFilter(QObject* watched, QEvent* e) {
    // A panel hidden by a mode switch takes the focus memory with it, before Qt hands the focus on to
    // the next control in the chain. The whole dialog hiding leaves it alone.
    if (e->type() == QEvent::Hide && (watched == pnlCodificar || watched == pnlDecodificar)) {
        auto* panel = static_cast<QWidget*>(watched);
        if (QWidget* w = focusWidget(); w && panel->isHidden() && panel->isAncestorOf(w))
            w->clearFocus();
    }
    return QDialog::eventFilter(watched, e);
}
