// Built to leak: two QtTest slots lose memory, one directly and one in a widget's event handler
// that Qt Widgets calls, so both stacks run through Qt's own libraries. expect_leaks.sh runs this
// under LeakSanitizer with the widget tests' suppression file and fails unless both leaks are reported.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstddef>

namespace {

// Not inlined, and the pointer is not returned, so nothing on the stack still points at the array.
[[gnu::noinline]] void LoseAnArray(int size) {
    auto* lost = new int[static_cast<std::size_t>(size)];
    lost[0] = size;
}

class LeakyButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        LoseAnArray(50);
        QPushButton::mousePressEvent(e);
    }
};

} // namespace

class LeakyTest : public QObject {
    Q_OBJECT

private slots:
    void leakInASlot() { LoseAnArray(100); }

    void leakInAnEventHandler() {
        LeakyButton button(QStringLiteral("Ok"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(LeakyTest)
#include "leaky_test.moc"
