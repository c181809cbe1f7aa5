#pragma once

// Renders QML scenes offscreen to PNG files, in the light and the dark
// appearance. A scene is a QML file whose root item has the size to grab;
// it may set `property int settleMilliseconds` (how long to wait before a
// grab), `property int shots` (how many numbered images) and a function
// `step(n)` called before each grab.

#include <QString>
#include <QStringList>

#include <functional>

class QQmlEngine;

namespace vesmara::test {

struct SceneRendering {
    QString scenesDirectory;
    QString defaultOutputDirectory;
    std::function<void(QQmlEngine&)> registerModules;
    int defaultSettleMilliseconds = 400;
};

// Arguments: [output folder] [scene name...]. Returns the exit status: 0
// when every scene asked for was rendered and nothing printed a warning or
// an error while it was (each is printed as it happens).
int renderScenes(const QStringList& arguments, const SceneRendering& rendering);

} // namespace vesmara::test
