#pragma once

#include "UserAgentBinding.h"

#include <QObject>
#include <QPointer>
#include "Views/App/AppServices.h"
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vesmara {

// The viewport picker: "Default", then desktop, tablet and mobile. Choosing
// "Default" writes absent to the binding; the others write their case.
//
// isOptional says how "Default" is carried: true, the picker's selection is
// the optional value itself, so a bound `none` matches none of the four
// choices; false, the picker works on a plain viewport where absent reads as
// `none` and `none` writes back as absent, so a bound `none` shows "Default".
class ViewportPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::UserAgentBinding* binding READ binding WRITE setBinding NOTIFY bindingChanged)
    Q_PROPERTY(bool isOptional READ isOptional WRITE setOptional NOTIFY selectionChanged)
    // The four choices' texts, in order.
    Q_PROPERTY(QStringList titles READ titles NOTIFY servicesChanged)
    // The bundle the titles come from.
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // The chosen one's index, or -1 when none of them is chosen.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)

public:
    explicit ViewportPickerModel(QObject* parent = nullptr);

    UserAgentBinding* binding() const { return binding_; }
    void setBinding(UserAgentBinding* binding);
    bool isOptional() const { return isOptional_; }
    void setOptional(bool optional);
    QStringList titles() const;
    AppServices* services() const { return services_; }
    void setServices(AppServices* services);
    int selectedIndex() const;

    Q_INVOKABLE void choose(int index);

signals:
    void servicesChanged();
    void bindingChanged();
    void selectionChanged();

private:
    QPointer<UserAgentBinding> binding_;
    QPointer<AppServices> services_;
    bool isOptional_ = true;
};

} // namespace vesmara
