#include "boxes.h"

#include "announce.h"
#include "test_hooks.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace boxes {
namespace {

constexpr QChar kEllipsis(0x2026);

// A message box that shows its text fitted to the screen, and copies the whole of it on Ctrl+C.
class Box : public QMessageBox {
public:
    Box(Icon icon, const QString& text, QWidget* owner)
        : QMessageBox(icon, QCoreApplication::applicationName(), text, Ok, owner), full_(text) {
        setTextFormat(Qt::PlainText);
        const QRect screen = this->screen()->availableGeometry();
        const auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const QFontMetrics fm = label ? label->fontMetrics() : fontMetrics();
        // Two thirds of the screen, less room for the icon and the margins around the text.
        const int maxWidth = std::max(screen.width() * 2 / 3 - 140, 100);
        const int maxHeight = std::max(screen.height() * 2 / 3 - 140, 3 * fm.lineSpacing());
        setText(FitText(text, fm, maxWidth, maxHeight));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        // The plain message stands in the middle of the screen, not over the window it belongs to.
        if (icon() == NoIcon)
            if (const QScreen* s = screen())
                move(s->availableGeometry().center() - frameGeometry().center() + pos());
    }

    void keyPressEvent(QKeyEvent* e) override {
        // Qt's boxes copy only on Windows, and what they show; this copies the whole text.
        if (e->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(full_);
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

private:
    QString full_;
};

void Show(QMessageBox::Icon icon, const QString& text, const QWidget* over) {
    QWidget* owner = Owner(over);
    Box box(icon, text, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, StaysOnTop(owner));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

// Keeps the start and the end of text, joined by "…", in as many characters as fits(candidate) allows.
template <typename Fits> QString ElideMiddle(const QString& text, Fits fits) {
    qsizetype low = 0, high = text.size() - 1; // characters kept
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(text.left(mid - mid / 2) + kEllipsis + text.right(mid / 2)))
            low = mid;
        else
            high = mid - 1;
    }
    return text.left(low - low / 2) + kEllipsis + text.right(low / 2);
}

} // namespace

QString FitText(const QString& text, const QFontMetrics& fm, int maxWidth, int maxHeight) {
    // Each run without a space narrower than maxWidth, so that wrapping at spaces keeps every line within it.
    QString fitted;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        const bool space = text[i].isSpace();
        while (end < text.size() && text[end].isSpace() == space)
            ++end;
        const QString run = text.mid(i, end - i);
        if (!space && fm.horizontalAdvance(run) > maxWidth)
            fitted += ElideMiddle(run, [&](const QString& s) { return fm.horizontalAdvance(s) <= maxWidth; });
        else
            fitted += run;
        i = end;
    }
    const auto fitsHeight = [&](const QString& s) {
        return fm.boundingRect(QRect(0, 0, maxWidth, 1 << 24), Qt::TextWordWrap, s).height() <= maxHeight;
    };
    return fitsHeight(fitted) ? fitted : ElideMiddle(fitted, fitsHeight);
}

QString WithFullStop(const QString& message) {
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

QWidget* Owner(const QWidget* over) {
    // The user's keys in one window may run another window's command (Ctrl+S in the password
    // dialog saves the main window's text): the box stays where the user is.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return over != nullptr ? over->window() : nullptr;
}

bool StaysOnTop(const QWidget* owner) {
    if (owner != nullptr && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::ranges::any_of(windows, [](const QWidget* w) {
        return w->isVisible() && !w->isMinimized() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
}

void ShowError(const QString& message, const QWidget* over) {
    const QString text = WithFullStop(message);
    announce::Say(over, QStringLiteral("Erro: ") + text);
    if (test_hooks::TakeBoxAnswer(test_hooks::BoxKind::Error, text))
        return;
    Show(QMessageBox::Critical, text, over);
}

void ShowMessage(const QString& text, const QWidget* over) {
    announce::Say(over, text);
    if (test_hooks::TakeBoxAnswer(test_hooks::BoxKind::Message, text))
        return;
    Show(QMessageBox::NoIcon, text, over);
}

} // namespace boxes
