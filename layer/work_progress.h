#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// A small dialog over the window a long piece of work on the whole text came from: what is being
// done ("Abrindo…"), how far it is, and "Cancelar" (or Esc, or closing it). It shows only once the
// work has taken kShowAfterMs, so that short work never flashes it, and then becomes the active
// window, its Cancelar holding the focus. It is not modal: the main window still closes, and Sair
// still ends the run, at once.
class WorkProgress : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkProgress)

public:
    static constexpr int kShowAfterMs = 500;

    // over: the window it belongs to and shows centred over. doing names the work; without its
    // ellipsis it is the dialog's title.
    WorkProgress(QWidget* over, const QString& doing);

    // step of steps done.
    void SetProgress(int step, int steps);
    QPushButton* CancelButton() const { return btnCancelar_; }

signals:
    void cancelled();

public slots:
    // Esc, as the button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowOver();

    QWidget* over_;
    QLabel* what_;
    QProgressBar* bar_;
    QPushButton* btnCancelar_;
    QTimer* showTimer_;
};
