#pragma once

#include <QFont>
#include <QObject>

class QAbstractScrollArea;

// Larger or smaller text in one editor, for whoever needs it: Ctrl+plus (also Ctrl+=), Ctrl+minus
// and Ctrl+0 while the editor's window is active, and Ctrl+wheel over the text. Only the editor's
// own font changes, in the steps of zoom_steps, and only for this run.
class EditorZoom : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorZoom)

public:
    // The editor's font now is step 0. Owned by the editor.
    explicit EditorZoom(QAbstractScrollArea* editor);

    void In();
    void Out();
    void Reset();
    int Step() const { return step_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Show(int step);

    QAbstractScrollArea* editor_;
    QObject* viewport_;
    QFont base_;
    int step_ = 0;
    int wheel_ = 0; // the part of a wheel turn not yet a whole notch
};
