#include "announce.h"

#include "memo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

#include <utility>

namespace announce {

// The object a window's announcements are the name of: one pixel in its corner, under every other
// control, that draws nothing, takes no focus and lets the mouse through.
class Announcement : public QWidget {
    Q_OBJECT

public:
    explicit Announcement(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("announcement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        lower();
    }
};

namespace {

QAccessibleInterface* NotificationRole(const QString& className, QObject* object) {
    if (object != nullptr && className == QLatin1String(Announcement::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

void Say(const QWidget* near, const QString& text) {
    static const bool installed = [] {
        QAccessible::installFactory(NotificationRole);
        return true;
    }();
    Q_UNUSED(installed);
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr && near != nullptr)
        window = near->window();
    if (window == nullptr || !window->isVisible())
        return;
    auto* announcement = window->findChild<Announcement*>(QString(), Qt::FindDirectChildrenOnly);
    if (announcement == nullptr)
        announcement = new Announcement(window);
    // Hidden and shown again, so that the same text twice is said twice.
    announcement->hide();
    announcement->setAccessibleName(text);
    announcement->show();
}

QString Refused(char32_t c) {
    const bool face =
        QChar::isPrint(c) && !(c >= 0xD800 && c < 0xE000) && !(c >= 0xE000 && c < 0xF900) && !(c >= 0xF0000);
    const QString shown = face ? QString::fromUcs4(&c, 1)
                               : QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("Caractere recusado: ") + shown;
}

void AfterWholeText(Memo* memo, const QString& text, const std::function<void()>& change) {
    change();
    // Once the change is complete; never where it is cancelled.
    memo->WhenDone([memo = QPointer<Memo>(memo), text] {
        if (memo)
            Say(memo, text);
    });
}

} // namespace announce

#include "announce.moc"
