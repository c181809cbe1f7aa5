// Qt Quick tests of the kit's components (tst_*.qml in this folder), run
// offscreen against the test bundle in MainBundle/.

#include "Brevant/BrevantKit.h"

#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

class KitTestSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) { brevant::registerKit(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(kit_quick_tests, KitTestSetup)

#include "main.moc"
