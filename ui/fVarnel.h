#pragma once

#include "background_save.h"
#include "clickable.h"
#include "file_dialog.h"
#include "memo.h"

#include <QWidget>

#include <string>

// The main window: the banner, the editor and the column of commands.
class TfrmArdivo : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmArdivo)

public:
    // editor: the settings of its editor (the real ones, or smaller ones for tests).
    explicit TfrmArdivo(QWidget* parent = nullptr, const Memo::Settings& editor = {});

    // Banner
    Panel* Panel1;
    PanelButton* Panel9;
    Panel* Panel2;
    Label* Label15;
    Label* Label1;
    Label* Label2;

    Memo* txtTexto;

    // Commands: New, Open, Save, Encode, Decode, Quit
    PanelButton* Panel3;
    Label* Label3;
    Label* Label4;
    PanelButton* Panel5;
    Label* Label7;
    Label* Label8;
    PanelButton* Panel4;
    Label* Label5;
    Label* Label6;
    PanelButton* Panel6;
    Label* Label9;
    Label* Label10;
    PanelButton* Panel7;
    Label* Label11;
    Label* Label12;
    PanelButton* Panel8;
    Label* Label13;
    Label* Label14;

    FileDialog OpenDialog1;
    FileDialog SaveDialog1;
    // Large texts are written and synced on a thread of its own.
    BackgroundSave* Gravacao;

    // Loads the named file into the editor, as Open does once its dialog is confirmed; a failure
    // throws the error the error box shows. The name is in the file system's own bytes.
    void AbrirArquivo(const std::string& nomeLocal);

    // The commands' keys (Alt with each red initial, Ctrl+O, Ctrl+S, F1 for the credits) also work
    // while window is the active window; the main window has them from the start.
    void ShareAccessKeys(QWidget* window);

    void Panel3Click();
    void Panel5Click();
    void Panel4Click();
    void Panel6Click();
    void Panel7Click();
    void Panel8Click();
    void Panel9Click();
    void Label15Click();
    void Label2Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool Ocupado() const;
    void Gravar(const std::string& nomeLocal, std::string bytes);
    void AlignBanner();
    PanelButton* Command(QRect place, const QString& initial, const QString& rest, Label*& initialLabel,
                         Label*& restLabel, void (TfrmArdivo::*handler)(), QList<QKeySequence> keys);
    bool eventFilter(QObject* watched, QEvent* e) override;
};

extern TfrmArdivo* frmArdivo;
