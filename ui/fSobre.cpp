#include "fSobre.h"

#include "design.h"
#include "handler.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>

#include <algorithm>
#include <utility>

TfrmSobre* frmSobre = nullptr;

// Broken by hand so that every line fits the memo at the usual screen densities.
const QString kAvisoDoPrograma = QStringLiteral(u"\tObrigado por usar o\n"
                                                u"ardivo! Este programa é\n"
                                                u"gratuito e pode ser\n"
                                                u"copiado livremente, para\n"
                                                u"quem você quiser.\n"
                                                u"\tO autor não se\n"
                                                u"responsabiliza pelo mau\n"
                                                u"uso. Feito para codificar\n"
                                                u"arquivos de texto, o\n"
                                                u"ardivo não causa dano\n"
                                                u"quando bem usado. Todo\n"
                                                u"arquivo, mesmo binário,\n"
                                                u"volta intacto ao ser\n"
                                                u"codificado, salvo,\n"
                                                u"reaberto e decodificado\n"
                                                u"no ardivo. Mas, se outro\n"
                                                u"programa alterar o\n"
                                                u"arquivo codificado\n"
                                                u"(trocando as quebras de\n"
                                                u"linha, por exemplo), ele\n"
                                                u"já não volta intacto.");

namespace {

const QString kSite = QStringLiteral("http://varnel.test");

const QString kSobreVarnel =
    QStringLiteral(u"A varnel é um projeto feito na web que publica pequenos programas gratuitos, "
                   u"simples de usar e sem propaganda.\n"
                   u"\n"
                   u"Cada programa resolve uma tarefa do dia a dia e pode ser baixado, usado e copiado "
                   u"sem custo algum.\n"
                   u"\n"
                   u"O ardivo é um deles. Para conhecer os outros, visite o site da varnel: ") +
    kSite;

consteval QRect At(std::string_view control) {
    return design::PlaceOf(design::kCreditsPlaces, control);
}

// A read-only memo as the old desktop draws it: sunken, in the system window colour, always with
// its vertical scroll bar, and Tab moves on to the next control.
QPlainTextEdit* ReadOnlyMemo(QWidget* parent, const QString& objectName, const QString& text) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(objectName);
    memo->setPlainText(text);
    memo->setReadOnly(true);
    // A caret the keyboard can move, so the text can be read and scrolled without a mouse.
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo->setTabChangesFocus(true);
    memo->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

// The window's font does not shrink in step with the layout on every screen: a fixed-size label
// whose words no longer fit widens, then grows taller, rather than lose its last line, but never
// past rightLimit or bottomLimit, where the next controls begin.
void FitText(QLabel* label, int rightLimit, int bottomLimit) {
    const int widest = std::max(label->width(), rightLimit - label->x());
    int width = label->width();
    while (width < widest && label->heightForWidth(width) > label->height())
        ++width;
    const int tallest = std::max(label->height(), bottomLimit - label->y());
    label->resize(width, std::clamp(label->heightForWidth(width), label->height(), tallest));
}

} // namespace

// A dialog-type window, so that the window system makes it its owner's transient (X11 marks only
// dialogs, tools and popups so); it still has its title bar, system menu and minimize button.
TfrmSobre::TfrmSobre(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSobre"));
    setWindowTitle(QStringLiteral(u"Créditos"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/creditos.png")));
    PaintWhite(this);

    // The red initials draw wider than their designed boxes: after scaling, the rest of each name
    // moves to where its initial really ends.
    Label1 =
        new Label(this, QStringLiteral("a"), At("Label1").topLeft(), DesignFont(design::kArial, 40, true), Qt::red);
    Label2 = new Label(this, QStringLiteral("rdivo"), At("Label2").topLeft(), DesignFont(design::kArial, 27, true));

    // The plain labels have no font of their own: they show the window's.
    Label10 = new Label(this, QStringLiteral("Sobre o ardivo:"), At("Label10").topLeft());
    Memo1 = ReadOnlyMemo(this, QStringLiteral("Memo1"), kAvisoDoPrograma);
    Memo1->setGeometry(At("Memo1"));

    Label7 = new Label(this, QStringLiteral("Sobre a "), At("Label7").topLeft());
    Label8 =
        new Label(this, QStringLiteral("v"), At("Label8").topLeft(), DesignFont(design::kArial, 20, true), Qt::red);
    Label9 = new Label(this, QStringLiteral("arnel"), At("Label9").topLeft(), DesignFont(design::kArial, 13, true));
    Label11 = new Label(this, kSite, At("Label11").topLeft());
    Memo2 = ReadOnlyMemo(this, QStringLiteral("Memo2"), kSobreVarnel);
    Memo2->setGeometry(At("Memo2"));

    Label3 = new Label(this, QStringLiteral("Autor: Equipe Ardivo"), At("Label3").topLeft());
    Label4 = new Label(this, QStringLiteral("E-mail: equipe@varnel.test"), At("Label4").topLeft());
    Label12 = new Label(this, QStringLiteral("Equipe varnel: contato@varnel.test"), At("Label12").topLeft());
    Label5 = new Label(this, QStringLiteral(u"Este programa pode ser baixado gratuítamente no site da varnel."),
                       At("Label5").topLeft());
    Label5->setFixedArea(At("Label5").width(), At("Label5").height(), true);
    Label6 = new Label(this, kSite, At("Label6").topLeft(), DesignFont(design::kArial, 27, true));

    cmdfechar = new QPushButton(QStringLiteral("Ok"), this);
    cmdfechar->setObjectName(QStringLiteral("cmdfechar"));
    cmdfechar->setGeometry(At("cmdfechar"));
    cmdfechar->setDefault(true);
    cmdfechar->setFocusPolicy(Qt::StrongFocus); // a click gives it the focus, kept for the next showing
    cmdfechar->installEventFilter(this);
    connect(cmdfechar, &QPushButton::clicked, this, Handler(this, &TfrmSobre::cmdfecharClick));

    // Names for screen readers; the headings name the memos they stand over.
    Memo1->setAccessibleName(QStringLiteral("Sobre o ardivo"));
    Memo2->setAccessibleName(QStringLiteral("Sobre a varnel"));
    Label10->setBuddy(Memo1);
    cmdfechar->setAccessibleName(QStringLiteral("Ok"));
    cmdfechar->setAccessibleDescription(QStringLiteral("Fecha os créditos"));

    const std::pair<QWidget*, const char*> names[] = {
        {Label1, "Label1"}, {Label2, "Label2"},   {Label10, "Label10"}, {Label7, "Label7"},
        {Label8, "Label8"}, {Label9, "Label9"},   {Label11, "Label11"}, {Label3, "Label3"},
        {Label4, "Label4"}, {Label12, "Label12"}, {Label5, "Label5"},   {Label6, "Label6"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    setTabOrder(Memo1, cmdfechar);
    setTabOrder(cmdfechar, Memo2);

    ScaleAndCentre(this, design::kCredits);
    FollowInitial(Label1, Label2);
    FollowInitial(Label8, Label9, {Label11});
    // As much room before the right column as the label keeps from the window's left edge.
    FitText(Label5, Memo2->x() - Label5->x(), Label6->y());
    // A TAB indents a paragraph by four average characters of the scaled font.
    Memo1->setTabStopDistance(4 * QFontMetricsF(Memo1->font()).averageCharWidth());
    Memo1->setFocus();
}

void TfrmSobre::Mostrar() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmSobre::cmdfecharClick() {
    hide();
}

// The window lives as long as the program: closing it only hides it.
void TfrmSobre::closeEvent(QCloseEvent* e) {
    hide();
    e->ignore();
}

// Ok answers Enter and Esc only when it has the focus and the key is pressed alone; with Shift,
// Ctrl or Alt held the key does nothing. In a memo the keys stay with the memo.
bool TfrmSobre::eventFilter(QObject* watched, QEvent* e) {
    if (watched == cmdfechar && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
                cmdfechar->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
