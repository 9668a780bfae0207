#include <QImage>
#include <QTest>

// The windows take their icons from the resource. Nothing calls Q_INIT_RESOURCE, so these load only if linking the
// icon library alone registers the resource.
class IconsTest : public QObject {
    Q_OBJECT

private slots:
    // The program's icon in every size the package installs (ARDIVO_ICON_SIZES), and the credits window's at 32.
    void windowIcon_loadsAtItsSize_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        for (const QString& size : QStringLiteral(ARDIVO_ICON_SIZES).split(QLatin1Char(' ')))
            QTest::newRow(qPrintable(QStringLiteral("programa ") + size))
                << QStringLiteral(":/icons/ardivo/%1.png").arg(size) << size.toInt();
        QTest::newRow("creditos") << QStringLiteral(":/icons/creditos.png") << 32;
    }
    void windowIcon_loadsAtItsSize() {
        QFETCH(QString, path);
        QFETCH(int, size);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path + " does not load"));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
    }

    void creditsIcon_differsFromProgramIcon() {
        const QImage program(QStringLiteral(":/icons/ardivo/32.png"));
        const QImage credits(QStringLiteral(":/icons/creditos.png"));
        QVERIFY(!program.isNull() && !credits.isNull());
        QVERIFY(program.convertToFormat(QImage::Format_ARGB32) != credits.convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_GUILESS_MAIN(IconsTest)
#include "icons_test.moc"
