#pragma once

// The app's graph as its main makes it, for test programs and renders that
// show the real screens: the stores of the suites under the current
// XDG_CONFIG_HOME (each program points that at a folder of its own), the
// executable's bundle, a real HTTP client and the version sources the
// environment names; site icons are looked up unless VESMARA_SITE_ICONS=off,
// as in the app.

#include "Model/SharedDefaults.h"
#include "Views/App/AppServices.h"

#include <QtGlobal>

#include <memory>

namespace vesmara::test {

// `browsers`, when given, stands for what Set Up finds of the browsers.
inline std::unique_ptr<AppGraph> appGraphFromEnvironment(std::unique_ptr<BrowserProbe> browsers = nullptr) {
    auto bundle = platform::Bundle::forExecutable();
    auto shared = SharedDefaults::openForApp(bundle.identifier());
    auto standard = openStandardDefaults(bundle.identifier());
    if (!shared.store) qFatal("%s", shared.error.c_str());
    if (!standard.store) qFatal("%s", standard.error.c_str());
    auto graph = std::make_unique<AppGraph>(std::move(shared.store), std::move(standard.store), std::move(bundle),
                                            std::make_unique<platform::CurlHttpClient>(),
                                            updates::Endpoints::configured(), nullptr, std::move(browsers));
    graph->services->setFetchesSiteIcons(qEnvironmentVariable("VESMARA_SITE_ICONS") != QLatin1String("off"));
    return graph;
}

} // namespace vesmara::test
