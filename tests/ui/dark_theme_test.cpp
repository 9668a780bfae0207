// Under a dark theme every text keeps its contrast: where a window forces white, it forces the
// black text that goes with it; where it leaves the colours to the theme, it takes both from it.
#include "fCode.h"
#include "fSobre.h"
#include "fVarnel.h"
#include "test_main.h"
#include "widget_test.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QPalette DarkPalette() {
    QPalette p;
    const QColor dark(0x2B, 0x2B, 0x2B), darker(0x1E, 0x1E, 0x1E), light(0xF0, 0xF0, 0xF0);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, dark);
        p.setColor(g, QPalette::WindowText, light);
        p.setColor(g, QPalette::Base, darker);
        p.setColor(g, QPalette::AlternateBase, dark);
        p.setColor(g, QPalette::Text, light);
        p.setColor(g, QPalette::Button, dark);
        p.setColor(g, QPalette::ButtonText, light);
        p.setColor(g, QPalette::Highlight, QColor(0x3D, 0x6E, 0xB4));
        p.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    return p;
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double Luminance(QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast between the lightest and the darkest pixel of an area that holds text on a plain
// background: text the same colour as its background gives 1.
double Contrast(const QImage& area) {
    double lo = 1, hi = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const double l = Luminance(area.pixelColor(x, y));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    return (hi + 0.05) / (lo + 0.05);
}

// What the screen shows of w: its window grabbed whole (a child draws on its parents'
// background), cut to w's area, less a margin that would catch a frame.
QImage Shown(QWidget* w, int margin) {
    QWidget* window = w->window();
    const QImage all = window->grab().toImage();
    const QRect area = QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(margin, margin, -margin, -margin);
    if (const QByteArray dir = qgetenv("ARDIVO_SHOTS_DIR"); !dir.isEmpty())
        all.save(QDir(QString::fromLocal8Bit(dir)).filePath(window->objectName() + QStringLiteral(".png")));
    return all.copy(area);
}

} // namespace

class DarkThemeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FormsFixture> fixture;

private slots:
    void initTestCase() { QApplication::setPalette(DarkPalette()); }
    void init() {
        fixture = std::make_unique<FormsFixture>();
        frmArdivo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmArdivo));
    }
    void cleanup() {
        fixture.reset();
        QVERIFY2(LeftoverTopLevels().isEmpty(), qPrintable(LeftoverTopLevels()));
    }

    void textKeepsContrast_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<double>("least");
        // The guidelines ask 4.5 of body text and 3 of large text; black on white gives 21, white on
        // white 1. The red initials are large, and red on white as designed gives 4.
        for (const char* where : {"banner Baixado em", "banner address", "command word", "password field",
                                  "dialog instructions", "editor", "credits label", "credits memo"})
            QTest::newRow(where) << QString::fromLatin1(where) << 4.5;
        QTest::newRow("command initial") << QStringLiteral("command initial") << 3.0;
    }
    void textKeepsContrast() {
        QFETCH(QString, where);
        QFETCH(double, least);
        QWidget* w = nullptr;
        int margin = 0;
        if (where == QLatin1String("banner Baixado em")) {
            w = frmArdivo->Panel9;
        } else if (where == QLatin1String("banner address")) {
            w = frmArdivo->Label15;
        } else if (where == QLatin1String("command word")) {
            w = frmArdivo->Label4;
        } else if (where == QLatin1String("command initial")) {
            w = frmArdivo->Label3;
        } else if (where == QLatin1String("password field")) {
            frmArdivo->Panel6Click();
            QVERIFY(QTest::qWaitForWindowExposed(fCodificador));
            fCodificador->txtCodificar->setText(QStringLiteral("123"));
            fCodificador->txtCodificar->setCursorPosition(0);
            fCodificador->txtCodificar->clearFocus(); // no caret to count as text
            w = fCodificador->txtCodificar;
            margin = 3;
        } else if (where == QLatin1String("dialog instructions")) {
            frmArdivo->Panel6Click();
            QVERIFY(QTest::qWaitForWindowExposed(fCodificador));
            w = fCodificador->Label2;
        } else if (where == QLatin1String("editor")) {
            frmArdivo->txtTexto->SetText("Texto no escuro");
            frmArdivo->txtTexto->clearFocus();
            w = frmArdivo->txtTexto->viewport();
        } else if (where == QLatin1String("credits label")) {
            frmSobre->Mostrar();
            QVERIFY(QTest::qWaitForWindowExposed(frmSobre));
            w = frmSobre->Label10;
        } else {
            frmSobre->Mostrar();
            QVERIFY(QTest::qWaitForWindowExposed(frmSobre));
            frmSobre->Memo1->clearFocus();
            w = frmSobre->Memo1->viewport();
        }
        const double contrast = Contrast(Shown(w, margin));
        QVERIFY2(contrast >= least, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
    }
};

WIDGET_TEST_MAIN(dark_theme_test, DarkThemeTest)
#include "dark_theme_test.moc"
