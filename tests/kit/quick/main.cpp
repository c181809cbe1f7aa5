// Qt Quick tests of the kit's components (tst_*.qml in this folder), run
// offscreen against the test bundle in MainBundle/.

#include "Brevant/BrevantKit.h"
#include "Platform/Bundle.h"

#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

class KitTestSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        if (auto problem = brevant::registerKit(*engine, bundle_); !problem.empty()) qFatal("%s", problem.c_str());
    }

private:
    // The main bundle as a program's main makes it (the test's own
    // resources, through VESMARA_RESOURCE_DIR).
    vesmara::platform::Bundle bundle_ = vesmara::platform::Bundle::forExecutable();
};

QUICK_TEST_MAIN_WITH_SETUP(kit_quick_tests, KitTestSetup)

#include "main.moc"
