#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// A small window over the main one while a long piece of work on the whole text runs: what is being
// done ("Abrindo…"), how far it is, and "Cancelar". It shows only once the work has taken
// kShowAfterMs, so that short work never flashes it. It is not modal: the main window still closes,
// and Sair still ends the run, at once.
class WorkProgress : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkProgress)

public:
    static constexpr int kShowAfterMs = 500;

    // over: the window it shows centred over (none: centred on the screen).
    WorkProgress(QWidget* over, const QString& what);

    // step of steps done.
    void SetProgress(int step, int steps);
    QPushButton* CancelButton() const { return btnCancelar_; }

signals:
    void cancelled();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ShowOver();

    QWidget* over_;
    QLabel* what_;
    QProgressBar* bar_;
    QPushButton* btnCancelar_;
    QTimer* showTimer_;
};
