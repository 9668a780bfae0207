#include <QImage>
#include <QtTest>

// The windows take their icons from the resource. Nothing calls Q_INIT_RESOURCE, so these load only if linking the
// icon library alone registers the resource.
class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void windowIcon_loadsAt32x32_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("programa") << QStringLiteral(":/icons/ardivo.png");
        QTest::newRow("creditos") << QStringLiteral(":/icons/creditos.png");
    }
    void windowIcon_loadsAt32x32() {
        QFETCH(QString, path);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path + " does not load"));
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(image.hasAlphaChannel());
    }

    void creditsIcon_differsFromProgramIcon() {
        const QImage program(QStringLiteral(":/icons/ardivo.png"));
        const QImage credits(QStringLiteral(":/icons/creditos.png"));
        QVERIFY(!program.isNull() && !credits.isNull());
        QVERIFY(program.convertToFormat(QImage::Format_ARGB32) != credits.convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_GUILESS_MAIN(IconsTest)
#include "icons_test.moc"
