#include "ViewsModule.h"

#include "Brevant/BrevantKit.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VesmaraViewsPlugin)

namespace vesmara {

void registerViews(QQmlEngine& engine) { brevant::registerKit(engine); }

} // namespace vesmara
