#pragma once

#include "clickable.h"
#include "memo.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <string>
#include <string_view>

// A rectangle drawn under every other control of its window: a black pen of fixed width, white fill.
class Retangulo : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Retangulo)

public:
    Retangulo(QWidget* parent, int larguraDaCaneta);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int larguraDaCaneta_;
};

// The password dialog: encodes or decodes the whole text of the editor it is given.
class TfCodificador : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfCodificador)

public:
    enum class Acao { Codificar, Decodificar };

    explicit TfCodificador(Memo* editor, QWidget* parent = nullptr);

    Retangulo* Shape1 = nullptr;
    Panel* pnlCodificar = nullptr;
    Label* Label1 = nullptr;
    Label* Label2 = nullptr;
    Label* Label3 = nullptr;
    Panel* pnlDecodificar = nullptr;
    Label* Label4 = nullptr;
    Label* Label5 = nullptr;
    Label* Label6 = nullptr;
    QLineEdit* txtCodificar = nullptr;
    QLineEdit* txtDecodificar = nullptr;
    QPushButton* btnCodificar = nullptr;
    QPushButton* btnDecodificar = nullptr;
    QPushButton* btnCancelar = nullptr;

    // Shows the dialog with the action's panel without blocking the main window, or brings it to the
    // front; a shown dialog switches in place, and the typed passwords stay.
    void Mostrar(Acao acao);

    void btnCodificarClick();
    void btnDecodificarClick();
    void btnCancelarClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Panel* Modo(const QString& titulo, const QString& instrucoes, Label*& lblTitulo, Label*& lblInstrucoes,
                Label*& lblSenha, QLineEdit*& senha, QPushButton*& botao, const QString& legenda,
                void (TfCodificador::*clique)());
    // Shifts the whole text by the password in senha: up for the encode field, down for the other.
    void Aplicar(const QLineEdit& senha);
    QWidget* PrimeiroNaOrdem() const;

    Memo* editor_;
    // The control with the focus when the editor became busy.
    QPointer<QWidget> focoAntes_;
};

extern TfCodificador* fCodificador;
