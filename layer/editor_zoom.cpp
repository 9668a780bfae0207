#include "editor_zoom.h"

#include "zoom_steps.h"

#include <QAbstractScrollArea>
#include <QShortcut>
#include <QWheelEvent>

#include <cmath>

namespace {

// One notch of a mouse wheel, in the eighths of a degree Qt counts in.
constexpr int kNotch = 120;

} // namespace

EditorZoom::EditorZoom(QAbstractScrollArea* editor)
    : QObject(editor), editor_(editor), viewport_(editor->viewport()), base_(editor->font()) {
    const auto bind = [this](QKeySequence key, void (EditorZoom::*action)()) {
        auto* shortcut = new QShortcut(key, editor_->window());
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence::ZoomIn, &EditorZoom::In);
    // Also Ctrl+=: where '+' needs Shift, that is the key under the fingers.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Equal), &EditorZoom::In);
    bind(QKeySequence::ZoomOut, &EditorZoom::Out);
    bind(QKeySequence(Qt::CTRL | Qt::Key_0), &EditorZoom::Reset);
    viewport_->installEventFilter(this);
}

void EditorZoom::In() {
    Show(step_ + 1);
}

void EditorZoom::Out() {
    Show(step_ - 1);
}

void EditorZoom::Reset() {
    Show(0);
}

void EditorZoom::Show(int step) {
    step = zoom_steps::Clamp(step);
    if (step == step_)
        return;
    step_ = step;
    QFont f = base_;
    if (base_.pixelSize() > 0)
        f.setPixelSize(zoom_steps::PixelSize(base_.pixelSize(), step_));
    else // a font in points: the same steps, in tenths of a point
        f.setPointSizeF(zoom_steps::PixelSize(static_cast<int>(std::lround(base_.pointSizeF() * 10)), step_) / 10.0);
    editor_->setFont(f);
}

bool EditorZoom::eventFilter(QObject* watched, QEvent* e) {
    // Compared with the viewport kept at the start: the filter also sees the events of the viewport's
    // destruction, when the editor is no longer one to ask.
    if (e->type() == QEvent::Wheel && watched == viewport_) {
        auto* wheel = static_cast<QWheelEvent*>(e);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A touchpad turns in small pieces: they add up to notches.
            wheel_ += wheel->angleDelta().y();
            const int notches = wheel_ / kNotch;
            wheel_ -= notches * kNotch;
            if (notches != 0)
                Show(step_ + notches);
            e->accept();
            return true;
        }
        wheel_ = 0;
    }
    return QObject::eventFilter(watched, e);
}
