#pragma once

#include "clickable.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

// The program notice shown in Memo1: two paragraphs in short hard-broken lines, each paragraph's
// first line indented with a TAB.
extern const QString kAvisoDoPrograma;

// The credits window.
class TfrmSobre : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSobre)

public:
    explicit TfrmSobre(QWidget* parent = nullptr);

    // Shows the window without blocking the main window, or brings it to the front.
    void Mostrar();

    // Logo: the program's name in lower case, its first letter in red
    Label* Label1;
    Label* Label2;

    // About the program
    Label* Label10;
    QPlainTextEdit* Memo1;

    // About the makers' web project
    Label* Label7;
    Label* Label8;
    Label* Label9;
    Label* Label11;
    QPlainTextEdit* Memo2;

    // Credits and where to download
    Label* Label3;
    Label* Label4;
    Label* Label12;
    Label* Label5;
    Label* Label6;

    QPushButton* cmdfechar;

    void cmdfecharClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

extern TfrmSobre* frmSobre;
