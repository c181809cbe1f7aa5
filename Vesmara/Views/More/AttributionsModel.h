#pragma once

#include "Attributions.h"
#include "Views/App/AppServices.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vesmara {

// The Attributions screen's entries, and the licence texts laid out for a
// list that builds only what is on screen. `entries` are what the screen
// lists: { id, name, kind ("dataSource", "library", "note"), licenseName,
// homepage, homepageText (the address without its scheme), description,
// hasLicenseText }. As a list model it holds the licence texts: each
// section's text is cut at line breaks into pieces of at most
// `linesPerPiece` lines, one row per piece, so a long licence (some run to
// thousands of lines) is laid out a screenful at a time; with `sectionId`
// set, only that section's (the full-text screen of one library). Every row
// carries its section's id and name; joined with line breaks, a section's
// pieces give its text back (without the one line break a text may end
// with).
class AttributionsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesmara::AppServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(int count READ count NOTIFY sectionsChanged)
    // The section titles, in the order shown.
    Q_PROPERTY(QStringList sectionNames READ sectionNames NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY sectionsChanged)
    // Only this section's text as rows; empty: every section's.
    Q_PROPERTY(QString sectionId READ sectionId WRITE setSectionId NOTIFY sectionsChanged)

public:
    enum Role { SectionIdRole = Qt::UserRole + 1, NameRole, TextRole, IsFirstRole, IsLastRole };
    static constexpr int linesPerPiece = 40;

    explicit AttributionsModel(QObject* parent = nullptr);

    AppServices* services() const { return services_; }
    void setServices(AppServices* services);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(pieces_.size()); }
    QStringList sectionNames() const;
    QVariantList entries() const;
    QString sectionId() const { return sectionId_; }
    void setSectionId(const QString& id);
    const std::vector<Dependency>& sections() const { return sections_; }
    // The row's roles by name (empty when there is no such row).
    Q_INVOKABLE QVariantMap get(int row) const;
    // The first row of the section with that id, or -1.
    Q_INVOKABLE int firstRowOf(const QString& sectionId) const;

    // Shows these sections (the services give the app's own list).
    void setSections(std::vector<Dependency> sections);

signals:
    void servicesChanged();
    void sectionsChanged();

private:
    struct Piece {
        std::size_t section;
        QString text;
        bool isFirst;
        bool isLast;
    };

    void layOut();

    QPointer<AppServices> services_;
    QString sectionId_;
    std::vector<Dependency> sections_;
    std::vector<Piece> pieces_;
};

} // namespace vesmara
