// The windows' sizes on desktops scaled by a fraction: the screen reports a density Qt turns into a
// device pixel ratio (120 dots per inch: Qt's logical 96 at a ratio of 1.25), and each window must
// still have, in the screen's own pixels, the size the design's rule gives at that density. Each
// density runs in a process of its own, as a screen's density is fixed for a process.
#include "design_scale.h"
#include "fCode.h"
#include "fSobre.h"
#include "fVarnel.h"
#include "forms.h"
#include "test_main.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct Window {
    const char* name;
    const char* family;
    int fontPixels, dpi, textHeight, width, height;
};
// The design's windows, as the design gives them.
constexpr Window kWindows[] = {
    {"main", "MS Sans Serif", 14, 120, 16, 532, 396},
    {"dialog", "MS Sans Serif", 11, 96, 13, 246, 235},
    {"credits", "Arial", 13, 120, 16, 592, 338},
};

// In a process of its own, on an offscreen screen of the density given: for each window, its client
// size in the screen's pixels, then the size the tests' rule gives at that density.
int Measure(int argc, char** argv, const QString& dpi) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 3;
    file.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 2560, "height": 1600,
                                 "logicalDpi": %1, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(dpi)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    CreateForms();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    const qreal density = screen->logicalDotsPerInch() * ratio;
    const QWidget* shown[] = {frmArdivo, fCodificador, frmSobre};
    for (std::size_t i = 0; i < std::size(kWindows); ++i) {
        const Window& w = kWindows[i];
        const DesignScale s = ScaleFor(QString::fromLatin1(w.family), w.fontPixels, w.dpi, w.textHeight, density);
        std::printf("%s %g %g %d %d\n", w.name, shown[i]->width() * ratio, shown[i]->height() * ratio, s(w.width),
                    s(w.height));
    }
    std::printf("ratio %g\n", ratio);
    DestroyForms();
    return 0;
}

} // namespace

class ScaleRatioTest : public QObject {
    Q_OBJECT

private slots:
    // Sizes in the screen's pixels. Where the design's numbers are known (the main window and
    // credits at 120 dots per inch are designed there; the others come from the rule at that
    // density with this machine's fonts), the column holds them; 0 takes the tests' own rule.
    void windows_haveTheRulesSizeInScreenPixels_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QList<int>>("sizes"); // main, dialog, credits: width and height each
        QTest::newRow("100 %") << 96 << 1.0 << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("125 %") << 120 << 1.25 << QList<int>{532, 396, 303, 289, 555, 317};
        QTest::newRow("150 %") << 144 << 1.5 << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("200 %") << 192 << 2.0 << QList<int>{0, 0, 0, 0, 0, 0};
    }
    void windows_haveTheRulesSizeInScreenPixels() {
        QFETCH(int, dpi);
        QFETCH(double, ratio);
        QFETCH(QList<int>, sizes);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("scale_ratio_test"), QStringLiteral("--measure"), QString::number(dpi)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromLatin1(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[3], QStringLiteral("ratio %1").arg(ratio));
        for (int i = 0; i < 3; ++i) {
            const QStringList f = lines[i].split(u' ');
            QCOMPARE(f.size(), 5);
            for (int side = 0; side < 2; ++side) {
                const double got = f[1 + side].toDouble();
                const int rule = f[3 + side].toInt();
                const int want = sizes[2 * i + side] != 0 ? sizes[2 * i + side] : rule;
                QCOMPARE(rule, want); // the known numbers are the rule's too
                // Qt's logical pixels are whole: within one of them, and within 1 %.
                QVERIFY2(std::abs(got - want) <= std::min(ratio, want / 100.0),
                         qPrintable(QStringLiteral("%1: %2, not %3").arg(lines[i]).arg(got).arg(want)));
            }
        }
    }
};

namespace {

// Each density is measured by this program started again: scale_ratio_test --measure DPI.
int ScaleRatioMain(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--measure") == 0)
        return Measure(1, argv, QString::fromLatin1(argv[2]));
    QCoreApplication app(argc, argv);
    ScaleRatioTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace

WIDGET_TEST_PROGRAM(scale_ratio_test, ScaleRatioMain)

#include "scale_ratio_test.moc"
