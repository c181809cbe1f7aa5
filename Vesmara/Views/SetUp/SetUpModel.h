#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

// The set-up guide's two links, opened with the desktop's URL handler.
class SetUpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Where "switch the extension on" leads: the folder holding the browser
    // extension, which the user loads into the browser from there.
    Q_PROPERTY(QUrl extensionSettingsUrl READ extensionSettingsUrl CONSTANT)
    Q_PROPERTY(QUrl examplePageUrl READ examplePageUrl CONSTANT)
    // The last address handed to the desktop (for tests and diagnostics).
    Q_PROPERTY(QUrl lastOpenedUrl READ lastOpenedUrl NOTIFY opened)
    // Off in tests: record the address without starting anything.
    Q_PROPERTY(bool opensExternally MEMBER opensExternally_)

public:
    explicit SetUpModel(QObject* parent = nullptr);

    QUrl extensionSettingsUrl() const;
    QUrl examplePageUrl() const;
    QUrl lastOpenedUrl() const { return lastOpenedUrl_; }

    Q_INVOKABLE void openExtensionSettings();
    Q_INVOKABLE void openExamplePage();

signals:
    void opened();

private:
    void open(const QUrl& url);

    QUrl lastOpenedUrl_;
    bool opensExternally_ = true;
};

} // namespace vesmara
