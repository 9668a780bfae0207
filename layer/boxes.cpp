#include "boxes.h"

#include "test_hooks.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace boxes {
namespace {

constexpr QChar kEllipsis(0x2026);

// A message box that shows its text fitted to the screen, and copies the whole of it on Ctrl+C.
class Box : public QMessageBox {
public:
    Box(Icon icon, const QString& text)
        : QMessageBox(icon, QCoreApplication::applicationName(), text, Ok), full_(text) {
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

void Show(QMessageBox::Icon icon, const QString& text) {
    Box box(icon, text);
    box.setWindowModality(Qt::ApplicationModal);
    // Our secondary windows stay on top; the box must not open behind them.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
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

void ShowError(const QString& message) {
    const QString text = WithFullStop(message);
    if (test_hooks::TakeBoxAnswer(test_hooks::BoxKind::Error, text))
        return;
    Show(QMessageBox::Critical, text);
}

void ShowMessage(const QString& text) {
    if (test_hooks::TakeBoxAnswer(test_hooks::BoxKind::Message, text))
        return;
    Show(QMessageBox::NoIcon, text);
}

} // namespace boxes
